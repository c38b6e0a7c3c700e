#pragma once
// A food item whose collider stays off for 0.9 s after the item appears. On
// enabling, an item found outside the arena bounds is pulled 2 units inside.
#include <cstdint>

#include "platform/core/Object.h"

namespace orb {

class Collider;
class Rigidbody2D;

class XpFood : public Component {
 public:
  static constexpr float kColliderDelay = 0.9f;

  Rigidbody2D* rb = nullptr;
  int32_t xpValue = 0;
  Collider* thisCollider = nullptr;

  void OnEnable() override;
  void OnDisable() override;
  void EnableCollider();
};

}  // namespace orb
