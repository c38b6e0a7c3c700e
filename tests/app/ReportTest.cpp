// The headless report's frame-cost statistics, kept in bounded memory.
#include <gtest/gtest.h>

#include <random>

#include "app/Headless.h"
#include "app/ProfileLocation.h"

namespace orb {
namespace {

TEST(FrameCosts, PercentilesAreWithinABucketOfTheExactOnes) {
  FrameCosts costs;
  EXPECT_EQ(costs.Percentile(0.5), 0.0);
  // 1..100000 µs in shuffled order: the median is 50000, the 99th percentile 99000.
  std::vector<double> values;
  for (int i = 1; i <= 100000; ++i) values.push_back(i);
  std::shuffle(values.begin(), values.end(), std::mt19937(3));
  for (double v : values) costs.Add(v);
  EXPECT_EQ(costs.Count(), 100000);
  EXPECT_EQ(costs.Max(), 100000.0);
  EXPECT_NEAR(costs.Percentile(0.5), 50000.0, 500.0);
  EXPECT_NEAR(costs.Percentile(0.99), 99000.0, 990.0);
  EXPECT_EQ(costs.Percentile(1.0), 100000.0);
  // Extremes land in the end buckets instead of outside them.
  costs.Add(-1.0);
  costs.Add(1e12);
  EXPECT_EQ(costs.Max(), 1e12);
}

TEST(ProfileLocation, FollowsTheXdgRules) {
  const struct {
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    std::string expected;
  } cases[] = {
      {"/data", "/home/u", "/data/Orbivore/Orbivore"},
      {"", "/home/u", "/home/u/.local/share/Orbivore/Orbivore"},
      {nullptr, "/home/u", "/home/u/.local/share/Orbivore/Orbivore"},
      {"relative/path", "/home/u", "/home/u/.local/share/Orbivore/Orbivore"},
  };
  for (const auto& c : cases) {
    const auto env = [&c](const char* name) -> const char* {
      if (std::string_view(name) == "XDG_DATA_HOME") return c.xdg;
      if (std::string_view(name) == "HOME") return c.home;
      return nullptr;
    };
    EXPECT_EQ(UserDataFolder(env), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
  // Without HOME, the account's home from the password database.
  const auto noHome = [](const char*) -> const char* { return ""; };
  const std::filesystem::path fallback = UserDataFolder(noHome);
  EXPECT_TRUE(fallback.is_absolute()) << fallback;
  EXPECT_EQ(fallback.filename(), "Orbivore");
}

}  // namespace
}  // namespace orb
