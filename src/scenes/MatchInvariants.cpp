/*
 * Checks the running match on each late update and reports broken rules to RunStats without
 * changing the match; nothing is checked until a game manager with players exists.
 */
#include "scenes/MatchInvariants.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "arena/FarmManager.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Stats.h"
#include "platform/render/Camera.h"

namespace orb {

void MatchInvariants::LateUpdate() {
  const GameManager* gm = GameManager::instance;
  if (!gm || gm->playerList.empty()) return;
  constexpr float kSlack = 0.5f;  // a body may press a little into a wall
  for (const PlayerController* p : gm->playerList) {
    if (p->currentMass < 0) RunStats::Violation("a blob has a negative mass");
    if (p->maxScore < 0) RunStats::Violation("a blob has a negative score");
    const bool active = p->gameObject().activeSelf();
    if (active) {
      const glm::vec3 at = p->transform().Position();
      // The finiteness test is needed because each of these comparisons is false for NaN, so the
      // range tests alone would let it pass.
      if (!std::isfinite(at.x) || !std::isfinite(at.y) || at.x < gm->areaRangeX[0] - kSlack ||
          at.x > gm->areaRangeX[1] + kSlack || at.y < gm->areaRangeY[0] - kSlack || at.y > gm->areaRangeY[1] + kSlack) {
        RunStats::Violation("an active blob is outside the arena walls");
      }
      if (p->isDeath) RunStats::Violation("an active blob is marked dead");
      if (!p->thisCollider || !p->thisCollider->enabled()) RunStats::Violation("an active blob has no body collider");
    } else if (p->playerType == PlayerController::PlayerType::AI && gm->lastGameMode != GameManager::GameMode::Last &&
               !gm->isClosingArena && !p->IsInvoking("AiSpawnAgain")) {
      // Rebirth is expected only outside the Last mode and while the arena is not closing.
      RunStats::Violation("a dead AI blob has no rebirth pending");
    }
  }
  if (gm->playerInGame && gm->playerInGame->gameObject().activeSelf()) {
    RunStats::Max("userBestMass", gm->playerInGame->currentMass);
  }
  // Negating the whole condition makes NaN fail as well, since NaN > 0 is false.
  if (gm->mainCamera && !(gm->mainCamera->orthographicSize > 0.0f && std::isfinite(gm->mainCamera->orthographicSize))) {
    RunStats::Violation("the camera size is not a positive number");
  }
  if (const FarmManager* farm = FarmManager::instance) {
    // Sorting a copy leaves the farm's list in its own order and makes each lookup a binary
    // search; waiting_ is a member, so its storage can be reused between frames.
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
