// The AI states' rules: transitions, patrol, attack, avoiding.
#include <cmath>
#include <glm/geometric.hpp>

#include "ai/AiController.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"

// Sections: transitions · patrol · attack · avoiding.

namespace orb {
namespace ai_state_detail {

constexpr float kMaxHesitation = 0.2f;
constexpr float kCornerEscapeTime = 3.0f;
// Wall margin in cell sizes, and the extra band beyond it that counts as near.
constexpr float kWallMarginCells = 4.65f;
constexpr int32_t kNearWallBand = 6;

// Unit vector of v; the zero vector stays zero.
glm::vec3 Normalized(const glm::vec3& v) {
  const float length = glm::length(v);
  return length > 0.0f ? v / length : glm::vec3(0.0f);
}

void EnterAttack(AiController& ai) {
  ai.currentState = ai.attackState;
  ai.ClearTimers();
}

void EnterAvoiding(AiController& ai) {
  ai.currentState = ai.avoidingState;
  ai.avoidingState->startTime = Random::Range(0.0f, kMaxHesitation);
  ai.ClearTimers();
}

void EnterPatrol(AiController& ai) {
  ai.patrolState->ChangePosition();
  ai.currentState = ai.patrolState;
}

}  // namespace ai_state_detail

// ---------------------------------------------------------------- transitions

void PatrolState::ToAttackState() { ai_state_detail::EnterAttack(ai); }
void PatrolState::ToAvoidingState() { ai_state_detail::EnterAvoiding(ai); }
void AttackState::ToPatrolState() { ai_state_detail::EnterPatrol(ai); }
void AttackState::ToAvoidingState() { ai_state_detail::EnterAvoiding(ai); }
void AvoidingState::ToPatrolState() { ai_state_detail::EnterPatrol(ai); }
void AvoidingState::ToAttackState() { ai_state_detail::EnterAttack(ai); }

// ---------------------------------------------------------------- patrol

void PatrolState::UpdateState() {
  Patrol();
  if (timer > 0.0f) {
    timer -= Time::deltaTime();
  } else {
    ChangePosition();
  }
}

void PatrolState::Patrol() {
  ai.moveVector = glm::vec3(randomMovementVector.x, 0.0f, randomMovementVector.y);
  ai.Steer(ai.moveVector);
}

void PatrolState::ChangePosition() {
  const float a = Random::Range(-1.0f, 1.0f);
  const float b = Random::Range(-1.0f, 1.0f);
  randomMovementVector = glm::vec3(a, b, 0.0f);
  timer = static_cast<float>(Random::Range(2, 7));
  if (ai.isChangePositionAI) ai.isChangePositionAI = false;
}

// ---------------------------------------------------------------- attack

void AttackState::Attack() {
  using namespace ai_state_detail;
  if (!ai.followGO || !ai.playerController) return;
  const glm::vec3 d = ai.followGO->transform.Position() - ai.playerController->transform().Position();
  const glm::vec3 n = Normalized(d);
  ai.moveVector = glm::vec3(n.x, 0.0f, n.y);
  ai.Steer(ai.moveVector);
}

// ---------------------------------------------------------------- avoiding

void AvoidingState::CheckTimer() {
  const float dt = Time::deltaTime();
  startTime = startTime > 0.0f ? startTime - dt : 0.0f;
  cornerTime = cornerTime > 0.0f ? cornerTime - dt : 0.0f;
}

void AvoidingState::Avoiding() {
  using namespace ai_state_detail;
  PlayerController* own = ai.playerController;
  if (!own) return;
  if (startTime != 0.0f && cornerTime == 0.0f) return;  // hesitating before the flight

  if (startTime == 0.0f && cornerTime == 0.0f) {
    const GameManager* gm = GameManager::instance;
    if (!ai.followGO || !gm) return;
    const int32_t m = TruncToInt(own->GetCellSize() * kWallMarginCells);
    const int32_t xlo = gm->areaRangeX[0] + m, xhi = gm->areaRangeX[1] - m;
    const int32_t ylo = gm->areaRangeY[0] + m, yhi = gm->areaRangeY[1] - m;
    const glm::vec3 position = own->transform().Position();
    const glm::vec2 p(position);
    glm::vec3 d = ai.followGO->transform.Position() - position;  // towards the threat

    const auto f = [](int32_t v) { return static_cast<float>(v); };
    const bool nearHorizontalWall = p.y < f(ylo + kNearWallBand) || p.y > f(yhi - kNearWallBand);
    const bool nearVerticalWall = p.x < f(xlo + kNearWallBand) || p.x > f(xhi - kNearWallBand);
    if (nearHorizontalWall && nearVerticalWall) {
      // A corner: slide along a wall towards the middle line for 3 s, along
      // x when the last direction had a vertical part, else along y.
      if (ai.moveVector.z != 0.0f) {
        d = glm::vec3(p.x > 0.0f ? std::abs(d.y) : -std::abs(d.y), 0.0f, d.z);
      } else {
        d = glm::vec3(0.0f, p.y > 0.0f ? std::abs(d.x) : -std::abs(d.x), d.z);
      }
      cornerTime = kCornerEscapeTime;
    } else if (nearHorizontalWall) {
      d.y = 0.0f;
    } else if (nearVerticalWall) {
      d.x = 0.0f;
    }
    const glm::vec3 n = Normalized(d);
    ai.moveVector = glm::vec3(n.x, 0.0f, n.y);
  }
  // Away from the threat (a zero direction does not steer).
  ai.Steer(-ai.moveVector);
}

}  // namespace orb
