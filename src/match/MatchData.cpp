/*
 * Turns the match and art data into a checked MatchData. LoadMatchData loads both sources and
 * ReadMatchData reads them key by key, with helpers for the ranges, layers, masks and player
 * template. Limits on a single value are passed along with the read, while rules between values
 * are tested afterwards and reported through Fail under the key concerned. Code after a Fail call
 * relies on it not returning. The match code can then divide, index and shift by these values
 * without testing them again.
 */
#include "match/MatchData.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/core/Data.h"

namespace orb {
namespace {

// Reads one axis of the arena as lower and upper bound. The length is tested before the elements
// are used, and the width is computed in 64 bits so that extreme bounds cannot overflow. [-4, 4]
// is 8 wide and fails; [-4, 5] passes and leaves 1 unit between the two margins.
std::array<int32_t, 2> ReadRange(const DataObject& data, std::string_view key) {
  const std::vector<int> range = data.Ints(key);
  if (range.size() != 2) data.Fail(key, "must hold two whole numbers [lower, upper]");
  // The spawn search draws 4 units in from each edge.
  if (int64_t{range[1]} - int64_t{range[0]} <= 8) data.Fail(key, "the range must be wider than 8");
  return {range[0], range[1]};
}

Layers ReadLayers(const DataObject& data) {
  const DataObject layers = data.Object("layers");
  Layers l;
  // Layers end at 31 because ReadMask turns each into one bit of a 32-bit mask.
  l.player = layers.Int("Player", Between(0, 31));
  l.food = layers.Int("Food", Between(0, 31));
  l.megaFood = layers.Int("MegaFood", Between(0, 31));
  l.ghostBonus = layers.Int("GhostBonus", Between(0, 31));
  l.bomb = layers.Int("Bomb", Between(0, 31));
  l.block = layers.Int("Block", Between(0, 31));
  l.portal = layers.Int("Portal", Between(0, 31));
  // Compares each pair once. Distinct layers are what let a mask bit stand for a single role, so a
  // new role has to be added to this list and to the names in ReadMask.
  const int all[] = {l.player, l.food, l.megaFood, l.ghostBonus, l.bomb, l.block, l.portal};
  for (size_t i = 0; i < std::size(all); ++i) {
    for (size_t j = i + 1; j < std::size(all); ++j) {
      if (all[i] == all[j]) data.Fail("layers", fmt::format("two roles share layer {}", all[i]));
    }
  }
  return l;
}

// Builds a bit mask from role names: with Player on layer 3 and Food on layer 5, naming both gives
// 8 + 32 = 40. A name listed twice sets the same bit again and changes nothing.
uint32_t ReadMask(const DataObject& data, std::string_view key, const Layers& layers) {
  uint32_t mask = 0;
  for (const std::string& name : data.Strings(key)) {
    // An unknown name ends in Fail, so -1 must not reach the shift below, where a negative count
    // would be undefined.
    int layer = -1;
    if (name == "Player") layer = layers.player;
    else if (name == "Food") layer = layers.food;
    else if (name == "MegaFood") layer = layers.megaFood;
    else if (name == "GhostBonus") layer = layers.ghostBonus;
    else if (name == "Bomb") layer = layers.bomb;
    else if (name == "Block") layer = layers.block;
    else if (name == "Portal") layer = layers.portal;
    else data.Fail(key, fmt::format("'{}' is not a layer of 'layers'", name));
    mask |= 1u << layer;
  }
  // Reached with 0 only when the list of names is empty, since each accepted name sets a bit.
  if (mask == 0) data.Fail(key, "must name at least one layer");
  return mask;
}

// Reads the values shared by all blobs. Lower and upper partners are compared once both are known,
// and the error goes to the key that breaks the order.
PlayerTemplateData ReadPlayerTemplate(const DataObject& p) {
  PlayerTemplateData t;
  t.sizeMultiplier = p.Float("sizeMultiplier", Above(0));
  // The camera rule divides by minMass.
  t.minMass = p.Int("minMass", Above(0));
  t.maxMass = p.Int("maxMass", Above(0));
  // Equal values are allowed, which gives a blob a single fixed mass limit.
  if (t.maxMass < t.minMass) p.Fail("maxMass", "must be at least minMass");
  t.startMovementSpeed = p.Float("startMovementSpeed", Above(0));
  t.minMovementSpeed = p.Float("minMovementSpeed", Above(0));
  if (t.minMovementSpeed > t.startMovementSpeed) p.Fail("minMovementSpeed", "must not exceed startMovementSpeed");
  t.rotationSpeed = p.Float("rotationSpeed", Above(0));
  t.ghostTime = p.Float("ghostTime", Above(0));
  t.minGhostTime = p.Float("minGhostTime", AtLeast(0));
  // The minimum may be 0, unlike ghostTime itself, which has to be positive.
  if (t.minGhostTime > t.ghostTime) p.Fail("minGhostTime", "must not exceed ghostTime");
  t.ghostMovementSpeedMultiplier = p.Float("ghostMovementSpeedMultiplier", Above(0));
  t.ghostSlowMovementSpeedMultiplier = p.Float("ghostSlowMovementSpeedMultiplier", Above(0));
  t.shieldColor = p.ColorValue("shieldColor");
  t.defaultPlayerSize = p.Vec2("defaultPlayerSize");
  // Written as a negated comparison so that NaN, which fails every comparison, is rejected as
  // well.
  if (!(t.defaultPlayerSize.x > 0.0f) || !(t.defaultPlayerSize.y > 0.0f)) {
    p.Fail("defaultPlayerSize", "both components must be positive");
  }
  t.boostSpeed = p.Int("boostSpeed", AtLeast(0));
  const DataObject body = p.Object("body");
  t.bodyMass = body.Float("mass", Above(0));
  t.linearDamping = body.Float("linearDamping", AtLeast(0));
  t.circleRadius = body.Float("circleRadius", Above(0));
  // The ghost outline, x and y in turn: a convex polygon of 3 to 8 points.
  const std::vector<float> flat = body.Floats("ghostPoints");
  // Counts numbers, not points: 6 to 16 of them, and an even count so that the pairing loop below
  // does not read past the end. Eight numbers make four points.
  if (flat.size() % 2 != 0 || flat.size() < 6 || flat.size() > 16) {
    body.Fail("ghostPoints", "must hold 3 to 8 points as x, y pairs in one list");
  }
  for (size_t i = 0; i < flat.size(); i += 2) t.ghostPoints.emplace_back(flat[i], flat[i + 1]);
  t.trailTime = p.Float("trailTime", Above(0));
  t.bombSpeed = p.Float("bombSpeed", Above(0));
  t.bombRadius = p.Float("bombRadius", Above(0));
  t.teethCount = p.Int("teethCount", Between(0, 16));
  t.faceSize = p.Float("faceSize", Above(0));
  t.nickNameCharacterSize = p.Float("nickNameCharacterSize", Above(0));
  return t;
}

}  // namespace

MatchData ReadMatchData(const DataObject& d, const DataObject& art) {
  MatchData m;
  m.encryptedPrefsPassword = d.String("encryptedPrefsPassword");
  m.encryptedPrefsSalt = d.String("encryptedPrefsSalt");
  m.ffaModeLeaderboardIDiOS = d.String("ffaModeLeaderboardIDiOS", true);
  m.teamModeLeaderboardIDiOS = d.String("teamModeLeaderboardIDiOS", true);
  m.ffaModeLeaderboardIDAndroid = d.String("ffaModeLeaderboardIDAndroid", true);
  m.teamModeLeaderboardIDAndroid = d.String("teamModeLeaderboardIDAndroid", true);
  m.oneSignalAppID = d.String("oneSignalAppID", true);
  m.joinSameServerMaxCount = d.Int("joinSameServerMaxCount", AtLeast(0));
  // Must come before the masks, which look up their layer numbers in it.
  m.layers = ReadLayers(d);
  m.playerLayerMask = ReadMask(d, "playerLayerMask", m.layers);
  m.megaFoodLayerMask = ReadMask(d, "megaFoodLayerMask", m.layers);
  m.ghostBonusLayerMask = ReadMask(d, "ghostBonusLayerMask", m.layers);
  // Leaves out 3, GameMode::Last, which the match code uses to mark that no arena is running yet.
  m.currentGameMode = d.Int("currentGameMode", Between(0, 2));
  // The arena-closing rule compares the tenth-heaviest blob.
  m.playerCount = d.Int("playerCount", Between(10, 10000));
  m.teamModeRedColor = d.ColorValue("teamModeRedColor");
  m.teamModeBlueColor = d.ColorValue("teamModeBlueColor");
  m.tagModeRedColor = d.ColorValue("tagModeRedColor");
  m.tagModeBlueColor = d.ColorValue("tagModeBlueColor");
  m.tagModeGreenColor = d.ColorValue("tagModeGreenColor");
  m.tagModePurpleColor = d.ColorValue("tagModePurpleColor");
  m.areaRangeX = ReadRange(d, "areaRangeX");
  m.areaRangeY = ReadRange(d, "areaRangeY");
  m.internetConnection = d.Bool("internetConnection");
  m.androidURL = d.String("androidURL");
  m.appleID = d.String("appleID", true);
  m.androidJointSoftURL = d.String("androidJointSoftURL");
  m.appleJointSoftUrl = d.String("appleJointSoftUrl", true);
  m.facebookUrl = d.String("facebookUrl");
  m.twitterUrl = d.String("twitterUrl");
  m.instagramUrl = d.String("instagramUrl");
  m.youtubeURL = d.String("youtubeURL");
  m.googlePlayStoreUrl = d.String("googlePlayStoreUrl", true);
  m.AppStoreUrl = d.String("AppStoreUrl", true);
  // The lower bound of 1 also keeps the division in the next block from dividing by zero.
  m.tagModeColorCount = d.Int("tagModeColorCount", Between(1, 4));
  {
    // The tag split closes a colour when it holds playerCount / tagModeColorCount
    // blobs (after its first blob when that is 0); four colours must seat everyone.
    const int64_t cap = m.playerCount / m.tagModeColorCount;
    // 10 players with 4 colours give a cap of 2 and 8 seats, so the setting fails; with 3 colours
    // the cap is 3 and 12 seats are enough. This mirrors the split in ChangeGameMode, so the two
    // must change together.
    const int64_t seats = 4 * std::max<int64_t>(cap, 1);
    if (m.playerCount > seats) {
      d.Fail("tagModeColorCount", fmt::format("four colours seat only {} of the {} players", seats, m.playerCount));
    }
  }
  // Eating rules are written for a tolerance below 1: equal masses bounce.
  m.eatingTolerance = d.Float("eatingTolerance", Between(0.01, 0.99));
  m.playerPrefab = ReadPlayerTemplate(d.Object("playerPrefab"));
  // Closes the reading of d, so a new key of the match data belongs above this line.
  d.Finish();

  m.inGameObjectColors = art.Colors("inGameObjectColors");
  // An empty list would leave nothing to pick a colour from.
  if (m.inGameObjectColors.empty()) art.Fail("inGameObjectColors", "must hold at least one colour");
  return m;
}

// Loads both sources afresh on each call and returns the result by value; nothing is cached here.
MatchData LoadMatchData() { return ReadMatchData(LoadData("match.json"), LoadData("art.json")); }

}  // namespace orb
