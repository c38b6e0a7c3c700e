// The program as a user runs it: flags, exit codes, the headless report.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using orb::test::TempDir;

struct Result {
  int code;
  std::string output;  // stdout and stderr
};

// prefix comes before the program (a folder change, an environment).
Result RunOrbivore(const std::string& args, const std::string& prefix = "") {
  const std::string command = prefix + std::string(ORB_BINARY_DIR) + "/orbivore " + args + " 2>&1";
  Result result{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class CommandLine : public ::testing::Test {
 protected:
  std::string Profile() const { return "--profile " + (dir / "profile").string(); }
  TempDir dir{"cli"};
};

nlohmann::json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in);
}

TEST_F(CommandLine, HelpListsEveryFlag) {
  const Result r = RunOrbivore("--help");
  EXPECT_EQ(r.code, 0);
  for (const char* flag : {"--headless", "--seconds", "--seed", "--report", "--autopilot", "--automation",
                           "--profile", "--data", "--mode", "--sample", "--native", "--screenshot-at"}) {
    EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
  }
}

// Every kind of mistake: the bad-usage code and one line that says what is
// allowed, and nothing started.
TEST_F(CommandLine, EveryMistakeIsOneLineAndTheBadUsageCode) {
  const struct {
    const char* args;
    const char* said;
  } cases[] = {
      {"--seconds -1", "--seconds: must be a number of seconds above 0 and at most 1000000"},
      {"--seconds 0", "above 0"},
      {"--seconds 1e9", "at most 1000000"},
      {"--seconds 1e30", "at most 1000000"},
      {"--seconds nan", "(got \"nan\")"},
      {"--seconds inf", "(got \"inf\")"},
      {"--seconds 5s", "(got \"5s\")"},
      {"--frame nan", "--frame: must be a number of seconds from 0.001 to 0.25"},
      {"--frame 0.0001", "from 0.001 to 0.25"},
      {"--screenshot-at nan shot.png", "--screenshot-at"},
      {"--screenshot-at 1", "--screenshot-at"},
      {"--mode chess", "--mode"},
      {"--seed -1", "--seed"},
      {"--no-such-flag", "--no-such-flag"},
      {"--headless stray", "stray"},
  };
  for (const auto& c : cases) {
    const Result r = RunOrbivore(std::string("--headless ") + c.args + " " + Profile());
    EXPECT_EQ(r.code, 64) << c.args << "\n" << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << c.args << "\n" << r.output;
    EXPECT_LT(r.output.size(), 200u) << c.args << "\n" << r.output;
    EXPECT_FALSE(fs::exists(dir / "profile")) << c.args << ": nothing starts";
  }
  // The limits themselves are allowed.
  EXPECT_EQ(RunOrbivore("--headless --seconds 0.25 --frame 0.25 " + Profile()).code, 0);
}

TEST_F(CommandLine, TheSameSeedGivesTheSameReport) {
  const fs::path a = dir / "a.json", b = dir / "b.json";
  // Each run starts from a fresh profile: a first start-up draws colours for
  // the skins, a later one does not, and that is part of the run.
  const std::string first = "--profile " + (dir / "profile-a").string();
  const std::string second = "--profile " + (dir / "profile-b").string();
  ASSERT_EQ(RunOrbivore("--headless --seconds 20 --seed 9 --report " + a.string() + " " + first).code, 0);
  ASSERT_EQ(RunOrbivore("--headless --seconds 20 --seed 9 --report " + b.string() + " " + second).code, 0);
  nlohmann::json ra = ReadJson(a), rb = ReadJson(b);
  ASSERT_TRUE(ra.contains("timing"));
  EXPECT_GT(ra["timing"]["frameCostMedianUs"].get<double>(), 0.0);
  EXPECT_EQ(ra["frames"], 1200);
  EXPECT_TRUE(ra["violations"].empty()) << ra["violations"].dump();
  ra.erase("timing");
  rb.erase("timing");
  EXPECT_EQ(ra, rb);
}

