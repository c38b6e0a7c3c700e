/*
 * Fills the food field once and afterwards shows and moves the same items, which the lists hold as
 * plain pointers. Spots are whole-number coordinates drawn from the area ranges of
 * GameManager::instance, which must be set before anything here runs. Portals and ghost bonuses
 * redraw until they are far enough from their own kind; distances between different kinds are not
 * compared. Plain food comes back from the inActiveFoods queue, while mega food and ghost bonuses
 * are found by scanning their whole lists for inactive items. Portals have no timed check and move
 * only through ChangePortalPositions.
 */
#include "arena/FarmManager.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "match/GameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "platform/render/SpriteRenderer.h"

namespace orb {

// ---------------------------------------------------------------- creation

void FarmManager::Initialize() {
  if (!isFoodsSpawned) {
    SpawnFoods();
    SpawnPortals();
    SpawnMegaFoods();
    SpawnGhostBonus();
    isFoodsSpawned = true;
  }
  // The timers are cancelled by name before they start again, so a repeated call leaves one of
  // each instead of checks that run twice.
  CancelInvoke("CheckFoods");
  CancelInvoke("CheckGhostBonuses");
  CancelInvoke("CheckMegaFoods");
  InvokeRepeating("CheckFoods", 6.0f, 6.0f, [this] { CheckFoods(); });
  // Delay and period are separate draws, made anew on each call: with 12 and 17 the check runs
  // after 12, 29 and 46 seconds.
  const float ghostDelay = static_cast<float>(Random::Range(10, 20));
  const float ghostPeriod = static_cast<float>(Random::Range(10, 20));
  InvokeRepeating("CheckGhostBonuses", ghostDelay, ghostPeriod, [this] { CheckGhostBonuses(); });
  const float megaDelay = static_cast<float>(Random::Range(20, 40));
  const float megaPeriod = static_cast<float>(Random::Range(20, 40));
  InvokeRepeating("CheckMegaFoods", megaDelay, megaPeriod, [this] { CheckMegaFoods(); });
}

glm::vec2 FarmManager::FullAreaSpot() const {
  const GameManager& gm = *GameManager::instance;
  const int32_t x = Random::Range(gm.areaRangeX[0], gm.areaRangeX[1]);
  const int32_t y = Random::Range(gm.areaRangeY[0], gm.areaRangeY[1]);
  return {static_cast<float>(x), static_cast<float>(y)};
}

// The margin shrinks the area on all four sides: a range of -100 to 100 is drawn from as -88 to
// 88. Both ranges must be wider than twice the margin.
glm::vec2 FarmManager::InnerAreaSpot() const {
  const GameManager& gm = *GameManager::instance;
  const int32_t m = static_cast<int32_t>(kInnerMargin);
  const int32_t x = Random::Range(gm.areaRangeX[0] + m, gm.areaRangeX[1] - m);
  const int32_t y = Random::Range(gm.areaRangeY[0] + m, gm.areaRangeY[1] - m);
  return {static_cast<float>(x), static_cast<float>(y)};
}

// Looks at the first count items only, so a caller can leave out those not placed yet; a count of
// 0 accepts the spot. The comparison is strict: an item exactly range away is far enough. Hidden
// items count too, at the place where they were last.
bool FarmManager::TooCloseToAny(glm::vec2 spot, const std::vector<GameObject*>& items, size_t count,
                                float range) const {
  for (size_t i = 0; i < count && i < items.size(); ++i) {
    const glm::vec3 p = items[i]->transform.localPosition();
    if (glm::distance(spot, glm::vec2(p.x, p.y)) < range) return true;
  }
  return false;
}

GameObject& FarmManager::Place(const ItemTemplate& prefab, glm::vec2 spot, const char* name) {
  GameObject& item = prefab(gameObject());
  item.name = name;
  item.transform.SetLocalPosition(glm::vec3(spot, 0.0f));
  item.transform.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  return item;
}

void FarmManager::SpawnFoods() {
  const auto& colors = GameManager::instance->inGameObjectColors;
  // A negative count is raised to 0 first, since the cast to size_t would turn it into a huge
  // reservation.
  foods.reserve(static_cast<size_t>(std::max(0, foodCount)));
  inActiveFoods.reserve(static_cast<size_t>(std::max(0, foodCount)));
  for (int32_t i = 0; i < foodCount; ++i) {
    GameObject& item = Place(foodPrefab, FullAreaSpot(), "Food");
    const int32_t c = Random::Range(0, static_cast<int32_t>(colors.size()));
    if (auto* sprite = item.GetComponent<SpriteRenderer>()) sprite->color = colors[static_cast<size_t>(c)];
    foods.push_back(&item);
  }
}

void FarmManager::SpawnMegaFoods() {
  const auto& colors = GameManager::instance->inGameObjectColors;
  for (int32_t i = 0; i < megaFoodCount; ++i) {
    GameObject& item = Place(megaFoodPrefab, InnerAreaSpot(), "MegaFood");
    const int32_t c = Random::Range(0, static_cast<int32_t>(colors.size()));
    if (auto* sprite = item.GetComponentInChildren<SpriteRenderer>(true)) {
      sprite->color = colors[static_cast<size_t>(c)];
    }
    megaFoods.push_back(&item);
  }
}

void FarmManager::SpawnGhostBonus() {
  if (ghostBonusCount <= 0) return;
  const float range = static_cast<float>(ghostBonusRange);
  for (int32_t i = 0; i < ghostBonusCount; ++i) {
    // A spot is compared with the bonuses placed so far, so the first draw for the first bonus is
    // taken as it is. The redraw ends only if the inner area has room left for the spacing.
    glm::vec2 spot = InnerAreaSpot();
    while (TooCloseToAny(spot, ghostBonuses, ghostBonuses.size(), range)) spot = InnerAreaSpot();
    ghostBonuses.push_back(&Place(ghostBonusPrefab, spot, "GhostBonus"));
  }
}

void FarmManager::SpawnPortals() {
  for (int32_t i = 0; i < portalCount; ++i) {
    glm::vec2 spot = InnerAreaSpot();
    while (TooCloseToAny(spot, portals, portals.size(), kPortalSpacing)) spot = InnerAreaSpot();
    portals.push_back(&Place(portalPrefab, spot, "Portal"));
  }
}

// ---------------------------------------------------------------- recycling

void FarmManager::CheckFoods() {
  // Hundreds of items at a time in a big arena, each out of the cache: their
  // lines are asked for a few items ahead (GameObject::PrefetchObject).
  constexpr size_t kObjectAhead = 8, kListsAhead = 4, kComponentsAhead = 2;
  // An item is touched in three stages before its turn: item 8 has its object fetched at i = 0,
  // its lists at i = 4 and its components at i = 6.
  const size_t count = inActiveFoods.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kObjectAhead < count) inActiveFoods[i + kObjectAhead]->PrefetchObject();
    if (i + kListsAhead < count) inActiveFoods[i + kListsAhead]->PrefetchLists();
    if (i + kComponentsAhead < count) inActiveFoods[i + kComponentsAhead]->PrefetchComponents();
    GameObject* food = inActiveFoods[i];
    // An item that is already active stays where it is, so a second entry for the same food does
    // not move it again.
    if (food->activeSelf()) continue;
    // The move comes before the activation, so the item never becomes active at the place where it
    // was eaten.
    food->transform.SetLocalPosition(glm::vec3(FullAreaSpot(), 0.0f));
    food->SetActive(true);
  }
  inActiveFoods.clear();
}

