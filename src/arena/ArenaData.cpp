/*
 * Reads the arena's item counts and item templates from arena.json and checks them against the
 * size of the play area. LoadArenaData fetches the file and ReadArenaData does the work: it reads
 * the fields with their limits first, then tests whether the spaced items can fit. Problems are
 * reported against the field that caused them.
 */
#include "arena/ArenaData.h"

#include <fmt/format.h>

#include <numbers>

#include "platform/core/Data.h"

namespace orb {
namespace {

// Scale and radius must be above zero, while an xpValue of zero is allowed.
ItemTemplateData ReadItem(const DataObject& parent, std::string_view key, std::string_view tag) {
  const DataObject item = parent.Object(key);
  ItemTemplateData t;
  t.tag = item.String("tag");
  // Other rules compare these tags exactly.
  if (t.tag != tag) item.Fail("tag", fmt::format("must be \"{}\"", tag));
  t.layer = item.String("layer");
  t.scale = item.Float("scale", Above(0));
  t.radius = item.Float("radius", Above(0));
  t.xpFood = item.Bool("xpFood");
  t.xpValue = item.Int("xpValue", AtLeast(0));
  return t;
}

// Spaced items redraw a spot until it is far enough from the others, without
// limit. Keeping their exclusion discs within half the inner area makes every
// draw succeed with even odds or better.
void CheckSpacing(const DataObject& data, std::string_view key, int32_t count, float spacing, double innerW,
                  double innerH) {
  // No items need no room, so a zero count passes even when the inner area is empty.
  if (count <= 0) return;
  // Ten items spaced 20 apart exclude about 12566 square units: a 160 x 160 inner area passes with
  // half of it at 12800, and 150 x 150 fails with 11250.
  const double excluded = static_cast<double>(count) * std::numbers::pi * spacing * spacing;
  if (innerW <= 0.0 || innerH <= 0.0 || excluded > 0.5 * innerW * innerH) {
    data.Fail(key, fmt::format("{} items spaced {} apart do not fit the inner area ({} x {})", count, spacing,
                               innerW, innerH));
  }
}

}  // namespace

ArenaData ReadArenaData(const DataObject& d, const std::array<int32_t, 2>& areaRangeX,
                        const std::array<int32_t, 2>& areaRangeY) {
  ArenaData a;
  a.foodCount = d.Int("foodCount", Between(0, 100000));
  a.megaFoodCount = d.Int("megaFoodCount", Between(0, 10000));
  a.ghostBonusCount = d.Int("ghostBonusCount", Between(0, 10000));
  a.portalCount = d.Int("portalCount", Between(0, 10000));
  a.ghostBonusRange = d.Int("ghostBonusRange", AtLeast(0));
  a.foodPrefab = ReadItem(d, "foodPrefab", "Food");
  a.megaFoodPrefab = ReadItem(d, "megaFoodPrefab", "MegaFood");
  a.ghostBonusPrefab = ReadItem(d, "ghostBonusPrefab", "GhostBonus");
  a.portalPrefab = ReadItem(d, "portalPrefab", "Portal");
  d.Finish();

  // Converting to double before subtracting keeps extreme ranges from overflowing. A range of -50
  // to 50 leaves 76.
  const double innerW = static_cast<double>(areaRangeX[1]) - areaRangeX[0] - 24.0;
  const double innerH = static_cast<double>(areaRangeY[1]) - areaRangeY[0] - 24.0;
  // Only ghost bonuses and portals are checked for spacing; food and mega food have just their
  // count limits.
  CheckSpacing(d, "ghostBonusCount", a.ghostBonusCount, static_cast<float>(a.ghostBonusRange), innerW, innerH);
  CheckSpacing(d, "portalCount", a.portalCount, kPortalSpacing, innerW, innerH);
  return a;
}

ArenaData LoadArenaData(const std::array<int32_t, 2>& areaRangeX, const std::array<int32_t, 2>& areaRangeY) {
  return ReadArenaData(LoadData("arena.json"), areaRangeX, areaRangeY);
}

}  // namespace orb
