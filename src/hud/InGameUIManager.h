#pragma once
// The in-match HUD: one component on the HUD's screen, reached through
// InGameUIManager::instance. Its members are spread over four files:
//
//   Scoreboard.cpp        the ranking rows, the score text, the leader mark,
//                         runaway damping and the arena-closing trigger
//   Notifications.cpp     the kill and tag-end banner, panel slides, the
//                         closing countdown, the translated formats
//   HudControls.cpp       start of a match, joystick press, boost and bomb
//                         buttons, keys and controller, pause and exit panel
//   StatisticsPanel.cpp   the panel after a death and the end of the match
//   HudState.cpp          what the automation channel's `state` reports
//
// The screen's objects are built by the HUD template (scenes/HudScreen.cpp)
// from data/hud.json; nothing here creates UI.
#include <functional>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "match/PlayerController.h"
#include "platform/core/Color.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace orb {

class GameObject;
class VirtualJoystick;
namespace ui {
class Button;
class Image;
class RectTransform;
class Text;
struct PointerEventData;
}  // namespace ui

class InGameUIManager : public Component, public SingleInstance<InGameUIManager> {
 public:
  InGameUIManager() : SingleInstance(this) {}

  enum class NotificationType : int32_t { KillNotification = 0, TagModeEndNotification = 1, CustomNotification = 2 };
  using TagModeColor = PlayerController::TagModeColor;

  // Where a panel rests while hidden: above the screen.
  static constexpr glm::vec2 kPanelHiddenPlace{0.0f, 1080.0f};

  // ---------------------------------------------------------------- scoreboard
  ui::Text* scoreText = nullptr;
  int32_t scoreBarCount = 0;
  // The tenth place above this closes the arena.
  int32_t closingMass = 10000;
  std::vector<ui::Image*> scoreBarBackgrounds;
  std::vector<ui::Text*> scoreBarTexts;
  std::string scoreBoardTextFormat;
  std::string scoreBoardTagModeTextFormat;
  Color scoreBoardDefaultColor;
  Color scoreBoardRedColor;
  Color scoreBoardBlueColor;
  Color scoreBoardGreenColor;
  Color scoreBoardPurpleColor;

  // Rows of the arena is regenerated: prepared for the mode.
  void InitScoreBoard();
  // One refresh (a repeating timed call during a match).
  void CheckScoreBoard();
  void CheckFirstThreePlayer(PlayerController& player1, PlayerController& player2, PlayerController& player3);
  void CheckTenthPlayer(PlayerController& tenthPlayer);
  // The user's mass changed: the score text follows.
  void CheckScoreText();

  // ---------------------------------------------------------------- notifications and panels
  ui::Image* customNotification = nullptr;
  ui::Text* customNotificationText = nullptr;
  std::string killNotificationTextFormat;
  std::string TagModeEndNotificationTextFormat;
  GameObject* closingArenaPanel = nullptr;
  ui::Text* closingArenaRemainingTimeText = nullptr;
  GameObject* ignoreRaycastPanel = nullptr;
  GameObject* blackPanel = nullptr;

  void CheckLocalizationTextFormat();
  void ShowCustomNotification(NotificationType type, const std::string& name = {},
                              TagModeColor winColor = TagModeColor::Red);
  Routine ShowCustomNotificationAnim(NotificationType type, std::string name, TagModeColor winColor);
  Routine PanelAnimationIn(GameObject* panel);
  Routine PanelAnimationOut(GameObject* panel);
  // The 3-2-1 countdown of a closing arena, ending in GameManager::ClosingArena.
  Routine ClosingArena();
  void CloseArena();

  // ---------------------------------------------------------------- controls and pause
  VirtualJoystick* moveJoystick = nullptr;
  bool isClickedMoveJoystick = false;
  std::optional<glm::vec2> moveJoystickLastPos;
  ui::RectTransform* buttonsPanel = nullptr;
  ui::Button* pauseButton = nullptr;
  ui::Button* boostButton = nullptr;
  ui::Button* bombButton = nullptr;
  ui::Image* boostImage = nullptr;
  ui::Image* bombImage = nullptr;
  ui::Text* bombCountText = nullptr;
  GameObject* exitPanel = nullptr;
  // The joystick's touch area (read by no rule; the press arrives from it).
  GameObject* moveArea = nullptr;

  // Start of every match, after the HUD's screen is shown.
  void Initialize();
  void CheckPlayerUI();
  void CheckPlayerBombCount(bool active);
  void ChangeBoostButtonStatus(bool active);
  void ChangeBombButtonStatus(bool active);
  void CheckButtonPositions();
  void ClickMoveJoystick(const ui::PointerEventData& event);
  void ClickBoostButton();
  void ClickBombButton();
  void ClickPauseButton();
  void ClickExitPanelAnswer(bool answer);

  // Keys Z and X, Escape, and a controller's A, B and Start.
  void Update() override;
  void Awake() override;
  void OnDestroy() override;

  // ---------------------------------------------------------------- statistics panel
  GameObject* playerStatisticPanel = nullptr;
  ui::Text* playerStatisticPanelScoreText = nullptr;
  ui::Text* playerStatisticPanelTotalKillsText = nullptr;
  ui::Text* playerStatisticPanelTimeAliveText = nullptr;
  ui::Text* playerStatisticPanelEarnedCoinText = nullptr;
  GameObject* playerStatisticPanelVideoAdsButton = nullptr;
  ui::Button* playerStatisticPanelExitButton = nullptr;
  std::string playerStatisticPanelScoreTextFormat;
  std::string playerStatisticPanelTotalKillsTextFormat;
  std::string playerStatisticPanelTimeAliveTextFormat;
  std::string playerStatisticPanelEarnedCoinTextFormat;
  int32_t currentVideoAdsCoin = 0;

  void ShowPlayerStatisticPanel(int32_t score, int32_t totalKills, float timeAlive, int32_t earnedCoin,
                                int32_t lastMass);
  void ClickPlayerStatisticPanelExitButton();
  void EndGame();
  void ClickPlayerStatisticPanelVideoAdsButton() {}
  void SuccessVideoAds();

  // The statistics panel's exit hands the screen to the main menu, which
  // initialises again (its Play starts the next match).
  void ReturnToMainMenu();

  // The statistics panel's time text for a life of timeAlive seconds.
  static std::string TimeAliveText(const std::string& format, float timeAlive);

  // ---------------------------------------------------------------- automation
  // The HUD as the player sees it (automation `state`, key "hud").
  nlohmann::json StateReport() const;
  // The countdown digit on show, or 0 when the closing panel is hidden.
  int closingDigit() const { return closingDigit_; }

 private:
  // The colour and phrase name of a tag colour's rows and banner.
  const Color& TagColor(TagModeColor color) const;
  static const char* TagPhrase(TagModeColor color);
  void FillRow(size_t row, int32_t rank, const PlayerController& player, bool teams);
  void SetButtonStatus(ui::Button* button, ui::Image* icon, bool active);

  std::vector<PlayerController*> ranking_;  // scratch of the refresh, no allocation per call
  int closingDigit_ = 0;
  int stateProvider_ = 0;
};

}  // namespace orb
