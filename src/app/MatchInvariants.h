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

  // A blob's world position, as Transform::Position gives it. The blobs
  // share a parent, whose world matrix is taken once per frame (the checks
  // run after everything has moved).
  glm::vec3 WorldPosition(const Transform& transform) {
    const GameObject* parent = transform.Owner().Parent();
    if (!parent) return transform.localPosition();
    if (parent != parentSeen_) SeeParent(parent);
    if (parentIsIdentity_) return transform.localPosition() + glm::vec3(0.0f);
    return glm::vec3(parentMatrix_ * glm::vec4(transform.localPosition(), 1.0f));
  }
  void SeeParent(const GameObject* parent);

  static double spentUs_;
  size_t blobCursor_ = 0;
  const GameObject* parentSeen_ = nullptr;  // this frame's last parent and its world matrix
  glm::mat4 parentMatrix_{1.0f};
  bool parentIsIdentity_ = true;
  std::vector<int32_t> masses_;  // the players' masses, reused

  // ---- the food field
  size_t foodCursor_ = 0;
  std::vector<uint32_t> hidden_;  // places in foods of this frame's slice's hidden items
  // By place in foods: one more than where the item was last seen in the
  // waiting list, or 0. A note is trusted only while that entry still names
  // the item.
  std::vector<uint32_t> waitingAt_;
  size_t filed_ = 0;  // the waiting list's entries noted so far
  // The items' places in foods, by address (open addressing, linear probing).
  struct Place {
    const GameObject* item = nullptr;
    uint32_t at = 0;
  };
  std::vector<Place> places_;
  const GameObject* const* placesOf_ = nullptr;  // the foods list the places were taken from
  size_t placesCount_ = 0;
  void FilePlaces(const std::vector<GameObject*>& foods);
  void NoteWaiting(const GameObject* item, size_t entry, const std::vector<GameObject*>& foods);
};

}  // namespace orb
