// Random bounds, the float-to-integer rules, saturating sums, log markup.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"

namespace orb {
namespace {

// Pins down the numeric and text helpers the rest of the program builds on, mostly at their edges:
// empty and full-width ranges, halves, overflow, NaN and text cut to a byte limit. The random
// tests seed the shared generator first, so each run draws the same numbers.
TEST(Random, WholeNumbersExcludeTheUpperBound) {
  Random::Seed(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(0, 4));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
  // An empty or reversed range gives its lower bound.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 3), 5);
  // The distance between these bounds does not fit an int, so the width must be computed in a
  // wider or unsigned type.
  const int wide = Random::Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST(Random, FloatsReachBothBounds) {
  EXPECT_EQ(Random::UnitFromBits(0), 0.0f);
  // The unit value comes from 24 bits: all ones must give exactly 1, and one less must stay below
  // it.
  EXPECT_EQ(Random::UnitFromBits(0xFFFFFF), 1.0f);
  EXPECT_LT(Random::UnitFromBits(0xFFFFFE), 1.0f);
  Random::Seed(11);
  // Both start inside the range, so only real draws can push them out to the ends.
  float lo = 1.0f, hi = 0.0f;
  for (int i = 0; i < 100000; ++i) {
    const float v = Random::Range(-3.0f, 3.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, -2.99f);
  EXPECT_GT(hi, 2.99f);
  for (int i = 0; i < 1000; ++i) {
    const float v = Random::Range(-3.0f, 3.0f);
    ASSERT_GE(v, -3.0f);
    ASSERT_LE(v, 3.0f);
  }
}

TEST(Random, TheSameSeedGivesTheSameSequence) {
  Random::Seed(42);
  std::vector<uint64_t> a;
  for (int i = 0; i < 8; ++i) a.push_back(Random::Next());
  Random::Seed(42);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Random::Next(), a[static_cast<size_t>(i)]);
  Random::Seed(43);
  EXPECT_NE(Random::Next(), a[0]);
}

TEST(Math, TruncationAndRoundingFollowTheGameRules) {
  struct Case {
    float in;
    int trunc, round;
  };
  // Truncation goes towards zero, so -2.7 gives -2. Rounding sends halves to the even neighbour:
  // 16.5 gives 16, but 17.5 gives 18.
  const Case cases[] = {
      {16.5f, 16, 16}, {17.5f, 17, 18}, {-16.5f, -16, -16}, {2.49f, 2, 2}, {2.51f, 2, 3},
      {-2.7f, -2, -3}, {0.5f, 0, 0},    {1.5f, 1, 2},       {0.0f, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TruncToInt(c.in), c.trunc) << c.in;
    EXPECT_EQ(RoundToInt(c.in), c.round) << c.in;
  }
  // Values outside the 32-bit range stop at its ends, and NaN becomes 0; a plain cast would be
  // undefined for all three.
  EXPECT_EQ(TruncToInt(3.0e9f), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(RoundToInt(-3.0e9f), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TruncToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(Math, SumsSaturateAtTheIntegerLimits) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(SaturatingAdd(kMax - 10, 1000), kMax);
  EXPECT_EQ(SaturatingAdd(kMin + 5, -1000), kMin);
  EXPECT_EQ(SaturatingAdd(2, 3), 5);
  EXPECT_EQ(SaturatingSub(kMin, 1), kMin);
}

TEST(Log, MarkupBecomesAnsiOnATerminalAndVanishesInTheFile) {
  const std::string line = "event: " + ColorText("6753063436134", LogColor::Yellow) + " register " +
                           ColorText("success", LogColor::Green);
  // With false the markup is dropped, as for the file; with true it becomes colour codes that are
  // reset after each coloured part.
  EXPECT_EQ(RenderMarkup(line, false), "event: 6753063436134 register success");
  EXPECT_EQ(RenderMarkup(line, true), "event: \x1b[33m6753063436134\x1b[0m register \x1b[32msuccess\x1b[0m");
  // Text that merely looks like markup is left alone.
  EXPECT_EQ(RenderMarkup("{1} and {}", true), "{1} and {}");
}

TEST(Log, QuotesOfOutsideValuesStopAtFortyBytesBetweenCharacters) {
  const std::string euro = "\xe2\x82\xac";  // three bytes
  std::string euros;
  for (int i = 0; i < 20; ++i) euros += euro;
  struct Case {
    std::string text, quoted;
  };
  // The dots count towards the limit: 41 letters become 37 and three dots, 40 bytes in all, while
  // exactly 40 stay whole.
  for (const Case& c : std::vector<Case>{{"", ""},
                                         {std::string(40, 'a'), std::string(40, 'a')},
                                         {std::string(41, 'a'), std::string(37, 'a') + "..."},
                                         {std::string(1 << 20, 'a'), std::string(37, 'a') + "..."},
                                         // 12 euros are 36 bytes; the 13th would end at byte 39.
                                         {euros, euros.substr(0, 36) + "..."},
                                         {euros.substr(0, 39), euros.substr(0, 39)}}) {
    // The trace is cut too, or the megabyte case would flood a failure report.
    SCOPED_TRACE(c.text.substr(0, 50));
    EXPECT_EQ(ShortQuote(c.text), c.quoted);
    EXPECT_LE(ShortQuote(c.text).size(), kQuoteBytes);
  }
}

}  // namespace
}  // namespace orb
