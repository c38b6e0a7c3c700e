// The HUD's controls: the start of a match, the joystick's press, the boost
// and bomb buttons with their looks and the bomb count, the button side, the
// keys and the controller, and the pause button with its exit panel. The
// match runs on behind the panel.
#include <cmath>
#include <string>

#include "controls/VirtualJoystick.h"
#include "hud/InGameUIManager.h"
#include "hud/JoystickArea.h"
#include "match/GameManager.h"
#include "menu/ProfileKeys.h"
#include "match/PlayerController.h"
#include "platform/core/Log.h"
#include "platform/core/Stats.h"
#include "platform/render/Input.h"
#include "platform/services/AdService.h"
#include "platform/services/Automation.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "sound/Sound.h"

namespace orb {
namespace {

constexpr float kScoreBoardFirst = 0.1f;
constexpr float kScoreBoardPeriod = 1.25f;
constexpr float kPlayerUiFirst = 0.2f;
constexpr float kPlayerUiPeriod = 0.2f;
constexpr uint8_t kEnabledAlpha = 130;
constexpr uint8_t kDisabledAlpha = 50;

// The ad layer's first kind of interstitial. The HUD does not wait for it and
// reads nothing back.
void RequestInterstitial() { AdService::ShowInterstitial(); }

PlayerController* User() { return GameManager::instance ? GameManager::instance->playerInGame : nullptr; }

}  // namespace

void InGameUIManager::Awake() {
  stateProvider_ = Automation::AddStateProvider("hud", [this] { return StateReport(); });
}

void InGameUIManager::OnDestroy() {
  if (stateProvider_) Automation::RemoveStateProvider(stateProvider_);
  stateProvider_ = 0;
}

void InGameUIManager::Initialize() {
  InvokeRepeating("CheckScoreBoard", kScoreBoardFirst, kScoreBoardPeriod, [this] { CheckScoreBoard(); });
  InvokeRepeating("CheckPlayerUI", kPlayerUiFirst, kPlayerUiPeriod, [this] { CheckPlayerUI(); });
  CheckLocalizationTextFormat();
  CheckButtonPositions();
  if (moveJoystick) moveJoystick->gameObject().SetActive(true);
  if (boostButton) boostButton->gameObject().SetActive(true);
  if (bombButton) bombButton->gameObject().SetActive(true);
}

void InGameUIManager::CheckPlayerUI() {
  const PlayerController* user = User();
  if (!user) return;
  if (user->currentCharacterType == PlayerController::CharacterType::Ghost) {
    CheckPlayerBombCount(false);
    ChangeBoostButtonStatus(false);
  } else {
    CheckPlayerBombCount(user->isCanThrowBomb);
    ChangeBoostButtonStatus(user->isCanBoost);
  }
}

void InGameUIManager::CheckPlayerBombCount(bool active) {
  const PlayerController* user = User();
  if (!user) return;
  if (bombCountText) bombCountText->text = std::to_string(user->bombCount);
  ChangeBombButtonStatus(active && user->bombCount > 0);
}

void InGameUIManager::SetButtonStatus(ui::Button* button, ui::Image* icon, bool active) {
  if (button) button->interactable = active;
  if (!icon) return;
  // The icon keeps its red, green and blue as 8-bit channels; only the alpha byte changes.
  auto byte = [](float c) { return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
  Color c = icon->color;
  c.r = static_cast<float>(byte(c.r)) / 255.0f;
  c.g = static_cast<float>(byte(c.g)) / 255.0f;
  c.b = static_cast<float>(byte(c.b)) / 255.0f;
  c.a = static_cast<float>(active ? kEnabledAlpha : kDisabledAlpha) / 255.0f;
  icon->color = c;
}

void InGameUIManager::ChangeBoostButtonStatus(bool active) { SetButtonStatus(boostButton, boostImage, active); }

void InGameUIManager::ChangeBombButtonStatus(bool active) { SetButtonStatus(bombButton, bombImage, active); }

void InGameUIManager::CheckButtonPositions() {
  if (!buttonsPanel) return;
  const int32_t side = Prefs::GetInt(profile::kButtonPositions);
  if (side == 1) {
    buttonsPanel->SetAnchor(glm::vec2(1.0f, 0.0f));
    buttonsPanel->SetAnchoredPosition(glm::vec2(-305.0f, 150.0f));
  } else if (side == -1) {
    buttonsPanel->SetAnchor(glm::vec2(0.0f, 0.0f));
    buttonsPanel->SetAnchoredPosition(glm::vec2(305.0f, 150.0f));
  }
}

void InGameUIManager::ClickMoveJoystick(const ui::PointerEventData& event) {
  if (!moveJoystick) return;
  VirtualJoystick& stick = *moveJoystick;
  if (stick.bgImg) {
    stick.bgImg->color = stick.bgVisible;
    stick.bgImg->raycastTarget = true;
  }
  if (stick.jsImg) {
    stick.jsImg->color = stick.joystickVisible;
    stick.jsImg->raycastTarget = true;
  }
  stick.isClicked = true;
  if (auto* rect = stick.gameObject().GetComponent<ui::RectTransform>()) {
    rect->SetScreenPosition(moveJoystickLastPos.value_or(event.position));
  }
  isClickedMoveJoystick = true;
}

void InGameUIManager::ClickBoostButton() {
  PlayerController* user = User();
  if (user && user->gameObject().activeInHierarchy()) user->Boost();
}

void InGameUIManager::ClickBombButton() {
  PlayerController* user = User();
  if (user && user->gameObject().activeInHierarchy() && user->bombCount > 0) user->ThrowBomb();
}

void InGameUIManager::ClickPauseButton() {
  RequestInterstitial();
  const GameManager* gm = GameManager::instance;
  if (gm && gm->isClosingArena) return;
  if (!exitPanel) return;
  exitPanel->SetActive(true);
  StartRoutine(PanelAnimationIn(exitPanel));
}

void InGameUIManager::ClickExitPanelAnswer(bool answer) {
  if (exitPanel && exitPanel->activeSelf()) StartRoutine(PanelAnimationOut(exitPanel));
  if (!answer) return;
  // Only a living blob can leave: a second death would book the results twice.
  PlayerController* user = User();
  if (user && user->gameObject().activeInHierarchy() && !user->isDeath) user->TakingDamage();
}

void InGameUIManager::Update() {
  // Keys and a controller's buttons act like the HUD's buttons, boost first.
  if (Input::GetKeyDown(Key::Z) || Input::GetControllerButtonDown(GamepadButton::A)) ClickBoostButton();
  if (Input::GetKeyDown(Key::X) || Input::GetControllerButtonDown(GamepadButton::B)) ClickBombButton();
  if (Input::GetKeyDown(Key::Escape) || Input::GetControllerButtonDown(GamepadButton::Start)) {
    // The pause button while it can be reached; on the open question it
    // answers no; behind the statistics panel it does nothing.
    const bool asking = exitPanel && exitPanel->activeSelf();
    const bool covered = blackPanel && blackPanel->activeSelf();
    if (asking) {
      ClickExitPanelAnswer(false);
    } else if (!covered && pauseButton) {
      pauseButton->Press();
    }
  }
}

void JoystickArea::OnPointerDown(ui::PointerEventData& data) {
  InGameUIManager* hud = InGameUIManager::instance;
  if (!hud || !hud->moveJoystick) return;
  hud->ClickMoveJoystick(data);
  // The stick takes this pointer's drag at once: a fast first move that
  // leaves the stick before the pointer could enter it still steers.
  data.pointerDrag = &hud->moveJoystick->gameObject();
  data.dragging = true;
}

void JoystickArea::OnPointerUp(ui::PointerEventData& data) {
  InGameUIManager* hud = InGameUIManager::instance;
  if (!hud || !hud->moveJoystick) return;
  // The stick taking the drag over also lifts the press from here: that is no release.
  if (data.dragging && data.pointerDrag == &hud->moveJoystick->gameObject()) return;
  if (hud->moveJoystick->isClicked) hud->moveJoystick->OnDeath();
}

}  // namespace orb
