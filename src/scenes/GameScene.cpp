/*
 * Assembles the arena scene in one pass, from camera, walls and food field through menu and HUD to
 * the match manager, and registers that pass with the engine. The item and player templates are
 * stored as closures over one shared copy of the scene data, so they can create objects after the
 * build has returned. The two ways to register differ in when the data is read: at every load, or
 * once beforehand.
 */
#include "scenes/GameScene.h"

#include "adglue/StartupScene.h"
#include "controls/FollowCamera.h"
#include "match/GameManager.h"
#include "match/NickNameList.h"
#include "match/PlayerController.h"
#include "match/UpdateManager.h"
#include "arena/FarmManager.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "scenes/HudTemplate.h"
#include "scenes/MenuTemplate.h"
#include "sound/Sound.h"

namespace orb {

void BuildGameScene(Engine& engine, const GameSceneData& data, const GameSceneOptions& options) {
  Engine::BuildScope scope(engine);
  // Refers to the caller's data, so it is for use during this call only; the closures below go
  // through the shared copy instead.
  const MatchData& m = data.match;
  // Copies the templates keep for the whole scene.
  auto shared = std::make_shared<GameSceneData>(data);
  NickNameList::Use(data.nickNames);

  GameObject& cameraObject = engine.CreateObject("Main Camera");
  cameraObject.transform.SetLocalPosition(glm::vec3(0.0f, 0.0f, -10.0f));
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.orthographicSize = data.controls.startOrthographicSize;
  camera.backgroundColor = data.art.backgroundColor;
  auto& follow = cameraObject.AddComponent<FollowCamera>();
  follow.followSpeed = data.controls.followSpeed;

  // Index 0 holds the low end of a range and index 1 the high end. Walls and floor get the same
  // two corners, which keeps the drawn edge in line with the walls.
  const glm::vec2 lo(static_cast<float>(m.areaRangeX[0]), static_cast<float>(m.areaRangeY[0]));
  const glm::vec2 hi(static_cast<float>(m.areaRangeX[1]), static_cast<float>(m.areaRangeY[1]));
  GameObject& walls = CreateArenaWalls(engine, lo, hi, m.layers.block);
  walls.tag = "Block";
  BuildArenaFloor(engine, lo, hi, data.art);

  GameObject& players = engine.CreateObject("Players");
  GameObject& bombs = engine.CreateObject("Bombs");

  GameObject& farmObject = engine.CreateObject("FarmManager");
  auto& farm = farmObject.AddComponent<FarmManager>();
  // The cast limits the assignment to the FarmSettings part and leaves the component's other
  // members alone.
  static_cast<FarmSettings&>(farm) = data.arena;
  // On the heap because the closure outlives this function, and its copies must share one count.
  // With three food sprites, shapes 0, 1, 2, 3 give sprites 0, 1, 2, 0, as BuildFood takes the
  // remainder.
  auto shape = std::make_shared<int>(0);
  farm.foodPrefab = [shared, shape](GameObject& parent) -> GameObject& {
    return BuildFood(parent, shared->match, shared->arena, shared->art, (*shape)++);
  };
  farm.megaFoodPrefab = [shared](GameObject& parent) -> GameObject& {
    return BuildMegaFood(parent, shared->match, shared->arena, shared->art);
  };
  farm.ghostBonusPrefab = [shared](GameObject& parent) -> GameObject& {
    return BuildGhostBonus(parent, shared->match, shared->arena, shared->art);
  };
  farm.portalPrefab = [shared](GameObject& parent) -> GameObject& {
    return BuildPortal(parent, shared->match, shared->arena, shared->art);
  };

  BuildMenu(engine, data);
  const HudScreen hud = BuildHud(engine, data);

  GameObject& managers = engine.CreateObject("GameManager");
  auto& gm = managers.AddComponent<GameManager>();
  static_cast<MatchSettings&>(gm) = m;
  // A mode in the options wins over the data's. The cast does not check the number, so it must be
  // one of GameMode's values.
  gm.currentGameMode = static_cast<GameManager::GameMode>(options.gameMode.value_or(m.currentGameMode));
  gm.playersParent = &players;
  gm.bombsParent = &bombs;
  gm.camera = &follow;
  gm.mainCamera = &camera;
  gm.playerPrefab = [shared](GameObject& parent) -> PlayerController& {
    return BuildPlayer(parent, shared->match, shared->art);
  };
  managers.AddComponent<UpdateManager>();

  // The program's own machinery for its runs (start path, pilot, checks).
  if (options.addRunHarness) options.addRunHarness(GameSceneParts{managers, hud.joystick});

  // The effects' caps start afresh with the scene's clock; the music loop is
  // the start-up scene's "AdAndMusic".
  sound::ResetGameEffects();
  BuildGameSceneAdGlue(engine);
}

// The match is exact, so "FFA" gives nothing. In GameSceneOptions an empty mode means the scene
// data's own, so a caller who wants to reject a wrong name must test the result first.
std::optional<int32_t> GameModeByName(std::string_view name) {
  if (name == "ffa") return static_cast<int32_t>(GameManager::GameMode::自由);
  if (name == "teams") return static_cast<int32_t>(GameManager::GameMode::团队);
  if (name == "tag") return static_cast<int32_t>(GameManager::GameMode::标记);
  return std::nullopt;
}

void RegisterGameScene(Engine& engine, GameSceneOptions options) {
  engine.RegisterScene(kGameSceneBuildIndex, "Game", [options](Engine& e) {
    BuildGameScene(e, LoadGameSceneData(), options);
  });
}

// The data is moved into one constant object that copies of the closure share, so every load
// starts from the same values without reading the files again.
void RegisterGameScene(Engine& engine, GameSceneData data, GameSceneOptions options) {
  auto shared = std::make_shared<const GameSceneData>(std::move(data));
  engine.RegisterScene(kGameSceneBuildIndex, "Game", [shared, options](Engine& e) { BuildGameScene(e, *shared, options); });
}

}  // namespace orb
