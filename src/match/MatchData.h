#pragma once
// Scene data of the match: the arena settings of GameManager and the player
// template, read from data/match.json (and the shared palette of art.json).
// The loader checks every limit the game relies on and throws orb::DataError
// naming the file and the field.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Color.h"

namespace orb {

class DataObject;

// Physics layers of the scene's objects, by role.
struct Layers {
  int player = 8;
  int food = 9;
  int megaFood = 10;
  int ghostBonus = 11;
  int bomb = 12;
  int block = 13;
  int portal = 14;
};

// The player controller's settings: PlayerController carries them as its
// base, so they read as its own fields.
struct PlayerSettings {
  float sizeMultiplier = 1000.0f;
  int32_t minMass = 10;
  int32_t maxMass = 10000;
  float startMovementSpeed = 110.0f;
  float minMovementSpeed = 45.0f;
  float rotationSpeed = 6.0f;  // AI blobs; the user's is set to 8 by Initialize
  float ghostTime = 10.0f;
  float minGhostTime = 2.5f;
  float ghostMovementSpeedMultiplier = 1.25f;
  float ghostSlowMovementSpeedMultiplier = 0.45f;
  Color shieldColor{1.0f, 1.0f, 1.0f, 0.55f};
  glm::vec2 defaultPlayerSize{0.5f, 0.5f};
  int32_t boostSpeed = 100;  // before the first mass change of a run
};

// Everything the player template is built from: the controller's settings
// and the parts the template alone uses.
struct PlayerTemplateData : PlayerSettings {
  // Physical body: rigid body mass and damping; colliders in body-node units.
  float bodyMass = 1.0f;
  float linearDamping = 4.0f;
  float circleRadius = 5.0f;
  std::vector<glm::vec2> ghostPoints;
  float trailTime = 0.35f;
  float bombSpeed = 3.0f;
  float bombRadius = 5.0f;
  int teethCount = 5;
  float faceSize = 7.0f;             // the face picture's size on the body node
  float nickNameCharacterSize = 0.12f;  // world units per font size unit of the label
};

// The match manager's settings: GameManager carries them as its base, so
// they read as its own fields (GameManager::instance->areaRangeX).
struct MatchSettings {
  std::string encryptedPrefsPassword;
  std::string encryptedPrefsSalt;
  std::string ffaModeLeaderboardIDiOS;
  std::string teamModeLeaderboardIDiOS;
  std::string ffaModeLeaderboardIDAndroid;
  std::string teamModeLeaderboardIDAndroid;
  std::string oneSignalAppID;
  int32_t joinSameServerMaxCount = 5;
  uint32_t playerLayerMask = 0;
  uint32_t megaFoodLayerMask = 0;
  uint32_t ghostBonusLayerMask = 0;
  int32_t playerCount = 24;
  std::vector<Color> inGameObjectColors;
  Color teamModeRedColor;
  Color teamModeBlueColor;
  Color tagModeRedColor;
  Color tagModeBlueColor;
  Color tagModeGreenColor;
  Color tagModePurpleColor;
  std::array<int32_t, 2> areaRangeX{-250, 250};
  std::array<int32_t, 2> areaRangeY{-250, 250};
  bool internetConnection = true;
  std::string androidURL;
  std::string appleID;
  std::string androidJointSoftURL;
  std::string appleJointSoftUrl;
  std::string facebookUrl;
  std::string twitterUrl;
  std::string instagramUrl;
  std::string youtubeURL;
  std::string googlePlayStoreUrl;
  std::string AppStoreUrl;
  int32_t tagModeColorCount = 4;
  float eatingTolerance = 0.8f;
};

struct MatchData : MatchSettings {
  Layers layers;
  int32_t currentGameMode = 0;  // the mode the arena starts in
  PlayerTemplateData playerPrefab;
};

// Reads match.json (and the palette "inGameObjectColors" of art.json) from
// the data root.
MatchData LoadMatchData();
// The same from parsed objects (tests feed broken copies through this).
MatchData ReadMatchData(const DataObject& match, const DataObject& art);

}  // namespace orb
