#include "app/Autopilot.h"

#include "controls/VirtualJoystick.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"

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

// The HUD's boost button: the blob refuses by itself when it cannot boost.
void Autopilot::PressBoost() {
  if (GameManager::instance && GameManager::instance->playerInGame) GameManager::instance->playerInGame->Boost();
}

// The HUD's bomb button: only with bombs in stock.
void Autopilot::PressBomb() {
  PlayerController* user = GameManager::instance ? GameManager::instance->playerInGame : nullptr;
  if (user && user->bombCount > 0) user->ThrowBomb();
}

}  // namespace orb
