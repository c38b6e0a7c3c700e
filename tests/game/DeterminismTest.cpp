// Same seed, same frames, same inputs: the same match, to the bit. The run
// uses the autopilot and checks the match invariants every frame.
#include <cstring>

#include "GameFixture.h"
#include "scenes/GameScene.h"

namespace orb::test {
namespace {

struct Outcome {
  std::map<std::string, int64_t, std::less<>> counters;
  std::vector<float> positions;
  std::vector<int32_t> masses;
  size_t violations = 0;
};

}  // namespace

class Determinism : public GameFixture {
 protected:
  Outcome Run(uint64_t seed, float seconds) {
    TearDown();
    SetUp();
    Random::Seed(seed);
    BuildGameScene(*engine_, data_, WithRunHarness({.autopilot = true, .checkInvariants = true}));
    Seconds(seconds);
    Outcome out;
    out.counters = RunStats::Counters();
    out.violations = RunStats::Violations().size();
    for (const RunStats::ViolationRecord& v : RunStats::Violations()) ADD_FAILURE() << v.what;
    for (PlayerController* p : GameManager::instance->playerList) {
      const glm::vec3 at = p->transform().Position();
      out.positions.push_back(at.x);
      out.positions.push_back(at.y);
      out.masses.push_back(p->currentMass);
    }
    return out;
  }
};

TEST_F(Determinism, SameSeedGivesTheSameMatchAndNoInvariantBreaks) {
  const Outcome a = Run(11, 30.0f);
  const Outcome b = Run(11, 30.0f);
  EXPECT_EQ(a.violations, 0u);
  EXPECT_EQ(a.counters, b.counters);
  EXPECT_EQ(a.masses, b.masses);
  ASSERT_EQ(a.positions.size(), b.positions.size());
  EXPECT_EQ(0, std::memcmp(a.positions.data(), b.positions.data(), a.positions.size() * sizeof(float)));
  EXPECT_GE(a.counters.at("matches"), 1);
  EXPECT_GT(a.counters.count("userFoodEaten") ? a.counters.at("userFoodEaten") : 0, 0);
  const Outcome c = Run(12, 10.0f);
  EXPECT_NE(a.positions, c.positions);
}

}  // namespace orb::test
