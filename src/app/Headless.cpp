/*
 * Runs the engine for a fixed number of equal time steps, measures what each frame costs in
 * wall-clock time, and turns the outcome into a JSON report. RunHeadless feeds each cost to the
 * FrameCosts histogram and, when asked, writes a CSV row beside it. MakeReport then reads the
 * percentiles from that result, but takes the counters, measures and violations from the engine
 * and RunStats as they stand when it is called. So it belongs after the run and before anything
 * else changes them.
 */
#include "app/Headless.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>

#include "app/MatchInvariants.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Stats.h"
#include "scenes/GameScene.h"

namespace orb {
namespace {

constexpr double kLowestUs = 0.1;
constexpr double kBucketRatio = 1.01;
// 0.1 µs × 1.01^2550 ≈ 1.1e8 µs: every frame a run can have.
constexpr size_t kBuckets = 2550;

}  // namespace

FrameCosts::FrameCosts() : buckets_(kBuckets, 0) {}

void FrameCosts::Add(double us) {
  // Written as a negation so that NaN, which fails every comparison, becomes 0 just as a negative
  // cost does.
  if (!(us >= 0.0)) us = 0.0;
  size_t index = 0;
  if (us > kLowestUs) {
    // The bucket number is the count of 1 % steps above the lowest bound, plus one. For 1 µs,
    // log(10) / log(1.01) is about 231.4, so it lands in bucket 232, which spans roughly 0.996 to
    // 1.006 µs. Costs beyond the table go into the last bucket.
    const double k = std::floor(std::log(us / kLowestUs) / std::log(kBucketRatio));
    index = std::min(kBuckets - 1, static_cast<size_t>(k) + 1);
  }
  ++buckets_[index];
  ++count_;
  max_ = std::max(max_, us);
}

double FrameCosts::Percentile(double p) const {
  if (count_ == 0) return 0.0;
  // A rank among the costs, not an index, and it may be fractional: p = 0.5 of 5 costs asks for
  // 2.5.
  const double wanted = std::clamp(p, 0.0, 1.0) * static_cast<double>(count_);
  long seen = 0;
  for (size_t i = 0; i < kBuckets; ++i) {
    if (buckets_[i] == 0) continue;
    if (static_cast<double>(seen + buckets_[i]) >= wanted) {
      // Bucket i holds (lo, hi]; bucket 0 holds [0, kLowestUs].
      const double lo = i == 0 ? 0.0 : kLowestUs * std::pow(kBucketRatio, static_cast<double>(i) - 1.0);
      const double hi = kLowestUs * std::pow(kBucketRatio, static_cast<double>(i));
      // Costs are taken as evenly spread in their bucket. With wanted 2, one cost seen before and
      // two in here, the answer is halfway between lo and hi.
      const double within = (wanted - static_cast<double>(seen)) / static_cast<double>(buckets_[i]);
      // The bucket's upper edge can lie above the largest cost added, so the exact maximum caps
      // the result.
      return std::min(max_, lo + (hi - lo) * within);
    }
    seen += buckets_[i];
  }
  return max_;
}

HeadlessResult RunHeadless(Engine& engine, const HeadlessRun& run) {
  using Clock = std::chrono::steady_clock;
  HeadlessResult result;
  // Rounded, so 60 s at 1/60 s gives 3600 frames despite float error, and never fewer than one.
  // frameSeconds must be above zero.
  const long frames = std::max(1L, std::lround(static_cast<double>(run.seconds) / run.frameSeconds));
  // The time spent is a static total for the process, so it starts from zero here to cover this
  // run alone.
  MatchInvariants::ResetSpent();
  std::ofstream costs;
  if (!run.frameCostsFile.empty()) {
    costs.open(run.frameCostsFile, std::ios::trunc);
    if (!costs) {
      // The run goes on without the file; the caller learns of it through the result.
      result.frameCostsError = "cannot open the file";
    } else {
      engine.SetPhaseTiming(true);
      costs << "frame,totalUs,sceneSwapUs,inputAndStartsUs,physicsUs,updateUs,timedCallsUs,routinesUs,"
               "lateUpdateUs,renderAndEndUs,invariantChecksUs,timedCallsRun,componentsStarted\n";
    }
  }
  for (long i = 0; i < frames && !engine.QuitRequested(); ++i) {
    const double checksBefore = costs.is_open() ? MatchInvariants::SpentMicroseconds() : 0.0;
    const auto start = Clock::now();
    // Both callbacks lie between the two clock readings, so their work counts as part of the
    // frame's cost.
    if (run.beforeFrame) run.beforeFrame(run.frameSeconds);
    engine.RunFrame(run.frameSeconds);
    // Zero doubles as "not seen yet", so only the first frame that ends in the game scene is kept.
    if (result.gameSceneFrame == 0 && engine.ActiveSceneIndex() == kGameSceneBuildIndex) {
      result.gameSceneFrame = engine.FrameCount();
    }
    if (run.afterFrame) run.afterFrame();
    const auto end = Clock::now();
    const double us = std::chrono::duration<double, std::micro>(end - start).count();
    result.frameCosts.Add(us);
    result.totalFrameUs += us;
    ++result.frames;
    if (costs.is_open()) {
      const FramePhases& p = engine.LastFramePhases();
      costs << fmt::format("{},{:.1f},{:.1f},{:.1f},{:.1f},{:.1f},{:.1f},{:.1f},{:.1f},{:.1f},{:.1f},{},{}\n",
                           engine.FrameCount(), us, p.sceneSwapUs, p.inputAndStartsUs, p.physicsUs, p.updateUs,
                           p.timedCallsUs, p.routinesUs, p.lateUpdateUs, p.renderAndEndUs,
                           MatchInvariants::SpentMicroseconds() - checksBefore, p.timedCallsRun,
                           p.componentsStarted);
    }
  }
  if (costs.is_open()) {
    engine.SetPhaseTiming(false);
    costs.close();
    // Closing flushes what is still buffered, so the check after it also catches a late failure
    // such as a full disk.
    if (!costs) result.frameCostsError = "writing failed";
  }
  result.gameSeconds = engine.GameTime();
  result.invariantChecksUs = MatchInvariants::SpentMicroseconds();
  return result;
}

nlohmann::json MakeReport(const Engine& engine, const HeadlessRun& run, const HeadlessResult& result) {
  nlohmann::json report;
  report["frames"] = result.frames;
  report["gameSceneFrame"] = result.gameSceneFrame;
  report["gameSeconds"] = result.gameSeconds;
  report["frameSeconds"] = run.frameSeconds;
  report["seed"] = run.seed;
  if (!run.mode.empty()) report["mode"] = run.mode;
  report["physicsSteps"] = engine.Counters().physicsSteps;
  report["droppedPhysicsSteps"] = engine.Counters().droppedPhysicsSteps;
  nlohmann::json counters = nlohmann::json::object();
  for (const auto& [name, value] : RunStats::Counters()) counters[name] = value;
  report["counters"] = counters;
  nlohmann::json measures = nlohmann::json::object();
  for (const auto& [name, value] : RunStats::Measures()) measures[name] = value;
  report["measures"] = measures;
  nlohmann::json violations = nlohmann::json::array();
  for (const auto& v : RunStats::Violations()) {
    violations.push_back({{"what", v.what}, {"firstFrame", v.firstFrame}, {"count", v.count}});
  }
  report["violations"] = violations;
  // The share is a fraction of the summed frame cost: 500 µs of checks in 10000 µs gives 0.05.
  report["timing"] = {
      {"invariantChecksShare", result.totalFrameUs > 0.0 ? result.invariantChecksUs / result.totalFrameUs : 0.0},
      {"frameCostMedianUs", result.frameCosts.Percentile(0.5)},
      {"frameCostP99Us", result.frameCosts.Percentile(0.99)},
      {"frameCostMaxUs", result.frameCosts.Max()},
  };
  return report;
}

bool WriteReport(const std::filesystem::path& file, const nlohmann::json& report) {
  // An empty string means the file was written; otherwise it holds the reason.
  const std::string error = WriteFileAtomically(file, report.dump(2) + "\n");
  if (!error.empty()) {
    Log::Error("report: cannot write {}: {}", file.string(), error);
    return false;
  }
  return true;
}

}  // namespace orb
