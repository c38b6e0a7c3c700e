#pragma once
// The command line, parsed.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orb {

// Every mistake on the command line ends the program with this code (the
// usual one for bad usage) and one line on standard error.
inline constexpr int kBadUsageExitCode = 64;
// What --seconds and --frame allow.
inline constexpr double kMaxRunSeconds = 1e6;
inline constexpr double kMinFrameSeconds = 0.001;
inline constexpr double kMaxFrameSeconds = 0.25;

struct Options {
  bool headless = false;
  bool autopilot = false;
  bool automation = false;
  float seconds = 60.0f;            // headless: game seconds to run
  float frameSeconds = 1.0f / 60.0f;  // headless: length of one frame
  std::optional<unsigned long long> seed;
  std::filesystem::path report;     // headless: JSON summary, when set
  std::filesystem::path frameCosts; // headless: every frame's cost (CSV), when set
  std::filesystem::path record;     // replay file to write after the run
  std::filesystem::path replay;     // replay file to play back headless
  std::filesystem::path profile;    // empty: the user's data folder
  std::filesystem::path data;       // empty: found beside the executable (see DataFolder.h)
  std::string mode = "ffa";         // ffa | teams | tag
  std::string sample;               // a sample scene instead of the game
  std::vector<std::string> native;  // messages from the host's native side
  std::optional<float> screenshotAt;
  std::filesystem::path screenshotFile;
  bool fullscreen = false;
  bool verbose = false;
};

// Parses argv. Returns an exit code when the program should stop at once
// (0 after --help, kBadUsageExitCode after a mistake), with the message
// already printed.
// With error given, the line of a mistake goes there instead (fuzzing).
std::optional<int> ParseOptions(int argc, char** argv, Options& options, std::string* error = nullptr);

}  // namespace orb
