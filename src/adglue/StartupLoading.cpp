/*
 * Keeps the start-up tasks, the optional gate and the hand-over count in storage shared by the
 * whole program. Step advances the tasks, and Done consults the gate only once all of them have
 * finished.
 */
#include "adglue/StartupLoading.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace orb {
namespace {

struct Entry {
  StartupLoading::Task task;
  float progress = 0.0f;
};

std::vector<Entry>& Tasks() {
  static std::vector<Entry> tasks;
  return tasks;
}

std::function<bool()>& Gate() {
  static std::function<bool()> gate;
  return gate;
}

int gHandOvers = 0;

}  // namespace

void StartupLoading::Add(Task task) { Tasks().push_back({std::move(task), 0.0f}); }

void StartupLoading::Clear() {
  Tasks().clear();
  Gate() = nullptr;
  gHandOvers = 0;
}

float StartupLoading::Step() {
  for (Entry& e : Tasks()) {
    if (e.progress >= 1.0f) continue;
    // A task without a step function counts as finished on its first turn.
    e.progress = e.task.step ? std::clamp(e.task.step(), 0.0f, 1.0f) : 1.0f;
  }
  return Progress();
}

float StartupLoading::Progress() {
  float total = 0.0f;
  float done = 0.0f;
  for (const Entry& e : Tasks()) {
    const float w = std::max(e.task.weight, 0.0f);
    total += w;
    done += w * e.progress;
  }
  // Weights 3 and 1 at progress 0.5 and 1 give 2.5 / 4 = 0.625. Without any positive weight the
  // result is 1, though Done still waits for unfinished tasks.
  return total > 0.0f ? done / total : 1.0f;
}

bool StartupLoading::Done() {
  return std::all_of(Tasks().begin(), Tasks().end(), [](const Entry& e) { return e.progress >= 1.0f; }) &&
         (!Gate() || Gate()());
}

size_t StartupLoading::TaskCount() { return Tasks().size(); }

void StartupLoading::SetGate(std::function<bool()> gate) { Gate() = std::move(gate); }

void StartupLoading::HandedOver() { ++gHandOvers; }

int StartupLoading::HandOvers() { return gHandOvers; }

}  // namespace orb
