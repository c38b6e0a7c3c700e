#include "scenes/ArenaTemplates.h"

#include "arena/XpFood.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/SpriteRenderer.h"
#include "scenes/TemplateParts.h"

namespace orb {
namespace {

GameObject& BuildItem(GameObject& parent, const MatchData& match, const ItemTemplateData& t, const std::string& sprite,
                      bool spriteOnChild) {
  Engine& engine = parent.engine();
  Engine::BuildScope scope(engine);
  GameObject& item = engine.CreateObject(t.tag, &parent);
  item.tag = t.tag;
  item.layer = LayerByName(match, t.layer).value_or(0);  // checked when the data was read
  item.transform.localScale = glm::vec3(t.scale, t.scale, 1.0f);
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
  const float tile = art.floorTileSize;
  for (float y = lo.y; y < hi.y - 0.001f; y += tile) {
    for (float x = lo.x; x < hi.x - 0.001f; x += tile) {
      GameObject& t = engine.CreateObject("Tile", &floor);
      t.transform.localPosition = glm::vec3(x + 0.5f * tile, y + 0.5f * tile, 0.0f);
      auto& r = t.AddComponent<SpriteRenderer>(art.floorTile);
      r.size = glm::vec2(tile, tile);
      r.sortingOrder = draw_order::kFloor;
    }
  }
  // Border strips are four times as long as thick (the picture's own shape),
  // laid along each edge just outside the walls.
  const float thick = art.borderThickness;
  const float length = 4.0f * thick;
  auto strip = [&](glm::vec2 at, float angle) {
    GameObject& s = engine.CreateObject("Border", &floor);
    s.transform.localPosition = glm::vec3(at, 0.0f);
    s.transform.SetLocalAngle(angle);
    auto& r = s.AddComponent<SpriteRenderer>(art.border);
    r.size = glm::vec2(length, thick);
    r.sortingOrder = draw_order::kBorder;
  };
  for (float x = lo.x - thick; x < hi.x + thick; x += length) {
    strip({x + 0.5f * length, hi.y + 0.5f * thick}, 0.0f);
    strip({x + 0.5f * length, lo.y - 0.5f * thick}, 180.0f);
  }
  for (float y = lo.y; y < hi.y; y += length) {
    strip({lo.x - 0.5f * thick, y + 0.5f * length}, 90.0f);
    strip({hi.x + 0.5f * thick, y + 0.5f * length}, 270.0f);
  }
  return floor;
}

}  // namespace orb
