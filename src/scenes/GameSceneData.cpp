/*
 * Gathers the scene's data from its loaders into one GameSceneData and refuses it when the pieces
 * do not fit together. The order matters: the arena is loaded with the match's area ranges, and
 * the menu with the skin and font names taken from the art. Item layers are checked last, since
 * that needs both match and arena data.
 */
#include "scenes/GameSceneData.h"

#include "match/NickNameList.h"
#include "menu/ProfileKeys.h"
#include "platform/core/Data.h"
#include "platform/physics/Physics.h"
#include "platform/services/Localization.h"

namespace orb {
namespace {

SceneArt ReadSceneArt(const DataObject& art) {
  SceneArt a;
  a.backgroundColor = art.ColorValue("backgroundColor");
  const DataObject sprites = art.Object("sprites");
  a.body = sprites.Sprite("body");
  a.ghost = sprites.Sprite("ghost");
  a.thorn = sprites.Sprite("thorn");
  a.tooth = sprites.Sprite("tooth");
  a.crown = sprites.Sprite("crown");
  a.megaFood = sprites.Sprite("megaFood");
  a.ghostBonus = sprites.Sprite("ghostBonus");
  a.portal = sprites.Sprite("portal");
  a.bombBlast = sprites.Sprite("bombBlast");
  a.floorTile = sprites.Sprite("background");
  a.border = sprites.Sprite("border");
  a.borderCorner = sprites.Sprite("borderCorner");
  const DataObject floor = art.Object("floor");
  // The lower limits stay above zero because BuildArenaFloor divides by both values. A tile size
  // of 30 on a span of 100 gives 3 whole tiles, each stretched to about 33.3.
  a.floorTileSize = floor.Float("tileSize", Between(1, 500));
  a.borderThickness = floor.Float("borderThickness", Between(0.1, 50));
  a.food = sprites.Sprites("food");
  // BuildFood picks a sprite by the remainder of dividing by this list's size, so an empty list
  // would make it divide by zero.
  if (a.food.empty()) sprites.Fail("food", "must name at least one food sprite");
  for (const DataObject& s : art.Objects("skins")) a.skins.push_back({s.String("skinName"), s.Sprite("sprite")});
  for (const DataObject& f : art.Objects("fonts")) a.fonts.push_back({f.String("fontName"), f.String("family")});
  // The profile's first-run defaults name these.
  if (a.skins.empty() || a.skins.front().skinName != profile::kDefaultSkin) {
    art.Fail("skins", "the first skin must be \"Skin0\"");
  }
  // empty() has to come first, as front() on an empty vector is undefined.
  if (a.fonts.empty() || a.fonts.front().fontName != profile::kDefaultFont) {
    art.Fail("fonts", "the first font must be \"Font0\"");
  }
  return a;
}

}  // namespace

// Names are matched exactly. BuildItem falls back to layer 0 for an unknown name, so
// LoadGameSceneData rejects such names before an item is built.
std::optional<int> LayerByName(const MatchData& match, const std::string& name) {
  const Layers& l = match.layers;
  if (name == "Player") return l.player;
  if (name == "Food") return l.food;
  if (name == "MegaFood") return l.megaFood;
  if (name == "GhostBonus") return l.ghostBonus;
  if (name == "Bomb") return l.bomb;
  if (name == "Block") return l.block;
  if (name == "Portal") return l.portal;
  return std::nullopt;
}

GameSceneData LoadGameSceneData() {
  GameSceneData d;
  d.match = LoadMatchData();
  d.arena = LoadArenaData(d.match.areaRangeX, d.match.areaRangeY);
  d.controls = LoadControlsData();
  d.hud = LoadHudData();
  d.art = ReadSceneArt(LoadData("art.json"));
  d.nickNames = NickNameList::Load();
  std::vector<std::string> skinNames, fontNames;
  for (const auto& skin : d.art.skins) skinNames.push_back(skin.skinName);
  for (const auto& font : d.art.fonts) fontNames.push_back(font.fontName);
  d.menu = LoadMenuData(skinNames, fontNames, Localization::LanguageNames());
  // Item layers must be layers of match.json.
  for (const ItemTemplateData* item : {&d.arena.foodPrefab, &d.arena.megaFoodPrefab, &d.arena.ghostBonusPrefab,
                                       &d.arena.portalPrefab}) {
    // This loop must stay ahead of the mask checks, which dereference LayerByName's result without
    // testing it.
    if (!LayerByName(d.match, item->layer)) {
      throw DataError("arena.json: field '" + item->tag + "Prefab.layer': '" + item->layer +
                      "' is not a layer of match.json");
    }
  }
  // The AI finds mega food and ghost bonuses through these masks.
  if (!(d.match.megaFoodLayerMask & LayerBit(*LayerByName(d.match, d.arena.megaFoodPrefab.layer)))) {
    throw DataError("arena.json: field 'megaFoodPrefab.layer': must be a layer of megaFoodLayerMask in match.json");
  }
  // The AND is zero when the mask shares no bit with the item's layer; the load then fails instead
  // of giving a match whose AI overlooks these items.
  if (!(d.match.ghostBonusLayerMask & LayerBit(*LayerByName(d.match, d.arena.ghostBonusPrefab.layer)))) {
    throw DataError("arena.json: field 'ghostBonusPrefab.layer': must be a layer of ghostBonusLayerMask in match.json");
  }
  return d;
}

}  // namespace orb
