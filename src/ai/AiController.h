#pragma once
// The brain of an AI blob: a component next to its PlayerController. It keeps
// one goal, `followGO` (a rival blob, a mega food item or a ghost bonus), and
// drives the patrol/attack/avoid states (AiStates.h). Three rhythms:
//
//   every 0.25 s  "GetClosestObject"  the goal and whether a boost is worth it
//   every 0.15 s  "CheckFollowGO"     the state, and arming boost/bomb countdowns
//   every frame   the state's UpdateState, then CheckTimer (called by the
//                 blob's own per-frame update): steering, firing armed boosts
//                 and bombs
//
// All distance comparisons use squared distances. The search radius around
// the own blob of cell size c is r = 7·c + 35.
//
// Sections: fields · life · rhythms · corner state · helpers.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "ai/AiStates.h"
#include "platform/core/Object.h"

namespace orb {

class Collider;
class PlayerController;

// Carries out a brain's steering, boosts and throws for a blob it does not
// drive itself: the autopilot of the user's blob hands them to the joystick
// and to the entry points of the HUD's buttons.
class IAiPilot {
 public:
  virtual ~IAiPilot() = default;
  virtual void Steer(const glm::vec3& direction) = 0;
  virtual void PressBoost() = 0;
  virtual void PressBomb() = 0;
};

class AiController : public Component {
 public:
  // `Last` only counts the levels; no AI receives it.
  enum class SkillLevel : int32_t { Beginner = 0, Normal = 1, Professional = 2, Last = 3 };

  AiController() = default;
  ~AiController() override;

  // ---------------------------------------------------------------- fields
  // (what every frame reads first: the states' steering, the countdowns)
  // The blob this brain drives (set by GameManager when it creates the AI).
  PlayerController* playerController = nullptr;
  // The active state: one of the three below (null before the first Initialize).
  IAiState* currentState = nullptr;
  PatrolState* patrolState = nullptr;
  AttackState* attackState = nullptr;
  AvoidingState* avoidingState = nullptr;
  float attackDistance = 1.2f;  // not read
  // Countdowns to a boost while attacking, a boost while fleeing, a bomb
  // while fleeing a ghost, each with its armed flag.
  float attackBoostTimer = 0.0f;
  float avoidBoostTimer = 0.0f;
  float avoidBombTimer = 0.0f;
  bool checkAttackBoostTimer = false;
  bool checkAvoidBoostTimer = false;
  bool checkAvoidBombTimer = false;
  // The goal is a rival close enough for a boost to be worth it; armed
  // countdowns pause while it is false.
  bool isCanBoost = false;
  // The patrol direction was just reversed after touching a heavier teammate.
  bool isChangePositionAI = false;
  // Last steering direction: x in the first and y in the third component.
  glm::vec3 moveVector{0.0f};
  // The current goal, or null.
  GameObject* followGO = nullptr;
  // Corner state: while true the AI neither attacks nor flees.
  bool isCorner = false;
  SkillLevel skillLevel = SkillLevel::Beginner;
  // Null for an AI blob, whose brain drives it directly.
  IAiPilot* pilot = nullptr;

 private:
  // The brain's own states (what the state pointers above are set to), kept
  // inside it so a frame's steering reads them beside the brain's fields.
  PatrolState ownPatrolState_{*this};
  AttackState ownAttackState_{*this};
  AvoidingState ownAvoidingState_{*this};

 public:
  // Results of the latest wide blob query and boost-range blob query.
  std::vector<Collider*> mPlayercolliders2D;
  std::vector<Collider*> mPlayerBoostcolliders2D;
  std::string stateName;  // not used

  // ---------------------------------------------------------------- life
  // Every spawn and respawn (from PlayerController::Initialize): restarts in
  // patrol with a fresh direction and (re)starts the two repeating checks.
  void Initialize();
  // The blob died: the repeating checks stop. Goal, state and countdowns keep
  // their values until the next Initialize.
  void OnDeath();

  // ---------------------------------------------------------------- rhythms
  // Picks the goal and decides isCanBoost (every 0.25 s).
  void GetClosestObject();
  // Picks the state and arms boost and bomb countdowns (every 0.15 s).
  void CheckFollowGO();
  // Every frame, after the state's UpdateState: counts armed countdowns down
  // and fires the boost or bomb when one runs out.
  void CheckTimer();
  // A heavier blob of the own team or tag colour was touched while
  // patrolling: turn around for 2 s.
  void ChangePositionPatrol();

  // ---------------------------------------------------------------- corner state
  // Enters the corner state for 2 s (goes to patrol).
  void ChangeCornerState();
  // Ends the corner state; runs as the timed call of that name.
  void CornerStateFalse();

  // ---------------------------------------------------------------- helpers
  // The squared distance between two points.
  static float GetDistance(glm::vec2 a, glm::vec2 b);
  // Clears the three countdowns and their flags (on entering attack or avoiding).
  void ClearTimers();
  // Search radius around the own blob: 7·c + 35 for cell size c.
  float SearchRadius() const;
  // The states steer through this: Move of the own blob, or the pilot.
  void Steer(const glm::vec3& direction);

 private:
  // A blob query: the blobs (playerList entries) whose body colliders overlap
  // the circle of radius around the own blob, in query order, the own blob
  // skipped, after the colour filter. hits receives the raw colliders. With
  // within (the raw hits of a query of a radius at least as large just made
  // around the same spot), only those are tested: the same answer, no search.
  void QueryRivals(float radius, std::vector<Collider*>& hits, std::vector<PlayerController*>& out,
                   const std::vector<Collider*>* within = nullptr) const;
  // Whether followGO is the object of one of blobs.
  bool IsFollowing(const std::vector<PlayerController*>& blobs) const;
  // The blob whose scene object is object, or null.
  static PlayerController* BlobOf(const GameObject* object);
  void GetClosestObjectAvoiding();
  void GetClosestObjectSearching();
  void ArmAvoidBoost();
  void FireBoost();
  void FireBomb();

  // Scratch lists of the queries, kept so the rhythms do not allocate.
  std::vector<Collider*> itemHits_;
  std::vector<PlayerController*> rivals_;
  std::vector<PlayerController*> boostRivals_;
};

}  // namespace orb

