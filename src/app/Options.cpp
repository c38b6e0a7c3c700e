#include "app/Options.h"

#include <CLI/CLI.hpp>

namespace orb {

std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
  CLI::App cli{"Orbivore: steer your blob, eat, grow, and rule the arena."};
  cli.add_flag("--headless", o.headless, "Run the game loop without a window, as fast as it can run");
  cli.add_option("--seconds", o.seconds, "Headless: game seconds to run")->check(CLI::PositiveNumber);
  cli.add_option("--frame", o.frameSeconds, "Headless: seconds of game time per frame")
      ->check(CLI::Range(0.001f, 0.25f));
  cli.add_option("--seed", o.seed, "Seed of the random source (same seed, same run)");
  cli.add_option("--report", o.report, "Headless: write a JSON summary of the run to this file");
  cli.add_flag("--autopilot", o.autopilot, "A pilot plays the user's blob, menus included");
  cli.add_flag("--automation", o.automation, "Read automation commands on standard input");
  cli.add_option("--profile", o.profile, "Folder of the profile and the log (default: the user's data folder)");
  cli.add_option("--data", o.data, "Folder of the scene data")->check(CLI::ExistingDirectory);
  cli.add_option("--mode", o.mode, "Game mode of a headless run")->check(CLI::IsMember({"ffa", "teams", "tag"}));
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
    if (shot.size() == 2) {
      std::size_t used = 0;
      const float at = std::stof(shot[0], &used);
      if (used != shot[0].size() || !(at >= 0.0f)) throw CLI::ValidationError("--screenshot-at", "SECONDS must be a number >= 0");
      o.screenshotAt = at;
      o.screenshotFile = shot[1];
    }
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  } catch (const std::exception&) {
    return cli.exit(CLI::ValidationError("--screenshot-at", "SECONDS must be a number >= 0"));
  }
  return std::nullopt;
}

}  // namespace orb
