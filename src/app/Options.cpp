/*
 * Turns the command line into an Options value, or into an exit code when the program should stop.
 * CLI11 fills the plain flags, names and paths directly, while the seed and the times are first
 * taken as text and then converted by strict parsers with their own ranges. Those parsers throw
 * CLI11's own error type, so a bad number and an unknown flag leave through the same handler, with
 * one line and one code.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orb {
namespace {

// A number of seconds from the command line: a finite decimal number within
// [lo, hi] (above lo when loOpen). The message says what is allowed.
float SecondsValue(const std::string& flag, const std::string& text, double lo, bool loOpen, double hi) {
  // Compared as a double against the limits and narrowed to float only on return, so the bounds in
  // the message are the ones tested.
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars ignores the locale and skips no leading blanks. The test for the end refuses
  // trailing text such as "5s", and isfinite refuses "inf" and "nan", which from_chars itself
  // accepts.
  const bool number = !text.empty() && error == std::errc() && stop == end && std::isfinite(value);
  const bool inside = number && (loOpen ? value > lo : value >= lo) && value <= hi;
  if (!inside) {
    const std::string allowed = loOpen ? fmt::format("a number of seconds above {} and at most {}", lo, hi)
                                       : fmt::format("a number of seconds from {} to {}", lo, hi);
    throw CLI::ValidationError(flag, fmt::format("must be {} (got \"{}\")", allowed, text));
  }
  return static_cast<float>(value);
}

// A seed: the decimal digits of an unsigned 64-bit number ("-1" does not wrap).
unsigned long long SeedValue(const std::string& text) {
  unsigned long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // A number beyond 64 bits, such as 18446744073709551616, comes back as an error here instead of
  // being cut down.
  if (error != std::errc() || stop != end) {
    throw CLI::ValidationError("--seed", fmt::format("must be a whole number from 0 to {} (got \"{}\")",
                                                     std::numeric_limits<unsigned long long>::max(), text));
  }
  return value;
}

}  // namespace

// Gives nullopt when the program should go on. After a mistake the options may already hold some
// of the values, since flags are stored before the numbers are checked.
std::optional<int> ParseOptions(int argc, char** argv, Options& o, std::string* error) {
  CLI::App cli{"Orbivore: steer your blob, eat, grow, and rule the arena."};
  // Kept as text so that the strict parsers below judge them; empty means the flag was not given
  // and the default in o stays.
  std::string seconds, frame;
  cli.add_flag("--headless", o.headless, "Run the game loop without a window, as fast as it can run");
  cli.add_option("--seconds", seconds,
                 fmt::format("Headless: game seconds to run (above 0, at most {}; default {})", kMaxRunSeconds,
                             o.seconds))
      ->type_name("SECONDS");
  cli.add_option("--frame", frame,
                 fmt::format("Headless: seconds of game time per frame ({} to {})", kMinFrameSeconds, kMaxFrameSeconds))
      ->type_name("SECONDS");
  std::string seed;
  cli.add_option("--seed", seed, "Seed of the random source, a whole number from 0 (same seed, same run)")
      ->type_name("N");
  cli.add_option("--report", o.report, "Headless: write a JSON summary of the run to this file");
  cli.add_option("--frame-costs", o.frameCosts,
                 "Headless: write every frame's cost and where it went (CSV, microseconds) to this file");
  cli.add_option("--record", o.record,
                 "Write what the player did (input, frame lengths, seed) to this replay file; with --replay, "
                 "record the replayed run anew (after a deliberate change of the game)");
  cli.add_option("--replay", o.replay, "Play a replay file back headless and print the final state's hash");
  cli.add_flag("--autopilot", o.autopilot, "A pilot plays the user's blob, menus included");
  cli.add_flag("--automation", o.automation, "Read automation commands on standard input");
  // Not checked for existence, unlike --data: FindProfileLocation creates this folder when needed.
  cli.add_option("--profile", o.profile, "Folder of the profile and the log (default: the user's data folder)");
  cli.add_option("--data", o.data, "Folder of the scene data")->check(CLI::ExistingDirectory);
  cli.add_option("--mode", o.mode, "Game mode of the arena")->check(CLI::IsMember({"ffa", "teams", "tag"}));
  cli.add_option("--sample", o.sample, "Show a sample scene instead of the game")
      ->check(CLI::IsMember({"physics", "art", "sound", "ui"}));
  cli.add_option("--native", o.native, "A message from the host's native side (repeatable)");
  std::vector<std::string> shot;
  cli.add_option("--screenshot-at", shot, "SECONDS FILE: write a PNG of the window after that much game time")
      ->expected(2);
  cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen");
  cli.add_flag("-v,--verbose", o.verbose, "Log debug lines too");
  try {
    cli.parse(argc, argv);
    // The conversions stay inside the try block because their ValidationError must reach the
    // ParseError handler below.
    if (!seed.empty()) o.seed = SeedValue(seed);
    if (!seconds.empty()) o.seconds = SecondsValue("--seconds", seconds, 0.0, true, kMaxRunSeconds);
    if (!frame.empty()) o.frameSeconds = SecondsValue("--frame", frame, kMinFrameSeconds, false, kMaxFrameSeconds);
    if (shot.size() == 2) {
      // Zero is allowed here, unlike for --seconds, where the lower bound is open.
      o.screenshotAt = SecondsValue("--screenshot-at", shot[0], 0.0, false, kMaxRunSeconds);
      o.screenshotFile = shot[1];
    }
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    // Every mistake on the command line: one line, one exit code.
    const std::string line = fmt::format("orbivore: {} (see --help)", e.what());
    if (error) *error = line;
    else std::fprintf(stderr, "%s\n", line.c_str());
    return kBadUsageExitCode;
  }
  return std::nullopt;
}

}  // namespace orb