TEST_F(CommandLine, BadSceneDataStopsWithOneLineNamingFileAndField) {
  const fs::path data = dir / "data";
  fs::copy(fs::path(ORB_SOURCE_DIR) / "data", data, fs::copy_options::recursive);
  {
    std::ofstream out(data / "engine.json", std::ios::trunc);
    out << R"({"fixedDeltaTime": 0.0166, "maxPhysicsStepsPerFrame": 0, "maxDeltaTime": 0.25, "targetFrameRate": 60})";
  }
  const Result r = RunOrbivore("--headless --seconds 1 --data " + data.string() + " " + Profile());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.output.find("engine.json: field 'maxPhysicsStepsPerFrame': must be between 1 and 64 (got 0)"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("terminate"), std::string::npos);
}

TEST_F(CommandLine, ANumberBeyondADoubleInSceneDataOrATableIsTheUsualError) {
  const fs::path data = dir / "data";
  fs::copy(fs::path(ORB_SOURCE_DIR) / "data", data, fs::copy_options::recursive);
  std::ofstream(data / "engine.json", std::ios::trunc)
      << R"({"fixedDeltaTime": 1e400, "maxPhysicsStepsPerFrame": 8, "maxDeltaTime": 0.25, "targetFrameRate": 60})";
  Result r = RunOrbivore("--headless --seconds 1 --data " + data.string() + " " + Profile());
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("engine.json: not valid JSON: number overflow"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("terminate"), std::string::npos) << r.output;

  // A language table: English stands in and the game runs.
  fs::copy_file(fs::path(ORB_SOURCE_DIR) / "data/engine.json", data / "engine.json",
                fs::copy_options::overwrite_existing);
  std::ofstream(data / "lang" / "German.json", std::ios::trunc) << R"({"RED": 1e400})";
  r = RunOrbivore("--headless --seconds 1 --data " + data.string() + " " + Profile());
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("German.json: not valid JSON"), std::string::npos) << r.output;
}

// The report replaces a regular file in one step and writes through a
// symbolic link; anything else at the path is left as it is.
TEST_F(CommandLine, ReportGoesOnlyIntoRegularFiles) {
  const std::string run = "--headless --seconds 0.5 " + Profile() + " --report ";
  const fs::path real = dir / "real.json", link = dir / "link.json";
  std::ofstream(real) << "old";
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(real.filename(), link);
  ASSERT_EQ(RunOrbivore(run + link.string()).code, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadJson(real)["frames"], 30);
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const fs::path pipe = dir / "pipe", folder = dir / "folder";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(folder);
  for (const fs::path& p : {pipe, folder}) {
    const Result r = RunOrbivore(run + p.string());
    EXPECT_EQ(r.code, 1) << p;
    EXPECT_NE(r.output.find("is not a regular file"), std::string::npos) << r.output;
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_directory(folder));
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".XXX"), std::string::npos);
    EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file was left: " << entry.path();
  }
}

