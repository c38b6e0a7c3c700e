/*
 * Moves a camera part of the way to its target in each late update, keeping the camera's own z.
 */
#include "controls/FollowCamera.h"

#include <glm/glm.hpp>

#include "match/GameManager.h"
#include "platform/core/Math.h"
#include "platform/core/Time.h"

namespace orb {

void FollowCamera::LateUpdate() {
  if (!target || target->IsDestroyed()) return;
  const GameManager* gm = GameManager::instance;
  if (!gm || gm->currentGameState != GameManager::GameState::Game) return;
  const glm::vec3 from = transform().Position();
  const glm::vec3 at = target->transform.Position();
  const glm::vec3 goal(at.x, at.y, from.z);
  // At a speed of 6, a 0.02 s frame closes 0.12 of the gap; unclamped, a 0.25 s frame would give
  // 1.5 and overshoot.
  const float t = Clamp(Time::deltaTime() * followSpeed, 0.0f, 1.0f);
  transform().SetPosition(from + (goal - from) * t);
}

}  // namespace orb
