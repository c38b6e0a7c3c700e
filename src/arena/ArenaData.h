#pragma once
// Scene data of the food field (data/arena.json): the counts, the spacing of
// ghost bonuses and the four item templates.
#include <array>
#include <cstdint>
#include <string>

namespace orb {

class DataObject;

// One arena item template: tag, physics layer name, drawn scale, trigger
// radius in item units, and whether the item carries an XpFood.
struct ItemTemplateData {
  std::string tag;
  std::string layer;
  float scale = 1.0f;
  float radius = 0.5f;
  bool xpFood = false;
  int32_t xpValue = 0;
};

// The food field's settings: FarmManager carries them as its base.
struct FarmSettings {
  int32_t foodCount = 0;
  int32_t megaFoodCount = 0;
  int32_t ghostBonusCount = 0;
  int32_t portalCount = 0;
  int32_t ghostBonusRange = 0;
};

struct ArenaData : FarmSettings {
  ItemTemplateData foodPrefab;
  ItemTemplateData megaFoodPrefab;
  ItemTemplateData ghostBonusPrefab;
  ItemTemplateData portalPrefab;
};

// Minimum distance between two portals (the food field's spacing rule).
inline constexpr float kPortalSpacing = 80.0f;

// Reads arena.json; the arena bounds are needed to check that the spaced
// items fit into the inner area (their placement redraws without limit).
ArenaData LoadArenaData(const std::array<int32_t, 2>& areaRangeX, const std::array<int32_t, 2>& areaRangeY);
ArenaData ReadArenaData(const DataObject& data, const std::array<int32_t, 2>& areaRangeX,
                        const std::array<int32_t, 2>& areaRangeY);

}  // namespace orb
