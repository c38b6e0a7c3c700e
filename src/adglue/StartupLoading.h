#pragma once
// The work done while the health notice is up, before the game scene loads:
// the program adds tasks (synthesizing the music, warming the art cache) and
// the start-up scene steps them once per frame, showing their progress.
// When they are done the start-up scene hands over to the game scene; how
// long that takes in a window depends on the machine, so a recording keeps
// the frame of each hand-over and its replay holds the hand-over to it.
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
  // Every task done and the gate, when one is set, open.
  static bool Done();
  static size_t TaskCount();

  // A replay holds the hand-over to the recorded frame: the gate keeps
  // Done() false while it returns false. Clear() removes it.
  static void SetGate(std::function<bool()> gate);
  // The start-up scene calls this when it hands over to the game scene.
  static void HandedOver();
  // Hand-overs since the last Clear().
  static int HandOvers();
};

}  // namespace orb
