#include "scenes/Autopilot.h"

#include <limits>

#include "arena/FarmManager.h"
#include "controls/VirtualJoystick.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"

namespace orb {
namespace {

glm::vec2 Pos(const GameObject& o) {
  const glm::vec3 p = o.transform.Position();
  return {p.x, p.y};
}

// World radius of a blob as drawn (the body node's scale times its collider).
float RadiusOf(const PlayerController& p) {
  const float r = p.circleCollider ? p.circleCollider->radius() : 1.0f;
  return r * p.characterTransform->transform.localScale.x;
}

}  // namespace

glm::vec2 Autopilot::Steer() const {
  const GameManager& gm = *GameManager::instance;
  const PlayerController& me = *gm.playerInGame;
  const glm::vec2 at = Pos(me.gameObject());
  const float myRadius = RadiusOf(me);
  const float tol = gm.eatingTolerance;

  glm::vec2 flee(0.0f);
  glm::vec2 preyDir(0.0f);
  float preyBest = std::numeric_limits<float>::max();
  for (const PlayerController* o : gm.playerList) {
    if (o == &me || !o->gameObject().activeSelf()) continue;
    const glm::vec2 gap = Pos(o->gameObject()) - at;
    const float d = glm::length(gap);
    if (d < 0.001f) continue;
    const float reach = RadiusOf(*o) + myRadius;
    const bool dangerous = o->currentCharacterType == PlayerController::CharacterType::Ghost ||
                           tol * static_cast<float>(o->currentMass) > static_cast<float>(me.currentMass);
    if (dangerous && d < reach + threatRadius) {
      flee -= gap / d * ((reach + threatRadius - d) / threatRadius);
    } else if (!dangerous && !o->isHaveShield && tol * static_cast<float>(me.currentMass) > static_cast<float>(o->currentMass) &&
               d < reach + preyRadius && d < preyBest) {
      preyBest = d;
      preyDir = gap / d;
    }
  }

  // Keep off the walls: a push inwards within 10 units of a bound.
  glm::vec2 wall(0.0f);
  const float margin = 10.0f + myRadius;
  if (at.x < static_cast<float>(gm.areaRangeX[0]) + margin) wall.x += 1.0f;
  if (at.x > static_cast<float>(gm.areaRangeX[1]) - margin) wall.x -= 1.0f;
  if (at.y < static_cast<float>(gm.areaRangeY[0]) + margin) wall.y += 1.0f;
  if (at.y > static_cast<float>(gm.areaRangeY[1]) - margin) wall.y -= 1.0f;

  glm::vec2 goal(0.0f);
  if (preyBest < std::numeric_limits<float>::max()) {
    goal = preyDir;
  } else if (const FarmManager* farm = FarmManager::instance) {
    float best = std::numeric_limits<float>::max();
    auto consider = [&](const GameObject* item, float bonus) {
      if (!item->activeSelf()) return;
      const float d = glm::distance(Pos(*item), at) - bonus;
      if (d < best) {
        best = d;
        goal = Pos(*item) - at;
      }
    };
    for (const GameObject* mega : farm->megaFoods) consider(mega, 60.0f);
    for (const GameObject* food : farm->foods) consider(food, 0.0f);
    if (glm::length(goal) > 0.001f) goal = glm::normalize(goal);
  }
  const glm::vec2 v = goal + 2.5f * flee + 2.0f * wall;
  return glm::length(v) > 0.001f ? glm::normalize(v) : glm::vec2(0.0f);
}

void Autopilot::Update() {
  const GameManager* gm = GameManager::instance;
  if (!joystick || !gm || !gm->playerInGame) return;
  if (!gm->playerInGame->gameObject().activeSelf() || gm->currentGameState != GameManager::GameState::Game) {
    joystick->isClicked = false;
    return;
  }
  const glm::vec2 v = Steer();
  joystick->InputDirection = glm::vec3(v.x, 0.0f, v.y);
  joystick->isClicked = v != glm::vec2(0.0f);
}

}  // namespace orb
