#pragma once
// Counters, measured figures and invariant checks of a run, written into the headless report.
// Game code adds to them; nothing reads them back during play.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orb {

class RunStats {
 public:
  static void Add(std::string_view counter, int64_t amount = 1);
  // Keeps the largest value seen.
  static void Max(std::string_view counter, int64_t value);
  static void Set(std::string_view counter, int64_t value);
  static int64_t Get(std::string_view counter);
  // An invariant was broken. Kept with the frame it happened in; the same
  // text is kept once, with a count, so a fault that repeats stays readable.
  static void Violation(std::string_view what);
  // A measured figure of the run (an average, a share), kept as the last value set.
  static void SetMeasure(std::string_view name, double value);

  struct ViolationRecord {
    std::string what;
    long firstFrame = 0;
    int64_t count = 0;
  };
  static const std::map<std::string, int64_t, std::less<>>& Counters();
  static const std::vector<ViolationRecord>& Violations();
  static const std::map<std::string, double, std::less<>>& Measures();
  static void Reset();
};

}  // namespace orb
