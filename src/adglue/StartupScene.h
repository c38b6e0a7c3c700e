#pragma once
// The start-up scene (build 1), from data/startup.json: the health notice
// with the loading display and the agreement panel (AgreementHealth), and,
// once per run, the persistent ad layer: the "AdCanvas" with the video
// overlay, the compliance pages and the eye panel; the "AutoAdSettings" that
// takes native commands; the ad eye's scheduler.
#include <cstdint>
#include <string>

#include "platform/core/Color.h"
#include "platform/services/AdService.h"

namespace orb {

class Engine;

inline constexpr int kStartupSceneBuildIndex = 1;

struct StartupSceneData {
  Color backgroundColor;
  std::string musicClip;  // empty: no music
  float adTimerSeconds = 30000.0f;
  float minimumNoticeSeconds = 0.0f;
  std::string healthTitle, healthNotice;  // phrases
  float videoSeconds = 5.0f;
  float eyeFirstTime = 180.0f, eyeRepeatTime = 120.0f;
  AdPlatform platform = AdPlatform::Google;
  bool isRongYao = false;
  std::string moreGamesUrl;
  // The free-coin screens of the game scene.
  std::string myGamesFile;  // under the data folder; empty: no my-games list
  int32_t videoAdsPrice = 1000;
  int32_t freeCoinItemsPerPage = 3;
};

StartupSceneData LoadStartupSceneData();  // DataError on a fault

struct StartupSceneOptions {
  // Without a window nobody reads the notice: it need not stay up.
  bool windowed = true;
};

void BuildStartupScene(Engine& engine, const StartupSceneData& data, const StartupSceneOptions& options = {});
void RegisterStartupScene(Engine& engine, StartupSceneData data, StartupSceneOptions options = {});

// The game scene's part of the ad layer: the GameScene component, the
// compliance buttons with their APKManager, the free-coin screens and the
// free-coins button; with the main menu they sit on its main view and its
// advert hooks call the ad service (GameSceneAdGlue.cpp).
void BuildGameSceneAdGlue(Engine& engine);
// The values of the last registered start-up data.
const StartupSceneData& AdGlueGameSceneValues();

}  // namespace orb
