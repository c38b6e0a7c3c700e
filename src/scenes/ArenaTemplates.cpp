#include "scenes/ArenaTemplates.h"

#include <algorithm>
#include <cmath>

#include "arena/XpFood.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/SpriteRenderer.h"
#include "scenes/TemplateParts.h"

namespace orb {
namespace {

// How many pieces of about `unit` cover `span` when stretched to fit it.
int WholeCount(float span, float unit) { return std::max(1, static_cast<int>(std::lround(span / unit))); }

GameObject& BuildItem(GameObject& parent, const MatchData& match, const ItemTemplateData& t, const std::string& sprite,
                      bool spriteOnChild) {
  Engine& engine = parent.engine();
  Engine::BuildScope scope(engine);
  GameObject& item = engine.CreateObject(t.tag, &parent);
  item.tag = t.tag;
  item.SetLayer(LayerByName(match, t.layer).value_or(0));  // checked when the data was read
  item.transform.SetLocalScale(glm::vec3(t.scale, t.scale, 1.0f));
  auto& collider = item.AddComponent<CircleCollider2D>(t.radius);
  collider.SetTrigger(true);
  GameObject& spriteNode = spriteOnChild ? Node(item, "Sprite") : item;
  Sprite(spriteNode, sprite, 2.0f * t.radius, draw_order::kItem);
  if (t.xpFood) {
    collider.SetEnabled(false);
    auto& xp = item.AddComponent<XpFood>();
    xp.thisCollider = &collider;
    xp.xpValue = t.xpValue;
  }
  return item;
}

}  // namespace

GameObject& BuildFood(GameObject& parent, const MatchData& match, const ArenaData& arena, const SceneArt& art,
                      int shape) {
  const size_t i = static_cast<size_t>(shape < 0 ? 0 : shape) % art.food.size();
  return BuildItem(parent, match, arena.foodPrefab, art.food[i], false);
}

GameObject& BuildMegaFood(GameObject& parent, const MatchData& match, const ArenaData& arena, const SceneArt& art) {
  return BuildItem(parent, match, arena.megaFoodPrefab, art.megaFood, true);
}

GameObject& BuildGhostBonus(GameObject& parent, const MatchData& match, const ArenaData& arena, const SceneArt& art) {
  return BuildItem(parent, match, arena.ghostBonusPrefab, art.ghostBonus, false);
}

GameObject& BuildPortal(GameObject& parent, const MatchData& match, const ArenaData& arena, const SceneArt& art) {
  return BuildItem(parent, match, arena.portalPrefab, art.portal, false);
}

GameObject& BuildArenaFloor(Engine& engine, glm::vec2 lo, glm::vec2 hi, const SceneArt& art) {
  GameObject& floor = engine.CreateObject("Floor");
  // Whole tiles of about the tile size, stretched a little to fill the arena
  // exactly: a last row or column cut short would be squashed or poke out
  // past the edge.
  const glm::vec2 span = hi - lo;
  const glm::ivec2 tiles(WholeCount(span.x, art.floorTileSize), WholeCount(span.y, art.floorTileSize));
  const glm::vec2 tile = span / glm::vec2(tiles);
  for (int j = 0; j < tiles.y; ++j) {
    for (int i = 0; i < tiles.x; ++i) {
      GameObject& t = engine.CreateObject("Tile", &floor);
      t.transform.SetLocalPosition(glm::vec3(lo + tile * (glm::vec2(i, j) + 0.5f), 0.0f));
      auto& r = t.AddComponent<SpriteRenderer>(art.floorTile);
      r.size = tile;
      r.sortingOrder = draw_order::kFloor;
    }
  }
  // The drawn edge: a frame one thickness wide just outside the walls. Each
  // side is exactly as long as the wall it follows, laid with whole strips of
  // about four thicknesses (the picture's own shape, stretched a little so a
  // whole number fits), and the four corner squares carry the corner piece, so
  // no strip reaches past its side or over another. The strip picture's bottom
  // and the corner picture's bottom-right face the arena; the turns below
  // point them inwards.
  const float thick = art.borderThickness;
  auto piece = [&](const char* name, const std::string& sprite, glm::vec2 centre, glm::vec2 size, float angle) {
    GameObject& s = engine.CreateObject(name, &floor);
    s.transform.SetLocalPosition(glm::vec3(centre, 0.0f));
    s.transform.SetLocalAngle(angle);
    auto& r = s.AddComponent<SpriteRenderer>(sprite);
    r.size = size;
    r.sortingOrder = draw_order::kBorder;
  };
  // Strips along one side from a to b (centres at offset, outside the wall).
  auto side = [&](glm::vec2 a, glm::vec2 b, glm::vec2 offset, float angle) {
    const float full = glm::length(b - a);
    const int count = WholeCount(full, 4.0f * thick);
    const float length = full / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
      const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
      piece("Border", art.border, a + (b - a) * t + offset, {length, thick}, angle);
    }
  };
  const float h = 0.5f * thick;
  side({lo.x, hi.y}, {hi.x, hi.y}, {0.0f, h}, 0.0f);     // top
  side({lo.x, lo.y}, {lo.x, hi.y}, {-h, 0.0f}, 90.0f);   // left
  side({lo.x, lo.y}, {hi.x, lo.y}, {0.0f, -h}, 180.0f);  // bottom
  side({hi.x, lo.y}, {hi.x, hi.y}, {h, 0.0f}, 270.0f);   // right
  piece("BorderCorner", art.borderCorner, {lo.x - h, hi.y + h}, {thick, thick}, 0.0f);
  piece("BorderCorner", art.borderCorner, {lo.x - h, lo.y - h}, {thick, thick}, 90.0f);
  piece("BorderCorner", art.borderCorner, {hi.x + h, lo.y - h}, {thick, thick}, 180.0f);
  piece("BorderCorner", art.borderCorner, {hi.x + h, hi.y + h}, {thick, thick}, 270.0f);
  return floor;
}

}  // namespace orb
