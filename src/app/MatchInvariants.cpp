#include "app/MatchInvariants.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <string_view>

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
  using Mode = GameManager::GameMode;
  const std::vector<PlayerController*>& players = gm->playerList;
  const size_t count = players.size();
  // This frame's slice of the blobs for the checks that read another object
  // (or a far field): from blobCursor_ on, wrapping, every blob over
  // kBlobSweepFrames frames.
  if (blobCursor_ >= count) blobCursor_ = 0;
  const size_t slice = (count + kBlobSweepFrames - 1) / kBlobSweepFrames;
  const bool rebirthDue = gm->lastGameMode != Mode::Last && !gm->isClosingArena;
  const bool countTags = gm->currentGameMode == Mode::标记 && gm->lastGameMode == Mode::标记;
  const float left = gm->areaRangeX[0] - kSlack, right = gm->areaRangeX[1] + kSlack;
  const float bottom = gm->areaRangeY[0] - kSlack, top = gm->areaRangeY[1] + kSlack;
  // The tenth place's best mass only rises when at least ten masses pass it,
  // so the masses are ranked only then (or before it is first recorded).
  const auto& counters = RunStats::Counters();
  const auto tenth = counters.find(std::string_view("tenthPlaceBestMass"));
  const bool tenthKnown = tenth != counters.end();
  const int64_t tenthBest = tenthKnown ? tenth->second : 0;
  size_t passing = 0;
  int leaders = 0;
  parentSeen_ = nullptr;
  std::array<int64_t, 4> tagColours{};
  for (size_t i = 0; i < count; ++i) {
    // The walk waits on memory (each blob's controller, then its object), so
    // the blobs a few steps ahead are asked for early: the controllers eight
    // ahead, the objects of those four ahead (by then their controller came).
    if (i + 8 < count) {
      const PlayerController* next = players[i + 8];
      __builtin_prefetch(static_cast<const Component*>(next));
      __builtin_prefetch(&next->ghostTimer);
      __builtin_prefetch(&next->isDeath);
    }
    if (i + 4 < count) {
      const GameObject& next = players[i + 4]->gameObject();
      __builtin_prefetch(&next.transform);
      __builtin_prefetch(&next.name);  // beside the active flag and the parent
    }
    const PlayerController* p = players[i];
    const bool inSlice = (i >= blobCursor_ ? i - blobCursor_ : i + count - blobCursor_) < slice;
    const int32_t mass = p->currentMass;
    if (mass < 0) RunStats::Violation("a blob has a negative mass");
    passing += mass > tenthBest;
    if (inSlice && p->maxScore < 0) RunStats::Violation("a blob has a negative score");
    if (p->isFirst) ++leaders;
    const bool active = p->gameObject().activeSelf();
    if (p->currentCharacterType == Shape::Ghost) {
      if (!(p->ghostTimer <= p->ghostTime)) RunStats::Violation("a ghost has more time left than the ghost time");
      if (inSlice && active && p->crownRenderer && p->crownRenderer->enabled()) {
        RunStats::Violation("a ghost wears the crown");
      }
    }
    // Alive in its colour, or dead and coming back in the catcher's.
    if (countTags) ++tagColours[static_cast<size_t>(active ? p->currentTagModeColor : p->temporaryTagModeColor)];
    if (active) {
      const glm::vec3 at = WorldPosition(p->transform());
      if (!std::isfinite(at.x) || !std::isfinite(at.y) || at.x < left || at.x > right || at.y < bottom || at.y > top) {
        RunStats::Violation("an active blob is outside the arena walls");
      }
      if (p->isDeath) RunStats::Violation("an active blob is marked dead");
      if (inSlice && (!p->thisCollider || !p->thisCollider->enabled())) {
        RunStats::Violation("an active blob has no body collider");
      }
    } else if (inSlice && rebirthDue && p->playerType == PlayerController::PlayerType::AI &&
               !p->IsInvoking("AiSpawnAgain")) {
      RunStats::Violation("a dead AI blob has no rebirth pending");
    }
  }
  blobCursor_ += slice;
  if (blobCursor_ >= count) blobCursor_ -= count;
  if (leaders > 1) RunStats::Violation("more than one blob is marked as the leader");
  if (countTags) {
    RunStats::Set("tagBlue", tagColours[0]);
    RunStats::Set("tagRed", tagColours[1]);
    RunStats::Set("tagGreen", tagColours[2]);
    RunStats::Set("tagPurple", tagColours[3]);
  }
  if (gm->playerInGame && gm->playerInGame->gameObject().activeSelf()) {
    RunStats::Max("userBestMass", gm->playerInGame->currentMass);
  }
  // How close the arena came to closing: the best mass the tenth place reached.
  if (count >= 10 && (!tenthKnown || passing >= 10)) {
    masses_.clear();
    for (const PlayerController* p : players) masses_.push_back(p->currentMass);
    std::nth_element(masses_.begin(), masses_.begin() + 9, masses_.end(), std::greater<>());
    RunStats::Max("tenthPlaceBestMass", masses_[9]);
  }
  if (gm->mainCamera && !(gm->mainCamera->orthographicSize > 0.0f && std::isfinite(gm->mainCamera->orthographicSize))) {
    RunStats::Violation("the camera size is not a positive number");
  }
  if (const FarmManager* farm = FarmManager::instance) CheckFoods(*farm);
  CheckHud();
}

