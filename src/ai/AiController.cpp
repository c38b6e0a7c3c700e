// The AI controller's rules: goal search, decisions, countdowns, corner state.
#include <algorithm>

#include "ai/AiController.h"

#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"

// Sections: life · goal search · decisions · countdowns · corner state · helpers.

namespace orb {
namespace ai_detail {

constexpr float kGoalSearchPeriod = 0.25f;
constexpr float kDecisionPeriod = 0.15f;
constexpr float kCornerStateTime = 2.0f;
constexpr float kTurnAroundTime = 2.0f;
// A fleeing AI keeps its threat while it stays within this many search radii.
constexpr float kThreatRangeFactor = 1.3f;

using Skill = AiController::SkillLevel;
using Mode = GameManager::GameMode;
using Shape = PlayerController::CharacterType;

// Boost ranges as a share of the search radius, by skill.
float SearchBoostShare(Skill skill) {
  switch (skill) {
    case Skill::Professional: return 0.77f;
    case Skill::Normal: return 0.87f;
    default: return 0.97f;
  }
}

float FleeBoostShare(Skill skill) {
  switch (skill) {
    case Skill::Professional: return 0.92f;
    case Skill::Normal: return 0.88f;
    default: return 0.85f;
  }
}

// Countdown lengths in whole seconds, drawn from [lo, hi).
struct SecondsRange {
  int32_t lo, hi;
};

SecondsRange AttackBoostSeconds(Skill skill) {
  switch (skill) {
    case Skill::Professional: return {1, 3};
    case Skill::Normal: return {2, 6};
    default: return {3, 7};
  }
}

SecondsRange AvoidBoostSeconds(Skill skill) {
  switch (skill) {
    case Skill::Professional: return {1, 4};
    case Skill::Normal: return {2, 5};
    default: return {3, 6};
  }
}

SecondsRange AvoidBombSeconds(Skill skill) {
  switch (skill) {
    case Skill::Professional: return {1, 4};
    case Skill::Normal: return {2, 6};
    default: return {3, 7};
  }
}

float Draw(SecondsRange range) { return static_cast<float>(Random::Range(range.lo, range.hi)); }

glm::vec2 Position2D(const GameObject& object) { return glm::vec2(object.transform.Position()); }

// Runs one armed countdown for dt; true (and disarmed) once it has run out.
bool RunCountdown(bool& armed, float& timer, float dt) {
  if (!armed) return false;
  if (timer > 0.0f) {
    timer -= dt;
    return false;
  }
  timer = 0.0f;
  armed = false;
  return true;
}

// The nearest of the hits' objects to from; the earlier hit wins a tie.
GameObject* NearestObject(const std::vector<Collider*>& hits, glm::vec2 from) {
  GameObject* best = nullptr;
  float bestDistance = 0.0f;
  for (Collider* hit : hits) {
    GameObject& object = hit->gameObject();
    const float d = AiController::GetDistance(from, Position2D(object));
    if (!best || d < bestDistance) {
      best = &object;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace ai_detail

AiController::~AiController() = default;

// ---------------------------------------------------------------- life

void AiController::Initialize() {
  using namespace ai_detail;
  if (!patrolState || !attackState || !avoidingState) {
    patrolState = &ownPatrolState_;
    attackState = &ownAttackState_;
    avoidingState = &ownAvoidingState_;
  }
  patrolState->ChangePosition();
  currentState = patrolState;
  // A blob can be re-initialised while alive (a change of game mode); the
  // checks restart from here instead of running twice.
  CancelInvoke("GetClosestObject");
  CancelInvoke("CheckFollowGO");
  InvokeRepeating("GetClosestObject", kGoalSearchPeriod, kGoalSearchPeriod, [this] { GetClosestObject(); });
  InvokeRepeating("CheckFollowGO", kDecisionPeriod, kDecisionPeriod, [this] { CheckFollowGO(); });
}

void AiController::OnDeath() {
  CancelInvoke("GetClosestObject");
  CancelInvoke("CheckFollowGO");
}

// ---------------------------------------------------------------- goal search

void AiController::GetClosestObject() {
  if (!playerController || !currentState || !GameManager::instance) return;
  if (currentState == avoidingState) {
    GetClosestObjectAvoiding();
  } else {
    GetClosestObjectSearching();
  }
}

// Fleeing: keep the threat while it stays within 1.3·r, whoever else comes nearer.
void AiController::GetClosestObjectAvoiding() {
  using namespace ai_detail;
  const float r = SearchRadius();
  QueryRivals(kThreatRangeFactor * r, mPlayercolliders2D, rivals_);
  if (rivals_.empty() || !IsFollowing(rivals_)) {
    followGO = nullptr;
    currentState->ToPatrolState();
  }
  if (!followGO) return;
  // Within 1.3·r: the boost range (under r) is tested among those hits.
  QueryRivals(r * FleeBoostShare(skillLevel), mPlayerBoostcolliders2D, boostRivals_, &mPlayercolliders2D);
  isCanBoost = IsFollowing(boostRivals_);
}

void AiController::GetClosestObjectSearching() {
  using namespace ai_detail;
  const GameManager& gm = *GameManager::instance;
  PlayerController& own = *playerController;
  const glm::vec2 at = Position2D(own.gameObject());
  const float r = SearchRadius();

  Physics2D::OverlapCircleAll(at, r, gm.megaFoodLayerMask, itemHits_);
  GameObject* foodGoal = NearestObject(itemHits_, at);

  QueryRivals(r, mPlayercolliders2D, rivals_);
  // Two blobs that have both reached their maximum size ignore each other.
  if (own.GetCellSize() == own.GetMaxCellSize()) {
    std::erase_if(rivals_, [](const PlayerController* p) { return p->GetCellSize() == p->GetMaxCellSize(); });
  }
  // Heaviest first; equal masses keep the query's order. An insertion sort:
  // stable, in place (no buffer as std::stable_sort takes), and the list is short.
  for (size_t i = 1; i < rivals_.size(); ++i) {
    PlayerController* p = rivals_[i];
    size_t j = i;
    for (; j > 0 && rivals_[j - 1]->currentMass < p->currentMass; --j) rivals_[j] = rivals_[j - 1];
    rivals_[j] = p;
  }

  // The heaviest rival; a circle keeps an eye on the nearest ghost instead.
  PlayerController* rivalGoal = rivals_.empty() ? nullptr : rivals_.front();
  if (own.currentCharacterType == Shape::Circle) {
    PlayerController* nearestGhost = nullptr;
    float nearest = 0.0f;
    for (PlayerController* p : rivals_) {
      if (p->currentCharacterType != Shape::Ghost) continue;
      const float d = GetDistance(at, Position2D(p->gameObject()));
      if (!nearestGhost || d < nearest) {
        nearestGhost = p;
        nearest = d;
      }
    }
    if (nearestGhost) rivalGoal = nearestGhost;
  }

  GameObject* bonusGoal = nullptr;
  if (skillLevel == Skill::Professional) {
    Physics2D::OverlapCircleAll(at, r, gm.ghostBonusLayerMask, itemHits_);
    bonusGoal = NearestObject(itemHits_, at);
  }

  if (foodGoal && !rivalGoal) {
    if (own.currentCharacterType == Shape::Ghost) {
      // Ghosts do not eat.
      followGO = nullptr;
      currentState->ToPatrolState();
    } else {
      followGO = foodGoal;
    }
  } else if (rivalGoal && !foodGoal) {
    followGO = &rivalGoal->gameObject();
  } else if (!rivalGoal && !foodGoal) {
    followGO = nullptr;
    currentState->ToPatrolState();
  } else if (own.currentCharacterType == Shape::Ghost) {
    followGO = &rivalGoal->gameObject();
  } else {
    // A circle takes the food when it is nearer than the rival's distance / √2.
    const float toFood = GetDistance(at, Position2D(*foodGoal));
    const float toRival = GetDistance(at, Position2D(rivalGoal->gameObject()));
    followGO = 2.0f * toFood < toRival ? foodGoal : &rivalGoal->gameObject();
  }

  if (bonusGoal && (!followGO || followGO == foodGoal)) followGO = bonusGoal;

  if (!followGO) return;
  // Only a rival goal can be in boost range; food and bonuses clear the flag.
  // The boost range is under r: tested among the rival query's hits.
  QueryRivals(r * SearchBoostShare(skillLevel), mPlayerBoostcolliders2D, boostRivals_, &mPlayercolliders2D);
  isCanBoost = IsFollowing(boostRivals_);
}

// ---------------------------------------------------------------- decisions

void AiController::CheckFollowGO() {
  using namespace ai_detail;
  if (!followGO || !playerController || !currentState || !GameManager::instance) return;
  if (!followGO->activeInHierarchy()) {
    // Eaten, hidden or dead.
    followGO = nullptr;
    currentState->ToPatrolState();
    return;
  }
  PlayerController& own = *playerController;
  const float k = GameManager::instance->eatingTolerance;
  const float m = static_cast<float>(own.currentMass);

  if (followGO->tag == "Player") {
    if (const PlayerController* target = BlobOf(followGO)) {
      const float t = static_cast<float>(target->currentMass);
      const bool ownGhost = own.currentCharacterType == Shape::Ghost;
      if (target->currentCharacterType == Shape::Ghost) {
        if (ownGhost || isCorner) {
          currentState->ToPatrolState();
        } else {
          currentState->ToAvoidingState();
          if (own.bombCount < 1) {
            ArmAvoidBoost();
          } else if (avoidBombTimer == 0.0f && isCanBoost) {
            avoidBombTimer = Draw(AvoidBombSeconds(skillLevel));
            checkAvoidBombTimer = true;
          }
        }
      } else if (ownGhost) {
        // A ghost hunts circles while its time lasts; near the end it depends on skill.
        bool attack = true;
        if (own.ghostTimer <= own.minGhostTime) {
          switch (skillLevel) {
            case Skill::Beginner: attack = true; break;
            case Skill::Normal: attack = false; break;
            default: attack = !(m < t); break;
          }
        }
        if (attack) {
          currentState->ToAttackState();
        } else {
          currentState->ToAvoidingState();
        }
      } else if (k * t > m) {
        // The target can eat the AI.
        if (!isCorner) {
          currentState->ToAvoidingState();
          ArmAvoidBoost();
        } else {
          currentState->ToPatrolState();
        }
      } else if (t >= k * m) {
        // Neither can eat the other.
        currentState->ToPatrolState();
      } else if (isCorner || t < 0.3f * k * m) {
        // Cornered, or the target is too small to be worth the chase.
        currentState->ToPatrolState();
      } else {
        currentState->ToAttackState();
        if (attackBoostTimer == 0.0f && isCanBoost && t > 0.44f * k * m) {
          attackBoostTimer = Draw(AttackBoostSeconds(skillLevel));
          checkAttackBoostTimer = true;
        }
      }
    }
  }
  if (followGO->tag == "MegaFood") currentState->ToAttackState();
  if (followGO->tag == "GhostBonus") currentState->ToAttackState();
}

void AiController::ArmAvoidBoost() {
  using namespace ai_detail;
  if (avoidBoostTimer == 0.0f && isCanBoost) {
    avoidBoostTimer = Draw(AvoidBoostSeconds(skillLevel));
    checkAvoidBoostTimer = true;
  }
}

// ---------------------------------------------------------------- countdowns

void AiController::CheckTimer() {
  // Countdowns pause while patrolling or while the goal is out of boost range.
  if (!playerController || currentState == patrolState || !isCanBoost) return;
  const float dt = Time::deltaTime();
  if (ai_detail::RunCountdown(checkAttackBoostTimer, attackBoostTimer, dt)) FireBoost();
  if (ai_detail::RunCountdown(checkAvoidBoostTimer, avoidBoostTimer, dt)) FireBoost();
  // The stock may have run out since the countdown was armed.
  if (ai_detail::RunCountdown(checkAvoidBombTimer, avoidBombTimer, dt) && playerController->bombCount > 0) FireBomb();
}

void AiController::FireBoost() {
  if (pilot) {
    pilot->PressBoost();
  } else {
    playerController->Boost();
  }
}

void AiController::FireBomb() {
  if (pilot) {
    pilot->PressBomb();
  } else {
    playerController->ThrowBomb();
  }
}

void AiController::ChangePositionPatrol() {
  using namespace ai_detail;
  if (!patrolState || currentState != patrolState || isCorner || isChangePositionAI) return;
  patrolState->randomMovementVector = -patrolState->randomMovementVector;
  patrolState->timer = kTurnAroundTime;
  isChangePositionAI = true;
}

// ---------------------------------------------------------------- corner state

void AiController::ChangeCornerState() {
  using namespace ai_detail;
  isCorner = true;
  if (currentState) currentState->ToPatrolState();
  // A second call restarts the 2 s instead of ending the state early.
  CancelInvoke("CornerStateFalse");
  Invoke("CornerStateFalse", kCornerStateTime, [this] { CornerStateFalse(); });
}

void AiController::CornerStateFalse() { isCorner = false; }

// ---------------------------------------------------------------- helpers

float AiController::GetDistance(glm::vec2 a, glm::vec2 b) {
  const glm::vec2 d = a - b;
  return d.x * d.x + d.y * d.y;
}

void AiController::ClearTimers() {
  checkAttackBoostTimer = false;
  checkAvoidBoostTimer = false;
  checkAvoidBombTimer = false;
  attackBoostTimer = 0.0f;
  avoidBoostTimer = 0.0f;
  avoidBombTimer = 0.0f;
}

void AiController::Steer(const glm::vec3& direction) {
  if (pilot) {
    pilot->Steer(direction);
  } else if (playerController) {
    playerController->Move(direction);
  }
}

float AiController::SearchRadius() const {
  const float c = playerController ? playerController->GetCellSize() : 0.0f;
  return 5.0f * c + (2.0f * c + 35.0f);
}

PlayerController* AiController::BlobOf(const GameObject* object) {
  return GameManager::instance ? GameManager::instance->BlobOfObject(object) : nullptr;
}

void AiController::QueryRivals(float radius, std::vector<Collider*>& hits, std::vector<PlayerController*>& out,
                               const std::vector<Collider*>* within) const {
  using namespace ai_detail;
  out.clear();
  const GameManager& gm = *GameManager::instance;
  const PlayerController& own = *playerController;
  const GameObject* self = &own.gameObject();
  if (within) {
    Physics2D::OverlapCircleAmong(Position2D(*self), radius, *within, hits);
  } else {
    Physics2D::OverlapCircleAll(Position2D(*self), radius, gm.playerLayerMask, hits);
  }
  for (Collider* hit : hits) {
    const GameObject* parent = hit->gameObject().Parent();
    if (!parent || parent == self) continue;
    PlayerController* blob = BlobOf(parent);
    if (!blob || !gm.AreFoes(own, *blob)) continue;
    out.push_back(blob);
  }
}

bool AiController::IsFollowing(const std::vector<PlayerController*>& blobs) const {
  if (!followGO) return false;
  return std::any_of(blobs.begin(), blobs.end(),
                     [this](const PlayerController* p) { return &p->gameObject() == followGO; });
}

}  // namespace orb
