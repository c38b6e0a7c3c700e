#pragma once
// The headless backend: the engine's frame loop with no window, no GPU and no
// audio, run as fast as it goes for a set amount of game time.
#include <filesystem>
#include <functional>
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
  // When set, every frame's cost and where it went, one CSV line a frame.
  std::filesystem::path frameCostsFile;
  // Around each frame (replay recording); may be empty.
  std::function<void(float seconds)> beforeFrame;
  std::function<void()> afterFrame;
};

// Frame costs in bounded memory however long the run: a histogram of
// logarithmic buckets 1 % wide from 0.1 µs to 100 s, the exact maximum beside
// it. Percentiles are read within a bucket, so they are good to about 1 %.
class FrameCosts {
 public:
  FrameCosts();
  void Add(double microseconds);
  long Count() const { return count_; }
  double Max() const { return max_; }
  // The value below which the fraction p of the costs lie (0 without costs).
  double Percentile(double p) const;

 private:
  std::vector<long> buckets_;
  long count_ = 0;
  double max_ = 0.0;
};

struct HeadlessResult {
  long frames = 0;
  // The frame that built the game scene (the frames before it were the
  // start-up scene's); 0 when it never came.
  long gameSceneFrame = 0;
  double gameSeconds = 0.0;
  FrameCosts frameCosts;  // wall-clock cost of each frame
  double totalFrameUs = 0.0;       // their sum
  double invariantChecksUs = 0.0;  // of that, the match invariants' checks
  std::string frameCostsError;     // why the frame-costs file failed, if it did
};

// Steps frames until the game time is reached or the game asks to quit.
HeadlessResult RunHeadless(Engine& engine, const HeadlessRun& run);

// The report: run facts and game counters first, then "timing" (the only part
// that differs between two runs with the same seed).
nlohmann::json MakeReport(const Engine& engine, const HeadlessRun& run, const HeadlessResult& result);
// Written atomically to a regular file (through a symbolic link); anything
// else at the path is refused. False, with one log line, when it fails.
bool WriteReport(const std::filesystem::path& file, const nlohmann::json& report);

}  // namespace orb
