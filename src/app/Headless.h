#pragma once
// The headless backend: the engine's frame loop with no window, no GPU and no
// audio, run as fast as it goes for a set amount of game time.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orb {

class Engine;

struct HeadlessRun {
  float seconds = 60.0f;
  float frameSeconds = 1.0f / 60.0f;
  unsigned long long seed = 0;
  std::string mode;
};

struct HeadlessResult {
  long frames = 0;
  double gameSeconds = 0.0;
  std::vector<double> frameCostsUs;  // wall-clock cost of each frame
};

// Steps frames until the game time is reached or the game asks to quit.
HeadlessResult RunHeadless(Engine& engine, const HeadlessRun& run);

// The report: run facts and game counters first, then "timing" (the only part
// that differs between two runs with the same seed).
nlohmann::json MakeReport(const Engine& engine, const HeadlessRun& run, const HeadlessResult& result);
bool WriteReport(const std::filesystem::path& file, const nlohmann::json& report);

}  // namespace orb