void MatchInvariants::SeeParent(const GameObject* parent) {
  parentSeen_ = parent;
  parentMatrix_ = parent->transform.WorldMatrix();
  parentIsIdentity_ = parentMatrix_ == glm::mat4(1.0f);
}

namespace {
// A place in the address table: Fibonacci hashing of the address.
size_t Slot(const GameObject* item, size_t mask) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(item) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

void MatchInvariants::FilePlaces(const std::vector<GameObject*>& foods) {
  size_t capacity = 16;
  while (capacity < 2 * foods.size()) capacity *= 2;
  places_.assign(capacity, Place{});
  const size_t mask = capacity - 1;
  for (size_t k = 0; k < foods.size(); ++k) {
    size_t s = Slot(foods[k], mask);
    while (places_[s].item && places_[s].item != foods[k]) s = (s + 1) & mask;
    if (!places_[s].item) places_[s] = Place{foods[k], static_cast<uint32_t>(k)};  // a repeat keeps its first place
  }
  placesOf_ = foods.data();
  placesCount_ = foods.size();
  waitingAt_.assign(foods.size(), 0);
  filed_ = 0;
}

void MatchInvariants::NoteWaiting(const GameObject* item, size_t entry, const std::vector<GameObject*>& foods) {
  const size_t mask = places_.size() - 1;
  for (size_t s = Slot(item, mask); places_[s].item; s = (s + 1) & mask) {
    if (places_[s].item != item) continue;
    const uint32_t at = places_[s].at;
    if (foods[at] == item) waitingAt_[at] = static_cast<uint32_t>(entry + 1);
    return;
  }
}

void MatchInvariants::CheckFoods(const FarmManager& farm) {
  const std::vector<GameObject*>& foods = farm.foods;
  const size_t count = foods.size();
  if (farm.isFoodsSpawned && static_cast<int32_t>(count) != farm.foodCount) {
    RunStats::Violation("the food field lost or gained items");
  }
  if (count == 0) return;
  // A slice of the field per frame, the whole of it every kFoodSweepFrames
  // frames: the cost stays a few items per frame whatever the field's size.
  const size_t slice = std::min(count, (count + kFoodSweepFrames - 1) / kFoodSweepFrames);
  hidden_.clear();
  size_t at = foodCursor_ % count;
  for (size_t k = 0; k < slice; ++k) {
    // The items lie scattered in memory: the ones eight ahead are asked for early.
    if (k + 8 < slice) __builtin_prefetch(&foods[at + 8 < count ? at + 8 : at + 8 - count]->name);
    if (!foods[at]->activeSelf()) hidden_.push_back(static_cast<uint32_t>(at));
    if (++at == count) at = 0;
  }
  foodCursor_ = at;
  if (hidden_.empty()) return;
  // Every hidden item of the slice must wait in inActiveFoods. A note says
  // where an item was seen in the list; it counts only if the item is still
  // there, so a stale note costs a search and never hides a fault.
  if (foods.data() != placesOf_ || count != placesCount_) FilePlaces(foods);
  const std::vector<GameObject*>& waiting = farm.inActiveFoods;
  if (waiting.size() < filed_) filed_ = 0;  // emptied by the farm's check (or shortened): noted anew
  const auto waits = [&](uint32_t place, const GameObject* item) {
    const uint32_t note = waitingAt_[place];
    return note != 0 && note <= waiting.size() && waiting[note - 1] == item;
  };
  for (const uint32_t place : hidden_) {
    const GameObject* item = foods[place];
    if (waits(place, item)) continue;
    if (filed_ < waiting.size()) {  // the entries since the last look
      for (size_t k = filed_; k < waiting.size(); ++k) NoteWaiting(waiting[k], k, foods);
      filed_ = waiting.size();
      if (waits(place, item)) continue;
    }
    const auto found = std::find(waiting.begin(), waiting.end(), item);
    if (found != waiting.end()) {
      waitingAt_[place] = static_cast<uint32_t>(found - waiting.begin() + 1);
      continue;
    }
    RunStats::Violation("a hidden food item is not waiting in inActiveFoods");
    return;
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
  std::array<char, 16> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), user.currentMass).ptr;
  if (hud->scoreText && hud->scoreText->text != std::string_view(digits.data(), static_cast<size_t>(written - digits.data()))) {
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
