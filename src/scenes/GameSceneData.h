#pragma once
// The scene data the game scene is built from: data/match.json, arena.json,
// controls.json, hud.json, art.json, menu.json and nicknames.json, read and checked together.
#include <optional>
#include <string>
#include <vector>

#include "arena/ArenaData.h"
#include "controls/ControlsData.h"
#include "hud/HudData.h"
#include "match/MatchData.h"
#include "menu/MenuData.h"
#include "platform/core/Color.h"

namespace orb {

// The parts of art.json the scene uses: sprites by role, catalogues, colours.
struct SceneArt {
  Color backgroundColor;
  std::string body, ghost, thorn, tooth, crown, megaFood, ghostBonus, portal, bombBlast;
  std::string floorTile, border;        // the arena's floor grid and its drawn edge
  std::string borderCorner;             // the square where two edge strips meet
  float floorTileSize = 25.0f;          // world units per floor tile
  float borderThickness = 4.0f;         // world units
  std::vector<std::string> food;  // the food shapes, used in turn
  struct Skin {
    std::string skinName, sprite;
  };
  struct Font {
    std::string fontName, family;
  };
  std::vector<Skin> skins;
  std::vector<Font> fonts;
};

struct GameSceneData {
  MatchData match;
  ArenaData arena;
  ControlsData controls;
  HudData hud;
  SceneArt art;
  MenuData menu;  // data/menu.json
  std::vector<std::string> nickNames;  // data/nicknames.json
};

// Reads and checks every file the scene is built from (DataError on a fault).
GameSceneData LoadGameSceneData();

// The layer number of a layer named in arena.json ("Food", "Portal", …), or
// nothing for a name match.json does not define.
std::optional<int> LayerByName(const MatchData& match, const std::string& name);

}  // namespace orb
