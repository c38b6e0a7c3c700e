#include "scenes/GameScene.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "ai/AiController.h"
#include "arena/FarmManager.h"
#include "arena/XpFood.h"
#include "controls/FollowCamera.h"
#include "controls/VirtualJoystick.h"
#include "hud/InGameUIManager.h"
#include "match/Bomb.h"
#include "match/GameManager.h"
#include "match/NickNameList.h"
#include "match/PlayerController.h"
#include "match/UpdateManager.h"
#include "menu/MenuUIManager.h"
#include "platform/core/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "scenes/Autopilot.h"
#include "scenes/MatchInvariants.h"
#include "scenes/MatchStateReport.h"
#include "scenes/MatchStarter.h"

namespace orb {
namespace {

// "blob/body.svg" -> "blob/body": sprites are named without the extension.
std::string SpriteName(std::string path) {
  constexpr std::string_view ext = ".svg";
  if (path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0) {
    path.resize(path.size() - ext.size());
  }
  return path;
}

SceneArt ReadSceneArt(const DataObject& art) {
  SceneArt a;
  a.backgroundColor = art.ColorValue("backgroundColor");
  const DataObject sprites = art.Object("sprites");
  a.body = SpriteName(sprites.String("body"));
  a.ghost = SpriteName(sprites.String("ghost"));
  a.thorn = SpriteName(sprites.String("thorn"));
  a.tooth = SpriteName(sprites.String("tooth"));
  a.crown = SpriteName(sprites.String("crown"));
  a.megaFood = SpriteName(sprites.String("megaFood"));
  a.ghostBonus = SpriteName(sprites.String("ghostBonus"));
  a.portal = SpriteName(sprites.String("portal"));
  a.bombBlast = SpriteName(sprites.String("bombBlast"));
  a.floorTile = SpriteName(sprites.String("background"));
  a.border = SpriteName(sprites.String("border"));
  const DataObject floor = art.Object("floor");
  a.floorTileSize = floor.Float("tileSize", Between(1, 500));
  a.borderThickness = floor.Float("borderThickness", Between(0.1, 50));
  for (const std::string& f : sprites.Strings("food")) a.food.push_back(SpriteName(f));
  if (a.food.empty()) sprites.Fail("food", "must name at least one food sprite");
  for (const DataObject& s : art.Objects("skins")) a.skins.push_back({s.String("skinName"), SpriteName(s.String("sprite"))});
  for (const DataObject& f : art.Objects("fonts")) a.fonts.push_back({f.String("fontName"), f.String("family")});
  // The profile's first-run defaults name these.
  if (a.skins.empty() || a.skins.front().skinName != "Skin0") art.Fail("skins", "the first skin must be \"Skin0\"");
  if (a.fonts.empty() || a.fonts.front().fontName != "Font0") art.Fail("fonts", "the first font must be \"Font0\"");
  return a;
}

// The floor: a grid of tiles under everything, and the drawn edge on the
// walls, so a moving blob sees the ground pass and knows where the arena ends.
constexpr int kFloorOrder = -100;
constexpr int kBorderOrder = -90;

void BuildArenaFloor(Engine& engine, glm::vec2 lo, glm::vec2 hi, const SceneArt& art) {
  GameObject& floor = engine.CreateObject("Floor");
  const float tile = art.floorTileSize;
  for (float y = lo.y; y < hi.y - 0.001f; y += tile) {
    for (float x = lo.x; x < hi.x - 0.001f; x += tile) {
      GameObject& t = engine.CreateObject("Tile", &floor);
      t.transform.localPosition = glm::vec3(x + 0.5f * tile, y + 0.5f * tile, 0.0f);
      auto& r = t.AddComponent<SpriteRenderer>(art.floorTile);
      r.size = glm::vec2(tile, tile);
      r.sortingOrder = kFloorOrder;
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
    r.sortingOrder = kBorderOrder;
  };
  for (float x = lo.x - thick; x < hi.x + thick; x += length) {
    strip({x + 0.5f * length, hi.y + 0.5f * thick}, 0.0f);
    strip({x + 0.5f * length, lo.y - 0.5f * thick}, 180.0f);
  }
  for (float y = lo.y; y < hi.y; y += length) {
    strip({lo.x - 0.5f * thick, y + 0.5f * length}, 90.0f);
    strip({hi.x + 0.5f * thick, y + 0.5f * length}, 270.0f);
  }
}

int LayerOf(const MatchData& match, const std::string& name, const DataObject* where = nullptr) {
  const Layers& l = match.layers;
  if (name == "Player") return l.player;
  if (name == "Food") return l.food;
  if (name == "MegaFood") return l.megaFood;
  if (name == "GhostBonus") return l.ghostBonus;
  if (name == "Bomb") return l.bomb;
  if (name == "Block") return l.block;
  if (name == "Portal") return l.portal;
  if (where) where->Fail("layer", "'" + name + "' is not a layer of match.json");
  return 0;
}

GameObject& Node(GameObject& parent, const char* name, glm::vec3 position = glm::vec3(0.0f)) {
  GameObject& node = parent.engine().CreateObject(name, &parent);
  node.transform.localPosition = position;
  return node;
}

SpriteRenderer& Sprite(GameObject& node, const std::string& sprite, float size, int order) {
  auto& r = node.AddComponent<SpriteRenderer>(sprite);
  r.size = glm::vec2(size, size);
  r.sortingOrder = order;
  return r;
}

// Sorting orders of the blob's parts: behind the body, the body, on top.
constexpr int kBehindBody = 0;
constexpr int kBody = 1;
constexpr int kFace = 2;
constexpr int kCrown = 3;
constexpr int kLabel = 10;
constexpr int kItemLayer = -1;  // arena items under the blobs

}  // namespace

GameSceneData LoadGameSceneData() {
  GameSceneData d;
  d.match = LoadMatchData();
  d.arena = LoadArenaData(d.match.areaRangeX, d.match.areaRangeY);
  d.controls = LoadControlsData();
  d.art = ReadSceneArt(LoadData("art.json"));
  d.nickNames = NickNameList::Load();
  // Item layers must be layers of match.json.
  const DataObject arena = LoadData("arena.json");
  for (const ItemTemplateData* item : {&d.arena.foodPrefab, &d.arena.megaFoodPrefab, &d.arena.ghostBonusPrefab,
                                       &d.arena.portalPrefab}) {
    const std::string& n = item->layer;
    if (n != "Food" && n != "MegaFood" && n != "GhostBonus" && n != "Portal" && n != "Bomb" && n != "Block" &&
        n != "Player") {
      throw DataError("arena.json: field '" + item->tag + "Prefab.layer': '" + n + "' is not a layer of match.json");
    }
  }
  // The AI finds mega food and ghost bonuses through these masks.
  if (!(d.match.megaFoodLayerMask & LayerBit(LayerOf(d.match, d.arena.megaFoodPrefab.layer)))) {
    throw DataError("arena.json: field 'megaFoodPrefab.layer': must be a layer of megaFoodLayerMask in match.json");
  }
  if (!(d.match.ghostBonusLayerMask & LayerBit(LayerOf(d.match, d.arena.ghostBonusPrefab.layer)))) {
    throw DataError("arena.json: field 'ghostBonusPrefab.layer': must be a layer of ghostBonusLayerMask in match.json");
  }
  return d;
}

// ---------------------------------------------------------------- templates

PlayerController& BuildPlayer(GameObject& parent, const MatchData& match, const SceneArt& art) {
  Engine& engine = parent.engine();
  Engine::BuildScope scope(engine);
  const PlayerTemplateData& t = match.playerPrefab;
  const int layer = match.layers.player;

  GameObject& root = engine.CreateObject("Player", &parent);
  root.tag = "Player";
  root.layer = layer;
  auto& rb = root.AddComponent<Rigidbody2D>();
  rb.SetMass(t.bodyMass);
  rb.SetLinearDamping(t.linearDamping);

  GameObject& body = Node(root, "Body");
  body.tag = "Player";
  body.layer = layer;
  body.transform.localScale = glm::vec3(t.defaultPlayerSize, 1.0f);
  // The colliders scale with the body node but do not turn with it: a turn
  // would make the physics rebuild them every step.
  GameObject& hull = Node(root, "Hull");
  hull.tag = "Player";
  hull.layer = layer;
  hull.transform.localScale = body.transform.localScale;
  auto& circle = hull.AddComponent<CircleCollider2D>(t.circleRadius);
  auto& ghost = hull.AddComponent<PolygonCollider2D>(t.ghostPoints);
  ghost.SetEnabled(false);
  const float diameter = 2.0f * t.circleRadius;
  // The animation plays on its own node so that it never disturbs the body
  // node's scale, which the game eases towards the mass.
  GameObject& bodyLook = Node(body, "Look");
  auto& bodySprite = Sprite(bodyLook, art.body, diameter, kBody);
  auto& animator = bodyLook.AddComponent<Animator>();
  animator.clips = {{"squash", AnimationClip::Squash, 0.04f, 1.2f}};

  GameObject& face = Node(body, "Face", glm::vec3(-0.25f, 2.6f, 0.0f));
  auto& eye = Sprite(face, art.skins.front().sprite, t.faceSize, kFace);
  GameObject& thornNode = Node(body, "Thorn", glm::vec3(0.0f, 4.2f, 0.0f));
  auto& thorn = Sprite(thornNode, art.thorn, diameter, kBehindBody);
  // The crown takes the thorn's place and so rides on the thorn's node, which
  // the game mirrors to stay on top when the blob faces left.
  GameObject& crownNode = Node(thornNode, "Crown", glm::vec3(0.0f, 0.78f * diameter - 4.2f, 0.0f));
  auto& crown = Sprite(crownNode, art.crown, 0.62f * diameter, kCrown);
  crown.SetEnabled(false);
  GameObject& teeth = Node(body, "Teeth");
  GameObject& teethAnim = Node(teeth, "TeethAnim");
  for (int i = 0; i < t.teethCount; ++i) {
    // Fanned around the heading (+x), each turned to its angle.
    const float spread = t.teethCount > 1 ? 72.0f / static_cast<float>(t.teethCount - 1) : 0.0f;
    const float angle = -36.0f + spread * static_cast<float>(i);
    const float radians = glm::radians(angle);
    GameObject& tooth = Node(teethAnim, "Tooth",
                             glm::vec3(std::cos(radians), std::sin(radians), 0.0f) * (0.5f * diameter));
    tooth.transform.SetLocalAngle(angle);
    Sprite(tooth, art.tooth, 0.17f * diameter, kBehindBody);
  }

  GameObject& labelNode = Node(root, "NickName", glm::vec3(0.0f, 4.5f, 0.0f));
  auto& label = labelNode.AddComponent<TextRenderer>();
  label.characterSize = t.nickNameCharacterSize;
  label.fontFamily = art.fonts.front().family;
  label.sortingOrder = kLabel;
  label.bold = true;
  label.outline = 0.08f;  // legible over its own trail and any blob of its colour

  GameObject& trailNode = Node(root, "Trail");
  auto& trail = trailNode.AddComponent<TrailRenderer>();
  trail.time = t.trailTime;
  trail.sortingOrder = kBehindBody;
  trail.SetEnabled(false);

  GameObject& bombNode = Node(root, "Bomb");
  bombNode.tag = "Bomb";
  bombNode.layer = match.layers.bomb;
  bombNode.transform.localScale = glm::vec3(0.0f, 0.0f, 1.0f);
  auto& bomb = bombNode.AddComponent<Bomb>();
  bomb.bombSpeed = t.bombSpeed;
  auto& bombCollider = bombNode.AddComponent<CircleCollider2D>(t.bombRadius);
  bombCollider.SetTrigger(true);
  Sprite(bombNode, art.bombBlast, 2.0f * t.bombRadius, kItemLayer);
  bombNode.SetActive(false);

  auto& p = root.AddComponent<PlayerController>();
  p.rb = &rb;
  p.circleCollider = &circle;
  p.ghostCollider = &ghost;
  p.thisCollider = &circle;
  p.bombCollider = &bombCollider;
  p.shieldColor = t.shieldColor;
  p.sizeMultiplier = t.sizeMultiplier;
  p.circlePlayerSprite = art.body;
  p.ghostPlayerSprite = art.ghost;
  p.ghostTime = t.ghostTime;
  p.ghostMovementSpeedMultiplier = t.ghostMovementSpeedMultiplier;
  p.ghostSlowMovementSpeedMultiplier = t.ghostSlowMovementSpeedMultiplier;
  p.boostSpeed = t.boostSpeed;
  p.thisTrailRenderer = &trail;
  p.myBomb = &bomb;
  p.minMass = t.minMass;
  p.rotationSpeed = t.rotationSpeed;
  p.startMovementSpeed = t.startMovementSpeed;
  p.minMovementSpeed = t.minMovementSpeed;
  p.minGhostTime = t.minGhostTime;
  p.playerBodyRenderer = &bodySprite;
  p.eyeRenderer = &eye;
  p.crownRenderer = &crown;
  p.thornRenderer = &thorn;
  p.playerBodyAnimator = &animator;
  p.characterTransform = &body;
  p.teethsTransform = &teeth;
  p.teethAnimTransform = &teethAnim;
  p.nickNameTextMesh = &label;
  p.maxMass = t.maxMass;
  p.defaultPlayerSize = t.defaultPlayerSize;
  return p;
}

namespace {

GameObject& BuildItem(GameObject& parent, const MatchData& match, const ItemTemplateData& t, const std::string& sprite,
                      bool spriteOnChild) {
  Engine& engine = parent.engine();
  Engine::BuildScope scope(engine);
  GameObject& item = engine.CreateObject(t.tag, &parent);
  item.tag = t.tag;
  item.layer = LayerOf(match, t.layer);
  item.transform.localScale = glm::vec3(t.scale, t.scale, 1.0f);
  auto& collider = item.AddComponent<CircleCollider2D>(t.radius);
  collider.SetTrigger(true);
  GameObject& spriteNode = spriteOnChild ? Node(item, "Sprite") : item;
  Sprite(spriteNode, sprite, 2.0f * t.radius, kItemLayer);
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

// ---------------------------------------------------------------- the scene

void BuildGameScene(Engine& engine, const GameSceneData& data, const GameSceneOptions& options) {
  Engine::BuildScope scope(engine);
  const MatchData& m = data.match;
  // Copies the templates keep for the whole scene.
  auto shared = std::make_shared<GameSceneData>(data);
  NickNameList::Use(data.nickNames);

  GameObject& cameraObject = engine.CreateObject("Main Camera");
  cameraObject.transform.localPosition = glm::vec3(0.0f, 0.0f, -10.0f);
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.orthographicSize = data.controls.startOrthographicSize;
  camera.backgroundColor = data.art.backgroundColor;
  auto& follow = cameraObject.AddComponent<FollowCamera>();
  follow.followSpeed = data.controls.followSpeed;

  const glm::vec2 lo(static_cast<float>(m.areaRangeX[0]), static_cast<float>(m.areaRangeY[0]));
  const glm::vec2 hi(static_cast<float>(m.areaRangeX[1]), static_cast<float>(m.areaRangeY[1]));
  GameObject& walls = CreateArenaWalls(engine, lo, hi, m.layers.block);
  walls.tag = "Block";
  BuildArenaFloor(engine, lo, hi, data.art);

  GameObject& players = engine.CreateObject("Players");
  GameObject& bombs = engine.CreateObject("Bombs");

  GameObject& farmObject = engine.CreateObject("FarmManager");
  auto& farm = farmObject.AddComponent<FarmManager>();
  farm.foodCount = data.arena.foodCount;
  farm.megaFoodCount = data.arena.megaFoodCount;
  farm.ghostBonusCount = data.arena.ghostBonusCount;
  farm.portalCount = data.arena.portalCount;
  farm.ghostBonusRange = data.arena.ghostBonusRange;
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

  GameObject& menuObject = engine.CreateObject("MenuUI");
  auto& menu = menuObject.AddComponent<MenuUIManager>();
  for (size_t i = 0; i < data.art.skins.size(); ++i) {
    menu.skinItemDatas.push_back({data.art.skins[i].skinName, static_cast<int32_t>(i), 0, data.art.skins[i].sprite});
  }
  for (size_t i = 0; i < data.art.fonts.size(); ++i) {
    menu.fontItemDatas.push_back({data.art.fonts[i].fontName, static_cast<int32_t>(i), 0, data.art.fonts[i].family});
  }

  GameObject& hudObject = engine.CreateObject("InGameUI");
  hudObject.AddComponent<ui::Canvas>();
  hudObject.AddComponent<InGameUIManager>();
  VirtualJoystick* stickControl = nullptr;
  {
    GameObject& stick = engine.CreateObject("MoveJoystick", &hudObject);
    auto& rect = stick.AddComponent<ui::RectTransform>();
    rect.SetAnchor(glm::vec2(0.0f, 0.0f));
    rect.sizeDelta = data.controls.baseSize;
    rect.SetAnchoredPosition(glm::vec2(data.controls.baseSize.x, data.controls.baseSize.y));
    auto& base = stick.AddComponent<ui::Image>();
    base.sprite = "ui/joystick_base";
    GameObject& knobObject = engine.CreateObject("Knob", &stick);
    auto& knobRect = knobObject.AddComponent<ui::RectTransform>();
    knobRect.sizeDelta = data.controls.knobSize;
    auto& knob = knobObject.AddComponent<ui::Image>();
    knob.sprite = "ui/joystick_knob";
    auto& joystick = stick.AddComponent<VirtualJoystick>();
    joystick.bgImg = &base;
    joystick.jsImg = &knob;
    joystick.bgVisible = data.controls.bgVisible;
    joystick.joystickVisible = data.controls.joystickVisible;
    joystick.invisible = data.controls.invisible;
    stickControl = &joystick;
  }
  hudObject.SetActive(false);

  GameObject& managers = engine.CreateObject("GameManager");
  auto& gm = managers.AddComponent<GameManager>();
  gm.encryptedPrefsPassword = m.encryptedPrefsPassword;
  gm.encryptedPrefsSalt = m.encryptedPrefsSalt;
  gm.ffaModeLeaderboardIDiOS = m.ffaModeLeaderboardIDiOS;
  gm.teamModeLeaderboardIDiOS = m.teamModeLeaderboardIDiOS;
  gm.ffaModeLeaderboardIDAndroid = m.ffaModeLeaderboardIDAndroid;
  gm.teamModeLeaderboardIDAndroid = m.teamModeLeaderboardIDAndroid;
  gm.oneSignalAppID = m.oneSignalAppID;
  gm.playersParent = &players;
  gm.joinSameServerMaxCount = m.joinSameServerMaxCount;
  gm.playerLayerMask = m.playerLayerMask;
  gm.megaFoodLayerMask = m.megaFoodLayerMask;
  gm.ghostBonusLayerMask = m.ghostBonusLayerMask;
  gm.camera = &follow;
  gm.mainCamera = &camera;
  gm.currentGameMode = static_cast<GameManager::GameMode>(options.gameMode.value_or(m.currentGameMode));
  gm.playerCount = m.playerCount;
  gm.inGameObjectColors = m.inGameObjectColors;
  gm.teamModeRedColor = m.teamModeRedColor;
  gm.teamModeBlueColor = m.teamModeBlueColor;
  gm.tagModeRedColor = m.tagModeRedColor;
  gm.tagModeBlueColor = m.tagModeBlueColor;
  gm.tagModeGreenColor = m.tagModeGreenColor;
  gm.tagModePurpleColor = m.tagModePurpleColor;
  gm.areaRangeX = m.areaRangeX;
  gm.areaRangeY = m.areaRangeY;
  gm.playerPrefab = [shared](GameObject& parent) -> PlayerController& {
    return BuildPlayer(parent, shared->match, shared->art);
  };
  gm.internetConnection = m.internetConnection;
  gm.androidURL = m.androidURL;
  gm.appleID = m.appleID;
  gm.androidJointSoftURL = m.androidJointSoftURL;
  gm.appleJointSoftUrl = m.appleJointSoftUrl;
  gm.facebookUrl = m.facebookUrl;
  gm.twitterUrl = m.twitterUrl;
  gm.instagramUrl = m.instagramUrl;
  gm.youtubeURL = m.youtubeURL;
  gm.googlePlayStoreUrl = m.googlePlayStoreUrl;
  gm.AppStoreUrl = m.AppStoreUrl;
  gm.tagModeColorCount = m.tagModeColorCount;
  gm.bombsParent = &bombs;
  gm.eatingTolerance = m.eatingTolerance;
  managers.AddComponent<UpdateManager>();
  managers.AddComponent<MatchStateReport>();

  // TEMPORARY: matches start by themselves until the main menu exists.
  if (options.startMatchesAutomatically) managers.AddComponent<MatchStarter>();
  if (options.autopilot) managers.AddComponent<Autopilot>().joystick = stickControl;
  if (options.checkInvariants) managers.AddComponent<MatchInvariants>();
}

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

void RegisterGameScene(Engine& engine, GameSceneData data, GameSceneOptions options) {
  auto shared = std::make_shared<const GameSceneData>(std::move(data));
  engine.RegisterScene(kGameSceneBuildIndex, "Game", [shared, options](Engine& e) { BuildGameScene(e, *shared, options); });
}

}  // namespace orb