void FarmManager::CheckMegaFoods() {
  for (GameObject* mega : megaFoods) {
    if (mega->activeSelf()) continue;
    mega->transform.SetLocalPosition(glm::vec3(InnerAreaSpot(), 0.0f));
    mega->SetActive(true);
  }
}

void FarmManager::CheckGhostBonuses() {
  const GameManager& gm = *GameManager::instance;
  const float range = static_cast<float>(ghostBonusRange);
  for (GameObject* bonus : ghostBonuses) {
    if (bonus->activeSelf()) continue;
    // Up to four spots are tried for each hidden bonus: the counter is tested before it grows, so
    // failures at 0, 1 and 2 go on and the one at 3 gives up.
    int attempts = 0;
    while (true) {
      // The list includes the bonus being placed, so its new spot also keeps the full range from
      // its own old one.
      glm::vec2 spot = InnerAreaSpot();
      while (TooCloseToAny(spot, ghostBonuses, ghostBonuses.size(), range)) spot = InnerAreaSpot();
      if (Physics2D::OverlapCircleAll(spot, kGhostBonusClearance, gm.playerLayerMask, queryHits_) == 0) {
        bonus->transform.SetLocalPosition(glm::vec3(spot, 0.0f));
        bonus->SetActive(true);
        break;
      }
      if (attempts > 2) break;  // stays hidden until the next check
      ++attempts;
    }
  }
}

void FarmManager::ChangePortalPositions() {
  for (size_t i = 0; i < portals.size(); ++i) {
    // Only the i portals already moved are compared, because the later ones still stand at
    // positions they are about to leave: portal 2 is checked against portals 0 and 1.
    glm::vec2 spot = InnerAreaSpot();
    while (TooCloseToAny(spot, portals, i, kPortalSpacing)) spot = InnerAreaSpot();
    portals[i]->transform.SetLocalPosition(glm::vec3(spot, 0.0f));
  }
}

}  // namespace orb
