#pragma once
// The three states an AI blob steers by: patrol (wander in random
// directions), attack (head straight for the goal) and avoiding (flee from
// the goal, sliding along the walls and escaping corners).
//
// The controller owns one object of each kind and keeps the active one in
// `currentState`; it asks the active state for a change and the receiving
// state performs the transition. Entering attack or avoiding from another
// state clears the controller's boost and bomb countdowns; asking for the
// state that is already active changes nothing.
//
// Every state writes its steering direction into the controller's
// `moveVector` as (x, 0, y) and steers through the controller's Steer (Move of
// the own blob, or the pilot of the user's blob).
#include <glm/vec3.hpp>

namespace orb {

class AiController;

class IAiState {
 public:
  virtual ~IAiState() = default;
  // Once per frame for the active state.
  virtual void UpdateState() = 0;
  virtual void ToPatrolState() = 0;
  virtual void ToAttackState() = 0;
  virtual void ToAvoidingState() = 0;
};

class PatrolState final : public IAiState {
 public:
  explicit PatrolState(AiController& owner) : ai(owner) {}

  AiController& ai;
  // Random x in the first and random y in the second component, 0 in the third.
  glm::vec3 randomMovementVector{0.0f};
  // Seconds until the next change of direction.
  float timer = 0.0f;

  void UpdateState() override;
  void ToPatrolState() override {}
  void ToAttackState() override;
  void ToAvoidingState() override;

  // Steers along randomMovementVector (not normalised; only its direction counts).
  void Patrol();
  // A fresh random direction for 2 to 6 whole seconds.
  void ChangePosition();
};

class AttackState final : public IAiState {
 public:
  explicit AttackState(AiController& owner) : ai(owner) {}

  AiController& ai;

  void UpdateState() override { Attack(); }
  void ToPatrolState() override;
  void ToAttackState() override {}
  void ToAvoidingState() override;

  // Heads straight for the goal.
  void Attack();
};

class AvoidingState final : public IAiState {
 public:
  explicit AvoidingState(AiController& owner) : ai(owner) {}

  AiController& ai;
  // Seconds of hesitation left before fleeing.
  float startTime = 0.0f;
  // Seconds left of a corner escape, during which the direction is kept.
  float cornerTime = 0.0f;

  void UpdateState() override {
    CheckTimer();
    Avoiding();
  }
  void ToPatrolState() override;
  void ToAttackState() override;
  void ToAvoidingState() override {}

  // Flees from the goal: along a wall when near one, out of a corner for 3 s.
  void Avoiding();
  // Counts both countdowns down; each reaches exactly 0 one frame after it ran out.
  void CheckTimer();
};

}  // namespace orb
