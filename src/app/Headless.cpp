#include "app/Headless.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Stats.h"

namespace orb {
namespace {

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const double rank = p * static_cast<double>(values.size() - 1);
  const size_t lo = static_cast<size_t>(std::floor(rank));
  const size_t hi = std::min(values.size() - 1, lo + 1);
  return values[lo] + (values[hi] - values[lo]) * (rank - static_cast<double>(lo));
}

}  // namespace

HeadlessResult RunHeadless(Engine& engine, const HeadlessRun& run) {
  using Clock = std::chrono::steady_clock;
  HeadlessResult result;
  const long frames = std::max(1L, std::lround(static_cast<double>(run.seconds) / run.frameSeconds));
  result.frameCostsUs.reserve(static_cast<size_t>(frames));
  for (long i = 0; i < frames && !engine.QuitRequested(); ++i) {
    const auto start = Clock::now();
    engine.RunFrame(run.frameSeconds);
    const auto end = Clock::now();
    result.frameCostsUs.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    ++result.frames;
  }
  result.gameSeconds = engine.GameTime();
  return result;
}

nlohmann::json MakeReport(const Engine& engine, const HeadlessRun& run, const HeadlessResult& result) {
  nlohmann::json report;
  report["frames"] = result.frames;
  report["gameSeconds"] = result.gameSeconds;
  report["frameSeconds"] = run.frameSeconds;
  report["seed"] = run.seed;
  if (!run.mode.empty()) report["mode"] = run.mode;
  report["physicsSteps"] = engine.Counters().physicsSteps;
  report["droppedPhysicsSteps"] = engine.Counters().droppedPhysicsSteps;
  nlohmann::json counters = nlohmann::json::object();
  for (const auto& [name, value] : RunStats::Counters()) counters[name] = value;
  report["counters"] = counters;
  nlohmann::json violations = nlohmann::json::array();
  for (const auto& v : RunStats::Violations()) {
    violations.push_back({{"what", v.what}, {"firstFrame", v.firstFrame}, {"count", v.count}});
  }
  report["violations"] = violations;
  report["timing"] = {
      {"frameCostMedianUs", Percentile(result.frameCostsUs, 0.5)},
      {"frameCostP99Us", Percentile(result.frameCostsUs, 0.99)},
      {"frameCostMaxUs", result.frameCostsUs.empty()
                             ? 0.0
                             : *std::max_element(result.frameCostsUs.begin(), result.frameCostsUs.end())},
  };
  return report;
}

bool WriteReport(const std::filesystem::path& file, const nlohmann::json& report) {
  const std::filesystem::path temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    if (!out) {
      Log::Error("report: cannot write {}", temp.string());
      return false;
    }
    out << report.dump(2) << '\n';
    if (!out.flush()) {
      Log::Error("report: cannot write {}", temp.string());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    Log::Error("report: cannot move {} into place: {}", file.string(), ec.message());
    return false;
  }
  return true;
}

}  // namespace orb
