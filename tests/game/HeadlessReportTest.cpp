// The headless autopilot run end to end, through the program's own entry:
// the report holds the counters of the shared whole-match scenario with the
// same seed and mode, and no invariant violation; a broken scene data file
// stops start-up with exit code 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/App.h"
#include "platform/core/Stats.h"
#include "scenes/GameScene.h"
#include "support/MatchScenario.h"
#include "support/TempDir.h"

namespace orb::test {
namespace {

namespace fs = std::filesystem;

int RunProgram(std::vector<std::string> args) {
  args.insert(args.begin(), "orbivore");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  RunStats::Reset();
  return RunApp(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST(HeadlessReport, AutopilotRunsInEachModeReportTheMatchAndNoViolations) {
  const std::string data = std::string(ORB_SOURCE_DIR) + "/data";
  std::ifstream matchFile(data + "/match.json");
  const int blobs = nlohmann::json::parse(matchFile).at("playerCount").get<int>();
  for (const std::string mode : {"ffa", "teams", "tag"}) {
    SCOPED_TRACE(mode);
    const TempDir dir("report");
    const fs::path report = dir / "report.json";
    ASSERT_EQ(RunProgram({"--headless", "--autopilot", "--mode", mode, "--seconds", "20", "--seed", "9", "--report",
                          report.string(), "--profile", (dir / "profile").string(), "--data", data}),
              0);
    std::ifstream in(report);
    const nlohmann::json r = nlohmann::json::parse(in);
    EXPECT_EQ(r.at("frames"), 1200);
    EXPECT_EQ(r.at("mode"), mode);
    EXPECT_TRUE(r.at("violations").empty()) << r.at("violations").dump();
    const auto& c = r.at("counters");
    EXPECT_GE(c.at("matches").get<int>(), 1);
    EXPECT_GE(c.at("userBestMass").get<int>(), 10);
    // Tag colours are counted in tag mode only, and hold every blob.
    EXPECT_EQ(c.contains("tagBlue"), mode == "tag");
    if (mode == "tag") {
      EXPECT_EQ(c.at("tagBlue").get<int>() + c.at("tagRed").get<int>() + c.at("tagGreen").get<int>() +
                    c.at("tagPurple").get<int>(),
                blobs);
    }
    // How the match felt: the user was alive for part of the 20 s, and the
    // encounters share out that time.
    const auto& m = r.at("measures");
    const double alive = m.at("feelUserSecondsAlive").get<double>();
    EXPECT_GT(alive, 0.0);
    EXPECT_LE(alive, 20.001);  // a sum of float frame times
    EXPECT_GE(m.at("feelRivalsOnScreen").get<double>(), 0.0);
    const double encounters = m.at("feelEncounters").get<double>();
    if (encounters > 0) {
      EXPECT_NEAR(m.at("feelSecondsBetweenEncounters").get<double>() * encounters, alive, 1e-6);
    }
    EXPECT_TRUE(r.at("timing").contains("frameCostMedianUs"));
    EXPECT_TRUE(r.at("timing").contains("frameCostP99Us"));
    // The program ran the scenario itself: the same match, counter for counter.
    // Its start-up scene runs the first frames (the health notice's wait) and
    // the game scene is built on gameSceneFrame; the scenario runs as many
    // frames before it builds the scene, and as many in all.
    const int startupFrames = r.at("gameSceneFrame").get<int>() - 1;
    ASSERT_GE(startupFrames, 1);
    MatchOutcome expected =
        RunMatchScenario({.seed = 9, .gameMode = GameModeByName(mode), .startupFrames = startupFrames},
                         static_cast<float>(1200 - startupFrames) * HeadlessGame::kFrame);
    std::map<std::string, int64_t, std::less<>> reported;
    for (const auto& [name, value] : c.items()) reported[name] = value.get<int64_t>();
    EXPECT_GE(expected.counters.size(), 8u);
    EXPECT_EQ(reported, expected.counters);
  }
}

TEST(HeadlessReport, BrokenSceneDataStopsStartUpWithCodeTwo) {
  const TempDir dir("data");
  fs::copy(fs::path(ORB_SOURCE_DIR) / "data", dir / "data", fs::copy_options::recursive);
  {
    std::ifstream in(dir / "data" / "match.json");
    nlohmann::json match = nlohmann::json::parse(in);
    match["playerCount"] = 3;
    std::ofstream(dir / "data" / "match.json", std::ios::trunc) << match.dump();
  }
  EXPECT_EQ(RunProgram({"--headless", "--seconds", "1", "--profile", (dir / "profile").string(), "--data",
                 (dir / "data").string()}),
            2);
}

}  // namespace orb::test
