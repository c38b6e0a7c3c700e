// The headless report's frame-cost statistics, kept in bounded memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/Headless.h"
#include "app/ProfileLocation.h"
#include "platform/core/Engine.h"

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

// A component with a repeating call every third frame and a one-shot.
class Ticker : public Component {
 public:
  void Awake() override {
    InvokeRepeating("Tick", 0.05f, 0.05f, [] {});
    Invoke("Once", 0.5f, [] {});
  }
};

std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream fieldsOf(line);
    for (std::string field; std::getline(fieldsOf, field, ',');) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

TEST(FrameCostsFile, HasOneLineAFrameWithWhatRanInIt) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orbivore-frame-costs-test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Engine engine;
  engine.CreateObject("ticker").AddComponent<Ticker>();
  HeadlessRun run;
  run.seconds = 1.0f;
  run.frameCostsFile = dir / "costs.csv";
  const HeadlessResult result = RunHeadless(engine, run);
  EXPECT_EQ(result.frameCostsError, "");
  const auto rows = ReadCsv(run.frameCostsFile);
  ASSERT_EQ(rows.size(), 61u);  // the header and 60 frames
  ASSERT_EQ(rows[0].size(), 13u);
  EXPECT_EQ(rows[0][0], "frame");
  EXPECT_EQ(rows[0][11], "timedCallsRun");
  EXPECT_EQ(rows[0][12], "componentsStarted");
  long calls = 0;
  long starts = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 13u) << "line " << i;
    EXPECT_EQ(std::stol(rows[i][0]), static_cast<long>(i));
    EXPECT_GE(std::stod(rows[i][1]), 0.0);
    calls += std::stol(rows[i][11]);
    starts += std::stol(rows[i][12]);
  }
  EXPECT_EQ(calls, 20 + 1);  // every 0.05 s for a second, and the one-shot
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(std::stol(rows[1][12]), 1);  // started on its first frame

  // A file that cannot be opened: the run still runs, and says why.
  HeadlessRun bad = run;
  bad.frameCostsFile = dir / "missing-folder" / "costs.csv";
  const HeadlessResult failed = RunHeadless(engine, bad);
  EXPECT_EQ(failed.frames, 60);
  EXPECT_NE(failed.frameCostsError, "");
  std::filesystem::remove_all(dir);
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
