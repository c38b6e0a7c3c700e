#pragma once
// Checks, every frame, the rules a running match must never break, and
// records each broken one in the run's statistics (the headless report's
// "violations"). Also keeps the user's best mass and the best mass the
// tenth place reached (how close the arena came to closing). The report
// gives the share of the frame all checks took.
//
// Most checks look at every blob in every frame. Two kinds look at a slice
// per frame, so the check stays a small share of the frame at any size:
// - the blob checks that read another object or a field far from the rest
//   (an active blob's body collider, a ghost's crown, a dead AI blob's
//   pending rebirth, a negative score): every blob over kBlobSweepFrames
//   frames;
// - the food field's bookkeeping (every hidden item waits in inActiveFoods):
//   every item over kFoodSweepFrames frames.
// A broken state that lasts that many frames is reported within them.
#include <cstdint>
#include <vector>

#include "platform/core/Object.h"

namespace orb {

class FarmManager;

class MatchInvariants : public Component {
 public:
  static constexpr size_t kBlobSweepFrames = 16;
  static constexpr size_t kFoodSweepFrames = 60;

  void LateUpdate() override;
  // Wall-clock time all checks took so far in this process, for the report.
  static double SpentMicroseconds() { return spentUs_; }
  static void ResetSpent() { spentUs_ = 0.0; }

 private:
  void Check();
  void CheckFoods(const FarmManager& farm);
  // The HUD shows what the match holds: the user's mass, the user's row.
  void CheckHud();

  // A blob's world position. The blobs share a parent, whose world matrix
  // is taken once per frame (the checks run after everything has moved).
  glm::vec3 WorldPosition(const Transform& transform);

  static double spentUs_;
  size_t blobCursor_ = 0;
  const GameObject* parentSeen_ = nullptr;  // this frame's last parent and its world matrix
  glm::mat4 parentMatrix_{1.0f};
  std::vector<int32_t> masses_;  // the players' masses, reused

  // ---- the food field
  size_t foodCursor_ = 0;
  std::vector<uint32_t> hidden_;  // places in foods of this frame's slice's hidden items
  // The waiting list as last looked at. Between the farm's checks it only
  // grows at its end, so a frame files just the new entries; any other
  // change (a check emptied it, an entry went) files it anew.
  std::vector<GameObject*> waitingSeen_;  // the list's own type, so comparing it is one memcmp
  // By place in foods: the item itself while it waits, else null; an entry
  // names the object, so a foods list changed in place cannot fool it.
  std::vector<const GameObject*> waitingAt_;
  // The items' places in foods, by address (open addressing, linear probing).
  struct Place {
    const GameObject* item = nullptr;
    uint32_t at = 0;
  };
  std::vector<Place> places_;
  const GameObject* const* placesOf_ = nullptr;  // the foods list the places were taken from
  size_t placesCount_ = 0;
  void FilePlaces(const std::vector<GameObject*>& foods);
  void MarkWaiting(const GameObject* item, const std::vector<GameObject*>& foods);
};

}  // namespace orb
