/*
 * Keeps named counters, named measures and a list of broken invariants in function-local statics,
 * built on first use and shared by the process. Writers create a missing name, while Get leaves
 * the map as it is. The accessors return references to the live containers, so later writes and
 * Reset show through them.
 */
#include "platform/core/Stats.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace orb {
namespace {

std::map<std::string, int64_t, std::less<>>& CounterMap() {
  static std::map<std::string, int64_t, std::less<>> counters;
  return counters;
}

std::vector<RunStats::ViolationRecord>& ViolationList() {
  static std::vector<RunStats::ViolationRecord> violations;
  return violations;
}

std::map<std::string, double, std::less<>>& MeasureMap() {
  static std::map<std::string, double, std::less<>> measures;
  return measures;
}

// Searches by string_view without building a string; only a new name is copied, and it starts at
// 0.
int64_t& Slot(std::string_view counter) {
  auto& map = CounterMap();
  auto it = map.find(counter);
  if (it == map.end()) it = map.emplace(std::string(counter), 0).first;
  return it->second;
}

}  // namespace

void RunStats::Add(std::string_view counter, int64_t amount) { Slot(counter) += amount; }
// A new counter starts at 0, so a first value of -5 leaves it at 0.
void RunStats::Max(std::string_view counter, int64_t value) {
  int64_t& slot = Slot(counter);
  slot = std::max(slot, value);
}
void RunStats::Set(std::string_view counter, int64_t value) { Slot(counter) = value; }

int64_t RunStats::Get(std::string_view counter) {
  const auto& map = CounterMap();
  const auto it = map.find(counter);
  return it == map.end() ? 0 : it->second;
}

void RunStats::Violation(std::string_view what) {
  auto& list = ViolationList();
  // A repeat only raises the count, so until a Reset the log gets one line per text and the record
  // keeps the frame of its first occurrence.
  for (auto& record : list) {
    if (record.what == what) {
      ++record.count;
      return;
    }
  }
  Log::Error("invariant broken: {}", what);
  list.push_back({std::string(what), Time::frameCount(), 1});
}

void RunStats::SetMeasure(std::string_view name, double value) {
  auto& map = MeasureMap();
  auto it = map.find(name);
  if (it == map.end()) it = map.emplace(std::string(name), 0.0).first;
  it->second = value;
}

const std::map<std::string, int64_t, std::less<>>& RunStats::Counters() { return CounterMap(); }
const std::map<std::string, double, std::less<>>& RunStats::Measures() { return MeasureMap(); }
const std::vector<RunStats::ViolationRecord>& RunStats::Violations() { return ViolationList(); }

void RunStats::Reset() {
  CounterMap().clear();
  MeasureMap().clear();
  ViolationList().clear();
}

}  // namespace orb
