#pragma once
// A player's own bomb: an inactive child of the player with a trigger
// collider tagged "Bomb". Thrown (PlayerController::ThrowBomb), it is left
// under the match's bombs parent where the blob was; becoming active starts
// its blast, which grows for one second of game time and slows hostile
// ghosts. Then it shrinks to nothing and returns, inactive, to its owner's
// centre, also when the owner has died meanwhile.
#include "platform/core/Object.h"

namespace orb {

class PlayerController;

class Bomb : public Component {
 public:
  float bombSpeed = 3.0f;  // growth rate of the blast; the blast lasts 1 s whatever it is
  PlayerController* player = nullptr;  // the thrower

  void OnEnable() override;

 private:
  Routine BombAnimation();
};

}  // namespace orb
