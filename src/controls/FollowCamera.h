#pragma once
// Keeps the main camera over the user's blob while a match runs: each frame
// the camera closes frameTime x followSpeed of the gap (clamped to 1), in x
// and y only. In the menu, or without a target, it stays put.
#include "platform/core/Object.h"

namespace orb {

class FollowCamera : public Component {
 public:
  GameObject* target = nullptr;
  float followSpeed = 0.0f;

  void LateUpdate() override;
};

}  // namespace orb
