#include "app/MatchInvariants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

#include "arena/FarmManager.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Stats.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace orb {

void MatchInvariants::LateUpdate() {
  const GameManager* gm = GameManager::instance;
  if (!gm || gm->playerList.empty()) return;
  constexpr float kSlack = 0.5f;  // a body may press a little into a wall
  using Shape = PlayerController::CharacterType;
  int leaders = 0;
  std::array<int64_t, 4> tagColours{};
  for (const PlayerController* p : gm->playerList) {
    if (p->currentMass < 0) RunStats::Violation("a blob has a negative mass");
    if (p->maxScore < 0) RunStats::Violation("a blob has a negative score");
    if (p->isFirst) ++leaders;
    if (p->currentCharacterType == Shape::Ghost && !(p->ghostTimer <= p->ghostTime)) {
      RunStats::Violation("a ghost has more time left than the ghost time");
    }
    if (p->gameObject().activeSelf() && p->crownRenderer && p->crownRenderer->enabled() &&
        p->currentCharacterType == Shape::Ghost) {
      RunStats::Violation("a ghost wears the crown");
    }
    // Alive in its colour, or dead and coming back in the catcher's.
    const auto tag = p->gameObject().activeSelf() ? p->currentTagModeColor : p->temporaryTagModeColor;
    ++tagColours[static_cast<size_t>(tag)];
    const bool active = p->gameObject().activeSelf();
    if (active) {
      const glm::vec3 at = p->transform().Position();
      if (!std::isfinite(at.x) || !std::isfinite(at.y) || at.x < gm->areaRangeX[0] - kSlack ||
          at.x > gm->areaRangeX[1] + kSlack || at.y < gm->areaRangeY[0] - kSlack || at.y > gm->areaRangeY[1] + kSlack) {
        RunStats::Violation("an active blob is outside the arena walls");
      }
      if (p->isDeath) RunStats::Violation("an active blob is marked dead");
      if (!p->thisCollider || !p->thisCollider->enabled()) RunStats::Violation("an active blob has no body collider");
    } else if (p->playerType == PlayerController::PlayerType::AI && gm->lastGameMode != GameManager::GameMode::Last &&
               !gm->isClosingArena && !p->IsInvoking("AiSpawnAgain")) {
      RunStats::Violation("a dead AI blob has no rebirth pending");
    }
  }
  if (leaders > 1) RunStats::Violation("more than one blob is marked as the leader");
  if (gm->currentGameMode == GameManager::GameMode::标记 && gm->lastGameMode == GameManager::GameMode::标记) {
    RunStats::Set("tagBlue", tagColours[0]);
    RunStats::Set("tagRed", tagColours[1]);
    RunStats::Set("tagGreen", tagColours[2]);
    RunStats::Set("tagPurple", tagColours[3]);
  }
  if (gm->playerInGame && gm->playerInGame->gameObject().activeSelf()) {
    RunStats::Max("userBestMass", gm->playerInGame->currentMass);
  }
  if (gm->mainCamera && !(gm->mainCamera->orthographicSize > 0.0f && std::isfinite(gm->mainCamera->orthographicSize))) {
    RunStats::Violation("the camera size is not a positive number");
  }
  if (const FarmManager* farm = FarmManager::instance) {
    waiting_.assign(farm->inActiveFoods.begin(), farm->inActiveFoods.end());
    std::sort(waiting_.begin(), waiting_.end());
    for (const GameObject* food : farm->foods) {
      if (food->activeSelf()) continue;
      if (!std::binary_search(waiting_.begin(), waiting_.end(), food)) {
        RunStats::Violation("a hidden food item is not waiting in inActiveFoods");
      }
    }
    if (farm->isFoodsSpawned && static_cast<int32_t>(farm->foods.size()) != farm->foodCount) {
      RunStats::Violation("the food field lost or gained items");
    }
  }
}

}  // namespace orb
