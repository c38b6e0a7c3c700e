// The physics layer keeps static trigger circles (food and the other arena
// items) in a grid of its own. Whole matches are played twice, once with the
// grid and once with every fixture on a body testing every circle (the brute
// force the grid must agree with): the same contacts must come out, step by
// step and in the same order, and the same match must follow. The contacts
// of each step also come out in the layer's documented order.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/physics/Physics.h"
#include "support/MatchScenario.h"

namespace orb::test {
namespace {

struct Played {
  std::vector<DispatchedContact> contacts;
  MatchOutcome outcome;
};

Played Play(int scale, float seconds, bool bruteForce) {
  HeadlessGame game({.seed = 5, .inputSystem = false});
  PhysicsSettings settings = game.physics().Settings();
  settings.bruteForceCircles = bruteForce;
  game.physics().SetSettings(settings);
  Played run;
  game.physics().SetDispatchObserver([&run](const DispatchedContact& c) { run.contacts.push_back(c); });
  StartMatchScenario(game, {.seed = 5, .scale = scale, .checkInvariants = false, .arenaCloses = scale == 1});
  game.Seconds(seconds);
  game.physics().SetDispatchObserver(nullptr);
  run.outcome = CurrentOutcome();
  return run;
}

// Within a step: every begin before every stay, begins by the colliders'
// ids (first, then second), stays likewise and one per pair.
void ExpectTheLayersOrder(const std::vector<DispatchedContact>& contacts) {
  using Kind = DispatchedContact::Kind;
  int faults = 0;
  for (size_t i = 1; i < contacts.size() && faults < 5; ++i) {
    const DispatchedContact& x = contacts[i - 1];
    const DispatchedContact& y = contacts[i];
    if (x.step != y.step) continue;
    const bool xStay = x.kind == Kind::CollisionStay, yStay = y.kind == Kind::CollisionStay;
    bool ok;
    if (xStay != yStay) {
      ok = yStay;  // begins, then stays
    } else if (xStay) {
      ok = x.a < y.a || (x.a == y.a && x.b < y.b);
    } else {
      ok = x.a < y.a || (x.a == y.a && x.b <= y.b);  // a pair may begin on two fixtures
    }
    if (!ok) {
      ++faults;
      ADD_FAILURE() << "step " << y.step << ": kind " << static_cast<int>(y.kind) << " " << y.a << "-" << y.b
                    << " after kind " << static_cast<int>(x.kind) << " " << x.a << "-" << x.b;
    }
  }
}

struct Size {
  const char* name;
  int scale;
  float seconds;
};

class CircleContacts : public ::testing::TestWithParam<Size> {};

TEST_P(CircleContacts, TheGridFindsWhatTheBruteForceFindsAndTheMatchIsTheSame) {
  const Size size = GetParam();
  const Played brute = Play(size.scale, size.seconds, true);
  const Played grid = Play(size.scale, size.seconds, false);

  // The runs are worth comparing: items were eaten, and often several in one
  // step, where the order decides which blob eats and where items come back.
  std::map<long, int> entersPerStep;
  for (const DispatchedContact& c : brute.contacts) {
    if (c.kind == DispatchedContact::Kind::TriggerEnter) ++entersPerStep[c.step];
  }
  int crowdedSteps = 0;
  for (const auto& [step, n] : entersPerStep) crowdedSteps += n >= 2;
  EXPECT_GT(entersPerStep.size(), 20u);
  EXPECT_GT(crowdedSteps, 5);

  ExpectTheLayersOrder(grid.contacts);
  ASSERT_EQ(grid.contacts.size(), brute.contacts.size());
  for (size_t i = 0; i < grid.contacts.size(); ++i) {
    const DispatchedContact& x = brute.contacts[i];
    const DispatchedContact& y = grid.contacts[i];
    ASSERT_EQ(x, y) << "contact " << i << " of step " << x.step << ": kind " << static_cast<int>(x.kind) << " "
                    << x.a << "-" << x.b << " by brute force, kind " << static_cast<int>(y.kind) << " " << y.a
                    << "-" << y.b << " from the grid";
  }
  EXPECT_EQ(grid.outcome.counters, brute.outcome.counters);
  EXPECT_EQ(grid.outcome.masses, brute.outcome.masses);
  ASSERT_EQ(grid.outcome.positions.size(), brute.outcome.positions.size());
  EXPECT_EQ(0, std::memcmp(grid.outcome.positions.data(), brute.outcome.positions.data(),
                           grid.outcome.positions.size() * sizeof(float)));
}

// The brute force tests every item against every fixture on a body, so the
// larger arenas are played for a few seconds only.
INSTANTIATE_TEST_SUITE_P(Sizes, CircleContacts,
                         ::testing::Values(Size{"Shipped", 1, 60.0f}, Size{"Four", 4, 20.0f}, Size{"Sixteen", 16, 8.0f}),
                         [](const ::testing::TestParamInfo<Size>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orb::test
