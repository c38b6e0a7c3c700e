#pragma once
// Checks, every frame, the rules a running match must never break, and
// records each broken one in the run's statistics (the headless report's
// "violations"). Also keeps the user's best mass and the best mass the
// tenth place reached (how close the arena came to closing). The food field's
// bookkeeping is checked a slice per frame, so the check stays cheap at any
// size; the report gives the share of the frame all checks took.
#include <cstdint>
#include <vector>

#include "platform/core/Object.h"

namespace orb {

class FarmManager;

class MatchInvariants : public Component {
 public:
  // The food field is checked a slice per frame, all of it over this many frames.
  static constexpr size_t kFoodSweepFrames = 60;

  void LateUpdate() override;
  // Wall-clock time all checks took so far in this process, for the report.
  static double SpentMicroseconds() { return spentUs_; }
  static void ResetSpent() { spentUs_ = 0.0; }

 private:
  void Check();
  void CheckFoods(const FarmManager& farm);

  static double spentUs_;
  size_t foodCursor_ = 0;
  std::vector<const GameObject*> hidden_;  // hidden items of this frame's slice
  // The waiting list as last looked at, in its order and sorted: between the
  // farm's checks it only grows at its end, so a frame sorts in just the new
  // entries; any other change (a check emptied it, an entry went) rebuilds both.
  std::vector<const GameObject*> waitingSeen_;
  std::vector<const GameObject*> waitingSorted_;
  std::vector<const GameObject*> waitingTail_;  // the latest entries, sorted
  static constexpr size_t kWaitingTail = 256;
  std::vector<const GameObject*> mergeScratch_;
  // The HUD shows what the match holds: the user's mass, the user's row.
  void CheckHud();
  std::vector<int32_t> masses_;            // the players' masses, reused
};

}  // namespace orb
