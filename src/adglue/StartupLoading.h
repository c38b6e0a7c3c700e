#pragma once
// The work done while the health notice is up, before the game scene loads:
// the program adds tasks (synthesizing the music, warming the art cache) and
// the start-up scene steps them once per frame, showing their progress.
#include <functional>
#include <string>

namespace orb {

class StartupLoading {
 public:
  struct Task {
    std::string name;
    float weight = 1.0f;
    // One step of the work; returns the task's progress in [0, 1], 1 = done.
    std::function<float()> step;
  };
  static void Add(Task task);
  static void Clear();
  // Steps every unfinished task once; returns the weighted progress in [0, 1].
  static float Step();
  static float Progress();
  static bool Done();
  static size_t TaskCount();
};

}  // namespace orb
