// Same seed, same frames, same inputs: the same match, to the bit. The run
// is the shared whole-match scenario: the pilot flies the user's blob and the
// match invariants are checked every frame.
#include <gtest/gtest.h>

#include <cstring>

#include "support/MatchScenario.h"

namespace orb::test {

TEST(Determinism, SameSeedGivesTheSameMatchAndNoInvariantBreaks) {
  const MatchOutcome a = RunMatchScenario({.seed = 11}, 30.0f);
  const MatchOutcome b = RunMatchScenario({.seed = 11}, 30.0f);
  EXPECT_TRUE(a.violations.empty()) << a.violations.front();
  EXPECT_EQ(a.counters, b.counters);
  EXPECT_EQ(a.masses, b.masses);
  ASSERT_EQ(a.positions.size(), b.positions.size());
  ASSERT_FALSE(a.positions.empty());
  EXPECT_EQ(0, std::memcmp(a.positions.data(), b.positions.data(), a.positions.size() * sizeof(float)));
  EXPECT_GE(a.counters.at("matches"), 1);
  EXPECT_GT(a.counters.count("userFoodEaten") ? a.counters.at("userFoodEaten") : 0, 0);
  const MatchOutcome c = RunMatchScenario({.seed = 12}, 10.0f);
  EXPECT_NE(a.positions, c.positions);
}

}  // namespace orb::test
