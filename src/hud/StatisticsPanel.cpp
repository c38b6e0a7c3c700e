// The statistics panel after a death: the life's best score, kills, time
// alive and coins. Its exit ends the match: the HUD's refreshes stop, a
// closing arena finishes, and the screen goes back to the main menu.
#include <cmath>

#include <fmt/format.h>

#include "controls/VirtualJoystick.h"
#include "hud/HudFormat.h"
#include "hud/InGameUIManager.h"
#include "match/GameManager.h"
#include "menu/ProfileKeys.h"
#include "menu/MenuUIManager.h"
#include "platform/core/Math.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Graphic.h"
#include "sound/Sound.h"

namespace orb {
namespace {

// Fills and slides in the panel shown after a death, and takes the match's HUD down when the
// player leaves it. The exit click puts the panel away, sets the menu state, stops the refreshes
// through EndGame, wakes the main menu and hides the HUD last. SuccessVideoAds goes through the
// same exit before it restarts the game.
void SetActive(GameObject* object, bool active) {
  if (object) object->SetActive(active);
}

void PutAt(GameObject* panel, glm::vec2 place) {
  if (panel) panel->transform.SetLocalPosition(glm::vec3(place, 0.0f));
}

}  // namespace

// Each part is cut down to a whole number and wrapped: 3725.9 seconds gives 01, 02 and 05, and a
// life of 24 hours starts again at 00. The parts are padded here, so a translation needs only
// plain {0}, {1} and {2}.
std::string InGameUIManager::TimeAliveText(const std::string& format, float timeAlive) {
  const int32_t hours = TruncToInt(std::fmod(timeAlive / 3600.0f, 24.0f));
  const int32_t minutes = TruncToInt(std::fmod(timeAlive / 60.0f, 60.0f));
  const int32_t seconds = TruncToInt(std::fmod(timeAlive, 60.0f));
  return hud::FormatText(format, fmt::format("{:02d}", hours), fmt::format("{:02d}", minutes),
                         fmt::format("{:02d}", seconds));
}

void InGameUIManager::ShowPlayerStatisticPanel(int32_t score, int32_t totalKills, float timeAlive, int32_t earnedCoin,
                                               int32_t /*lastMass*/) {
  SetActive(playerStatisticPanel, true);
  // The panel must be active before this, since a slide stops at once on an inactive panel.
  if (playerStatisticPanel && gameObject().activeInHierarchy()) StartRoutine(PanelAnimationIn(playerStatisticPanel));
  if (exitPanel && exitPanel->activeSelf()) {
    exitPanel->SetActive(false);
    // Back at its hidden place, the exit panel starts its next slide from above the screen.
    PutAt(exitPanel, kPanelHiddenPlace);
  }
  if (playerStatisticPanelScoreText) {
    playerStatisticPanelScoreText->text = hud::FormatText(playerStatisticPanelScoreTextFormat, score);
  }
  if (playerStatisticPanelTotalKillsText) {
    playerStatisticPanelTotalKillsText->text = hud::FormatText(playerStatisticPanelTotalKillsTextFormat, totalKills);
  }
  if (playerStatisticPanelEarnedCoinText) {
    playerStatisticPanelEarnedCoinText->text = hud::FormatText(playerStatisticPanelEarnedCoinTextFormat, earnedCoin);
  }
  if (playerStatisticPanelTimeAliveText) {
    playerStatisticPanelTimeAliveText->text = TimeAliveText(playerStatisticPanelTimeAliveTextFormat, timeAlive);
  }
  SetActive(playerStatisticPanelVideoAdsButton, false);
  if (earnedCoin > 0) sound::PlayGameEffect(sound::Sfx::Coin);
}

void InGameUIManager::ClickPlayerStatisticPanelExitButton() {
  SetActive(playerStatisticPanel, false);
  SetActive(blackPanel, false);
  PutAt(playerStatisticPanel, kPanelHiddenPlace);
  // Set before EndGame, so the state is already Menu when ClosingArena runs.
  if (GameManager* gm = GameManager::instance) gm->currentGameState = GameManager::GameState::Menu;
  EndGame();
  ReturnToMainMenu();
  gameObject().SetActive(false);
}

void InGameUIManager::EndGame() {
  CancelInvoke("CheckScoreBoard");
  CancelInvoke("CheckPlayerUI");
  if (moveJoystick) moveJoystick->OnDeath();
  GameManager* gm = GameManager::instance;
  // Finishes the closing now instead of waiting for the countdown. The exit click hides the HUD
  // right afterwards, which ends a countdown still running before it can close the arena a second
  // time.
  if (gm && gm->isClosingArena) {
    SetActive(closingArenaPanel, false);
    closingDigit_ = 0;
    gm->ClosingArena();
  }
}

void InGameUIManager::ReturnToMainMenu() {
  gameObject().engine().MarkNewScreen();
  if (MenuUIManager* menu = MenuUIManager::instance) {
    menu->gameObject().SetActive(true);
    menu->Initialize();
  }
}

void InGameUIManager::SuccessVideoAds() {
  SetActive(playerStatisticPanelVideoAdsButton, false);
  Prefs::SetInt(profile::kCoin, SaturatingSub(Prefs::GetInt(profile::kCoin), currentVideoAdsCoin));
  ClickPlayerStatisticPanelExitButton();
  // Comes last, when the old match has ended and the menu has been initialised.
  if (GameManager* gm = GameManager::instance) gm->RestartGame();
}

}  // namespace orb
