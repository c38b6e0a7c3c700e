#include "app/MatchInvariants.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <array>
#include <chrono>
#include <cmath>
#include <fmt/format.h>

#include "arena/FarmManager.h"
#include "hud/InGameUIManager.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Stats.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Graphic.h"

namespace orb {

double MatchInvariants::spentUs_ = 0.0;

void MatchInvariants::LateUpdate() {
  const auto start = std::chrono::steady_clock::now();
  Check();
  spentUs_ += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void MatchInvariants::Check() {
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
  // How close the arena came to closing: the best mass the tenth place reached.
  if (gm->playerList.size() >= 10) {
    masses_.clear();
    for (const PlayerController* p : gm->playerList) masses_.push_back(p->currentMass);
    std::nth_element(masses_.begin(), masses_.begin() + 9, masses_.end(), std::greater<>());
    RunStats::Max("tenthPlaceBestMass", masses_[9]);
  }
  if (gm->mainCamera && !(gm->mainCamera->orthographicSize > 0.0f && std::isfinite(gm->mainCamera->orthographicSize))) {
    RunStats::Violation("the camera size is not a positive number");
  }
  if (const FarmManager* farm = FarmManager::instance) CheckFoods(*farm);
  CheckHud();
}

void MatchInvariants::CheckFoods(const FarmManager& farm) {
  const size_t count = farm.foods.size();
  if (farm.isFoodsSpawned && static_cast<int32_t>(count) != farm.foodCount) {
    RunStats::Violation("the food field lost or gained items");
  }
  if (count == 0) return;
  // A slice of the field per frame, the whole of it every kFoodSweepFrames
  // frames: the cost stays a few items per frame whatever the field's size.
  const size_t slice = std::min(count, std::max<size_t>(64, (count + kFoodSweepFrames - 1) / kFoodSweepFrames));
  hidden_.clear();
  for (size_t k = 0; k < slice; ++k) {
    const GameObject* food = farm.foods[(foodCursor_ + k) % count];
    if (!food->activeSelf()) hidden_.push_back(food);
  }
  foodCursor_ = (foodCursor_ + slice) % count;
  if (hidden_.empty()) return;
  // Every hidden item of the slice must wait in inActiveFoods.
  const std::vector<GameObject*>& waiting = farm.inActiveFoods;
  const size_t seen = waitingSeen_.size();
  if (!(waiting.size() >= seen && std::equal(waitingSeen_.begin(), waitingSeen_.end(), waiting.begin()))) {
    waitingSeen_.assign(waiting.begin(), waiting.end());
    waitingSorted_.assign(waiting.begin(), waiting.end());
    std::sort(waitingSorted_.begin(), waitingSorted_.end());
    waitingTail_.clear();
  } else if (waiting.size() > seen) {
    // Grown at the end only: the new entries join a short sorted tail, which
    // is merged into the sorted list once it passes kWaitingTail entries
    // (merging into the whole list every frame copied thousands of entries).
    waitingSeen_.insert(waitingSeen_.end(), waiting.begin() + static_cast<std::ptrdiff_t>(seen), waiting.end());
    const size_t before = waitingTail_.size();
    waitingTail_.insert(waitingTail_.end(), waiting.begin() + static_cast<std::ptrdiff_t>(seen), waiting.end());
    const auto middle = waitingTail_.begin() + static_cast<std::ptrdiff_t>(before);
    std::sort(middle, waitingTail_.end());
    std::inplace_merge(waitingTail_.begin(), middle, waitingTail_.end());
    if (waitingTail_.size() > kWaitingTail) {
      mergeScratch_.clear();
      std::merge(waitingSorted_.begin(), waitingSorted_.end(), waitingTail_.begin(), waitingTail_.end(),
                 std::back_inserter(mergeScratch_));
      waitingSorted_.swap(mergeScratch_);
      waitingTail_.clear();
    }
  }
  for (const GameObject* food : hidden_) {
    if (!std::binary_search(waitingSorted_.begin(), waitingSorted_.end(), food) &&
        !std::binary_search(waitingTail_.begin(), waitingTail_.end(), food)) {
      RunStats::Violation("a hidden food item is not waiting in inActiveFoods");
      return;
    }
  }
}

void MatchInvariants::CheckHud() {
  const GameManager* gm = GameManager::instance;
  const InGameUIManager* hud = InGameUIManager::instance;
  if (!gm || !hud || !hud->gameObject().activeInHierarchy() || !gm->playerInGame) return;
  const PlayerController& user = *gm->playerInGame;
  const bool alive = user.gameObject().activeSelf();
  const bool asking = hud->exitPanel && hud->exitPanel->activeSelf();
  const bool statistics = hud->playerStatisticPanel && hud->playerStatisticPanel->activeSelf();
  if (asking && statistics) RunStats::Violation("the exit question and the statistics panel are open together");
  if (statistics && alive) RunStats::Violation("the statistics panel is open while the user's blob lives");
  if (!alive || gm->currentGameState != GameManager::GameState::Game) return;
  if (hud->scoreText && hud->scoreText->text != std::to_string(user.currentMass)) {
    RunStats::Violation("the score text is not the user's mass");
  }
  // Once the running refresh has seen this life, exactly one row is the user's.
  using Mode = GameManager::GameMode;
  if (gm->currentGameMode == Mode::标记 || gm->currentGameMode == Mode::Last) return;
  if (user.timeAlive < 0.2f || !hud->IsInvoking("CheckScoreBoard")) return;
  int userRows = 0;
  for (size_t i = 0; i < hud->scoreBarTexts.size() && i < hud->scoreBarBackgrounds.size(); ++i) {
    if (!hud->scoreBarBackgrounds[i]->gameObject().activeSelf()) continue;
    const Color& c = hud->scoreBarTexts[i]->color;
    userRows += c.r == 0.0f && c.g == 1.0f && c.b == 0.0f;
  }
  if (userRows != 1) RunStats::Violation("the scoreboard does not show the user's row exactly once");
}

}  // namespace orb
