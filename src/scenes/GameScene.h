#pragma once
// The game scene (build number 2): the match manager and its driver, the
// players created from the player template, the food field and its item
// templates, the arena walls, the follow camera, the menu and HUD roots with
// the joystick. Everything is filled from scene data (data/match.json,
// arena.json, controls.json, art.json).
//
// Sections: scene data · templates · the scene.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arena/ArenaData.h"
#include "controls/ControlsData.h"
#include "match/MatchData.h"
#include "platform/core/Color.h"
#include "platform/core/Object.h"

namespace orb {

class Engine;
class PlayerController;

inline constexpr int kGameSceneBuildIndex = 2;

// The parts of art.json the scene uses: sprites by role, catalogues, colours.
struct SceneArt {
  Color backgroundColor;
  std::string body, ghost, thorn, tooth, crown, megaFood, ghostBonus, portal, bombBlast;
  std::string floorTile, border;        // the arena's floor grid and its drawn edge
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
  SceneArt art;
  std::vector<std::string> nickNames;  // data/nicknames.json
};

// Reads and checks every file the scene is built from (DataError on a fault).
GameSceneData LoadGameSceneData();

// ---------------------------------------------------------------- templates

// A player: the root carries the body and the controller; the body node
// turns and scales with the face, thorn, crown and teeth on it; the colliders
// sit on a node that only scales with it; the label, the trail and the
// player's own inactive bomb sit under the root.
PlayerController& BuildPlayer(GameObject& parent, const MatchData& match, const SceneArt& art);
// The four arena items, each a child of parent.
GameObject& BuildFood(GameObject& parent, const MatchData& match, const ArenaData& arena, const SceneArt& art,
                      int shape);
GameObject& BuildMegaFood(GameObject& parent, const MatchData& match, const ArenaData& arena, const SceneArt& art);
GameObject& BuildGhostBonus(GameObject& parent, const MatchData& match, const ArenaData& arena, const SceneArt& art);
GameObject& BuildPortal(GameObject& parent, const MatchData& match, const ArenaData& arena, const SceneArt& art);

// ---------------------------------------------------------------- the scene

struct GameSceneOptions {
  // Until the main menu exists, a match starts on the first frame and again
  // a few seconds after each death of the user (see MatchStarter.h).
  bool startMatchesAutomatically = true;
  // A pilot (the AI brain, Professional) plays the user's blob through the
  // joystick; headless runs also check the match invariants every frame.
  bool autopilot = false;
  bool checkInvariants = false;
  // The game mode the arena starts in, in place of the scene data's.
  std::optional<int32_t> gameMode;
};

// "ffa", "teams", "tag" -> the game mode's number; nothing for other names.
std::optional<int32_t> GameModeByName(std::string_view name);

// Builds the scene into the engine (inside the caller's build scope or its own).
void BuildGameScene(Engine& engine, const GameSceneData& data, const GameSceneOptions& options = {});
// Registers the scene under its build number; data is read when it loads.
void RegisterGameScene(Engine& engine, GameSceneOptions options = {});
// The same with data already read (start-up checks it before the first frame).
void RegisterGameScene(Engine& engine, GameSceneData data, GameSceneOptions options);

}  // namespace orb
