// The program as a user runs it: flags, exit codes, the headless report.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Result {
  int code;
  std::string output;  // stdout and stderr
};

Result RunOrbivore(const std::string& args) {
  const std::string command = std::string(ORB_BINARY_DIR) + "/orbivore " + args + " 2>&1";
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
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("orbivore-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Profile() const { return "--profile " + (dir / "profile").string(); }
  fs::path dir;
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

TEST_F(CommandLine, BadFlagsAreRefused) {
  EXPECT_NE(RunOrbivore("--seconds -3 --headless").code, 0);
  EXPECT_NE(RunOrbivore("--mode chess --headless").code, 0);
  EXPECT_NE(RunOrbivore("--no-such-flag").code, 0);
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

}  // namespace
