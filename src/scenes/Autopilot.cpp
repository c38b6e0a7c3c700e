#include "scenes/Autopilot.h"

#include <algorithm>
#include <limits>

#include "arena/FarmManager.h"
#include "controls/VirtualJoystick.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Time.h"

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

glm::vec2 Autopilot::Steer() {
  const GameManager& gm = *GameManager::instance;
  const PlayerController& me = *gm.playerInGame;
  const glm::vec2 at = Pos(me.gameObject());
  const float myRadius = RadiusOf(me);
  const float tol = gm.eatingTolerance;

  // Blobs that could eat the user (ghosts included), and the nearest prey.
  threats_.clear();
  glm::vec2 flee(0.0f);
  glm::vec2 preyDir(0.0f);
  float preyBest = std::numeric_limits<float>::max();
  for (const PlayerController* o : gm.playerList) {
    if (o == &me || !o->gameObject().activeSelf()) continue;
    const glm::vec2 where = Pos(o->gameObject());
    const glm::vec2 gap = where - at;
    const float d = glm::length(gap);
    const float reach = RadiusOf(*o) + myRadius;
    const bool dangerous = o->currentCharacterType == PlayerController::CharacterType::Ghost ||
                           tol * static_cast<float>(o->currentMass) > static_cast<float>(me.currentMass);
    if (dangerous) {
      threats_.push_back({where, reach + safetyMargin});
      if (d > 0.001f && d < reach + threatRadius) flee -= gap / d * ((reach + threatRadius - d) / threatRadius);
    } else if (!o->isHaveShield && tol * static_cast<float>(me.currentMass) > static_cast<float>(o->currentMass) &&
               d > 0.001f && d < reach + preyRadius && d < preyBest) {
      preyBest = d;
      preyDir = gap / d;
    }
  }
  auto safe = [this](glm::vec2 p) {
    for (const Threat& t : threats_) {
      if (glm::distance(p, t.at) < t.keepOut) return false;
    }
    return true;
  };

  glm::vec2 goal(0.0f);
  if (preyBest < std::numeric_limits<float>::max() && safe(at + preyDir * preyBest)) {
    goal = preyDir;
  } else if (const FarmManager* farm = FarmManager::instance) {
    // The nearest food away from every threat; mega food counts as nearer.
    float best = std::numeric_limits<float>::max();
    auto consider = [&](const GameObject* item, float bonus) {
      if (!item->activeSelf()) return;
      const glm::vec2 p = Pos(*item);
      const float d = glm::distance(p, at) - bonus;
      if (d < best && safe(p)) {
        best = d;
        goal = p - at;
      }
    };
    for (const GameObject* mega : farm->megaFoods) consider(mega, 60.0f);
    for (const GameObject* food : farm->foods) consider(food, 0.0f);
    if (glm::length(goal) > 0.001f) goal = glm::normalize(goal);
  }
  const float danger = glm::length(flee);
  glm::vec2 v = goal;
  if (danger > 0.0f) {
    // Away from the threats, and around them towards the goal rather than
    // back and forth in front of them.
    const glm::vec2 away = flee / danger;
    glm::vec2 side(-away.y, away.x);
    if (glm::dot(side, goal) < 0.0f) side = -side;
    v = away * std::min(danger * 2.0f, 2.0f) + side * 0.8f + goal * 0.3f;
    // Slide along a wall instead of pressing into it.
    const float margin = 2.0f + myRadius;
    if ((at.x < static_cast<float>(gm.areaRangeX[0]) + margin && v.x < 0.0f) ||
        (at.x > static_cast<float>(gm.areaRangeX[1]) - margin && v.x > 0.0f)) {
      v.x = 0.0f;
      v.y += v.y >= 0.0f ? 0.5f : -0.5f;
    }
    if ((at.y < static_cast<float>(gm.areaRangeY[0]) + margin && v.y < 0.0f) ||
        (at.y > static_cast<float>(gm.areaRangeY[1]) - margin && v.y > 0.0f)) {
      v.y = 0.0f;
      v.x += v.x >= 0.0f ? 0.5f : -0.5f;
    }
  }
  return glm::length(v) > 0.001f ? glm::normalize(v) : goal;
}

void Autopilot::Update() {
  const GameManager* gm = GameManager::instance;
  if (!joystick || !gm || !gm->playerInGame) return;
  if (!gm->playerInGame->gameObject().activeSelf() || gm->currentGameState != GameManager::GameState::Game) {
    joystick->isClicked = false;
    return;
  }
  // Decide on a rhythm, like a player's reaction time: a choice is held for a
  // moment, so that two pulls of equal strength cannot freeze the blob.
  decisionTimer_ -= Time::deltaTime();
  if (decisionTimer_ <= 0.0f) {
    decisionTimer_ = decisionPeriod;
    heading_ = Steer();
  }
  joystick->InputDirection = glm::vec3(heading_.x, 0.0f, heading_.y);
  joystick->isClicked = heading_ != glm::vec2(0.0f);
}

}  // namespace orb
