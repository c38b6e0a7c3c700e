/*
 * Drives the user's blob by running an AI brain and turning its decisions into joystick and HUD
 * input. Update ticks the brain's state and timer; the brain reaches Steer and the button presses
 * through the pilot pointer set in Awake. The flying_ flag limits Initialize and OnDeath to the
 * frames where the blob changes between dead and alive.
 */
#include "app/Autopilot.h"

#include "controls/VirtualJoystick.h"
#include "hud/InGameUIManager.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Time.h"
#include "platform/ui/Selectable.h"

namespace orb {

void Autopilot::Awake() {
  brain_ = &gameObject().AddComponent<AiController>();
  brain_->skillLevel = AiController::SkillLevel::Professional;
  brain_->pilot = this;
}

void Autopilot::Update() {
  const GameManager* gm = GameManager::instance;
  if (!joystick || !gm || !gm->playerInGame) return;
  PlayerController& user = *gm->playerInGame;
  const bool alive = user.gameObject().activeInHierarchy() && !user.isDeath &&
                     gm->currentGameState == GameManager::GameState::Game;
  if (!alive) {
    if (flying_) {
      brain_->OnDeath();
      Release();
      flying_ = false;
    }
    LeaveStatistics();
    return;
  }
  if (!flying_) {
    brain_->playerController = &user;
    brain_->Initialize();
    flying_ = true;
  }
  // What an AI blob's own update does for its brain, every frame.
  steered_ = false;
  if (brain_->currentState) brain_->currentState->UpdateState();
  brain_->CheckTimer();
  // A frame without a Steer call lets go of the stick; otherwise the last direction would stay
  // held.
  if (!steered_) Release();
}

void Autopilot::Steer(const glm::vec3& direction) {
  if (!joystick) return;
  steered_ = true;
  if (direction == glm::vec3(0.0f)) {
    Release();
    return;
  }
  joystick->InputDirection = direction;
  joystick->isClicked = true;
}

void Autopilot::Release() {
  if (!joystick) return;
  joystick->InputDirection = glm::vec3(0.0f);
  joystick->isClicked = false;
}

// The HUD's buttons, pressed as a finger would: a disabled button takes no press.
void Autopilot::PressBoost() {
  if (InGameUIManager* hud = InGameUIManager::instance; hud && hud->boostButton) hud->boostButton->Press();
}

void Autopilot::PressBomb() {
  if (InGameUIManager* hud = InGameUIManager::instance; hud && hud->bombButton) hud->bombButton->Press();
}

void Autopilot::LeaveStatistics() {
  InGameUIManager* hud = InGameUIManager::instance;
  const bool open = hud && hud->playerStatisticPanel && hud->playerStatisticPanel->activeInHierarchy();
  if (!open) {
    statisticsSeconds_ = 0.0f;
    return;
  }
  // A moment to read the numbers, then the exit button.
  statisticsSeconds_ += Time::deltaTime();
  // With frames of 0.5 s the fourth one reaches 2.0 and presses the button. The count restarts
  // before the press, so a panel that stays open gets its next press two seconds later.
  if (statisticsSeconds_ < kReadStatisticsSeconds) return;
  statisticsSeconds_ = 0.0f;
  if (hud->playerStatisticPanelExitButton) hud->playerStatisticPanelExitButton->Press();
}

}  // namespace orb
