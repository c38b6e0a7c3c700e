#pragma once
// The food field: plain food, mega food, ghost bonuses and portals, created
// once at the first match and then only recycled. An eater hides an item
// (plain food also goes into inActiveFoods); repeating checks put hidden
// items back at fresh random spots.
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "arena/ArenaData.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace orb {

class Collider;

class FarmManager : public Component, public SingleInstance<FarmManager>, public FarmSettings {
 public:
  FarmManager() : SingleInstance(this) {}

  // Builds one item under parent (the field's own object) and returns it.
  using ItemTemplate = std::function<GameObject&(GameObject& parent)>;

  bool isFoodsSpawned = false;
  ItemTemplate foodPrefab;
  ItemTemplate megaFoodPrefab;
  ItemTemplate ghostBonusPrefab;
  ItemTemplate portalPrefab;
  std::vector<GameObject*> foods;
  std::vector<GameObject*> inActiveFoods;
  std::vector<GameObject*> megaFoods;
  std::vector<GameObject*> ghostBonuses;
  std::vector<GameObject*> portals;

  static constexpr float kInnerMargin = 12.0f;
  static constexpr float kPortalSpacing = orb::kPortalSpacing;
  static constexpr float kGhostBonusClearance = 20.0f;

  // Creates the items on the first call; (re)starts the three checks.
  void Initialize();
  void ChangePortalPositions();

  // Run only as the repeating timed calls of the same names.
  void CheckFoods();
  void CheckMegaFoods();
  void CheckGhostBonuses();

 private:
  void SpawnFoods();
  void SpawnMegaFoods();
  void SpawnGhostBonus();
  void SpawnPortals();
  glm::vec2 FullAreaSpot() const;
  glm::vec2 InnerAreaSpot() const;
  bool TooCloseToAny(glm::vec2 spot, const std::vector<GameObject*>& items, size_t count, float range) const;
  GameObject& Place(const ItemTemplate& prefab, glm::vec2 spot, const char* name);

  std::vector<Collider*> queryHits_;
};

}  // namespace orb