// The profile follows the XDG rules, and a home that cannot hold it leaves
// no profile anywhere else: one warning line, the run keeps it in memory.
TEST_F(CommandLine, ProfileFollowsTheXdgRulesAndNeverLandsInTheWorkingFolder) {
  const fs::path home = dir / "home", work = dir / "work";
  fs::create_directories(work);
  const std::string binary = std::string(ORB_BINARY_DIR) + "/orbivore";
  const std::string data = " --data " + (fs::path(ORB_SOURCE_DIR) / "data").string();
  const auto run = [&](const std::string& env) {
    return RunOrbivore("--headless --seconds 0.5" + data, "cd " + work.string() + " && env " + env + " ");
  };

  Result r = run("HOME=" + home.string() + " XDG_DATA_HOME=");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(fs::exists(home / ".local/share/Orbivore/Orbivore/profile.db")) << r.output;
  EXPECT_EQ(r.output.find("[warning]"), std::string::npos) << r.output;

  r = run("HOME=" + home.string() + " XDG_DATA_HOME=relative/folder");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(fs::exists(work / "relative")) << "a relative XDG_DATA_HOME is ignored";

  // A home where nothing can be created (a file stands in for a read-only
  // home, since this may run as root).
  std::ofstream(dir / "not-a-home") << "x";
  r = run("-u XDG_DATA_HOME HOME=" + (dir / "not-a-home").string());
  EXPECT_EQ(r.code, 0) << r.output;
  size_t warnings = 0;
  for (size_t at = r.output.find("[warning]"); at != std::string::npos; at = r.output.find("[warning]", at + 1)) {
    ++warnings;
  }
  EXPECT_EQ(warnings, 1u) << r.output;
  EXPECT_NE(r.output.find("settings are kept in memory for this run only"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::is_empty(work)) << "nothing lands in the working folder";
}

// --record then --replay: the same final state, and a replay that no longer
// ends there says so.
TEST_F(CommandLine, ARecordedRunReplaysToItsFinalState) {
  const fs::path file = dir / "run.replay";
  Result r = RunOrbivore("--headless --autopilot --seconds 8 --seed 3 --mode teams --record " + file.string() + " " +
                         Profile());
  ASSERT_EQ(r.code, 0) << r.output;
  nlohmann::json replay = ReadJson(file);
  const std::string hash = replay["finalHash"];
  EXPECT_EQ(replay["seed"], 3);
  EXPECT_EQ(replay["mode"], "teams");
  EXPECT_EQ(replay["frames"], nlohmann::json::parse("[[0.01666666753590107, 480]]"));

  r = RunOrbivore("--replay " + file.string() + " --profile " + (dir / "elsewhere").string());
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("final state hash " + hash), std::string::npos) << r.output;

  // Another seed: the game plays differently, and the replay says so.
  replay["seed"] = 4;
  std::ofstream(dir / "changed.replay") << replay.dump();
  r = RunOrbivore("--replay " + (dir / "changed.replay").string() + " " + Profile());
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("plays differently now"), std::string::npos) << r.output;

  std::ofstream(dir / "broken.replay") << R"({"format": "orbivore-replay", "version": 1, "seed": -4})";
  r = RunOrbivore("--replay " + (dir / "broken.replay").string() + " " + Profile());
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

// A session whose player used a controller's buttons and whose host sent
// native messages (at launch and during the run) replays to its final state:
// the recording keeps them at their frames.
TEST_F(CommandLine, ASessionWithControllerButtonsAndNativeMessagesReplaysToItsFinalState) {
  const fs::path file = dir / "session.replay";
  std::ofstream(dir / "commands") << "wait 3\nhold PadA 0.4\nwait 0.5\nkey PadB\nnative SetPlatform Oppo\n"
                                     "wait 1\nhold PadA 0.3\nnative EyePanel true\n";
  Result r = RunOrbivore("--headless --automation --autopilot --seed 5 --native \"SetPlatform Hw true\" --record " +
                         file.string() + " " + Profile() + " < " + (dir / "commands").string());
  ASSERT_EQ(r.code, 0) << r.output;
  const nlohmann::json replay = ReadJson(file);
  EXPECT_EQ(replay["version"], 3);
  EXPECT_EQ(replay["native"], nlohmann::json::parse(R"(["SetPlatform Hw true"])"));
  std::vector<std::string> kinds;
  for (const auto& e : replay["events"]) {
    if (e[1] == "button") kinds.push_back(std::string(e[2]) + (e[3] ? " down" : " up"));
    if (e[1] == "native") kinds.push_back(std::string(e[4]));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"PadA down", "PadA up", "PadB down", "PadB up", "SetPlatform Oppo",
                                             "PadA down", "PadA up", "EyePanel true"}));
  const std::string hash = replay["finalHash"];
  r = RunOrbivore("--replay " + file.string() + " --profile " + (dir / "elsewhere").string());
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("final state hash " + hash), std::string::npos) << r.output;

  // Without its buttons, or without the native side's messages, the same
  // session ends elsewhere, and the replay says so.
  auto without = [&replay](const std::string& kind) {
    nlohmann::json j = replay;
    j["events"] = nlohmann::json::array();
    for (const auto& e : replay["events"]) {
      if (e[1] != kind) j["events"].push_back(e);
    }
    if (kind == "native") j["native"] = nlohmann::json::array();
    return j;
  };
  for (const char* kind : {"button", "native"}) {
    SCOPED_TRACE(kind);
    std::ofstream(dir / "without.replay") << without(kind).dump();
    r = RunOrbivore("--replay " + (dir / "without.replay").string() + " --profile " + (dir / "other").string());
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("plays differently now"), std::string::npos) << r.output;
  }
}

}  // namespace
