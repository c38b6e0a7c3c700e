#pragma once
// The game scene (build number 2): the match manager and its driver, the
// players created from the player template, the food field and its item
// templates, the arena walls and floor, the follow camera, the menu and the
// HUD with the joystick. Everything is filled from scene data (data/match.json,
// arena.json, controls.json, art.json); the templates live in their own files.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "scenes/ArenaTemplates.h"
#include "scenes/GameSceneData.h"
#include "scenes/PlayerTemplate.h"

namespace orb {

class Engine;
class GameObject;
class VirtualJoystick;

inline constexpr int kGameSceneBuildIndex = 2;

// What a program may add to after the scene is built: the object carrying
// the match's managers, and the HUD's move joystick.
struct GameSceneParts {
  GameObject& managers;
  VirtualJoystick& joystick;
};

struct GameSceneOptions {
  // The game mode the arena starts in, in place of the scene data's.
  std::optional<int32_t> gameMode{};
  // Called once at the end of the build (the program's run harness: its
  // start path, the pilot, the invariant checks; see src/app/RunHarness.h).
  std::function<void(const GameSceneParts&)> addRunHarness{};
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
