#pragma once
// A player's own bomb: an inactive child of the player with a trigger
// collider tagged "Bomb". Thrown, it stays where it was dropped and its blast
// slows hostile ghosts; afterwards it returns to its owner.
#include "platform/core/Object.h"

namespace orb {

class PlayerController;

class Bomb : public Component {
 public:
  float bombSpeed = 3.0f;  // growth rate of the blast
  PlayerController* player = nullptr;  // the thrower
};

}  // namespace orb
