#pragma once
// The brain of an AI blob. The match core creates it, starts it at every
// life, stops it at every death and ticks it every frame; the targeting and
// the patrol/attack/avoid states fill these members in (they are empty until
// then, so AI blobs drift without steering).
#include <glm/vec3.hpp>

#include "platform/core/Object.h"

namespace orb {

class PlayerController;

// One state of the AI state machine.
class IAiState {
 public:
  virtual ~IAiState() = default;
  virtual void UpdateState() {}
};

class PatrolState : public IAiState {
 public:
  glm::vec3 randomMovementVector{0.0f};
};

class AiController : public Component {
 public:
  enum class SkillLevel : int32_t { Beginner = 0, Normal = 1, Professional = 2 };

  PlayerController* playerController = nullptr;
  SkillLevel skillLevel = SkillLevel::Beginner;
  IAiState* currentState = nullptr;
  PatrolState* patrolState = nullptr;
  bool isChangePositionAI = false;
  glm::vec3 moveVector{0.0f};

  // A new life begins: the repeating checks start.
  void Initialize() {}
  // The blob died: the repeating checks stop.
  void OnDeath() {}
  // Per-frame timers (boost and bomb decisions).
  void CheckTimer() {}
  // A bigger teammate was touched: turn away.
  void ChangePositionPatrol() {}
};

}  // namespace orb
