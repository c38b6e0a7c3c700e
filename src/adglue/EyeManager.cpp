/*
 * Start hides the panel and sets up the repeating call; RepeatEye then goes through ShowEye, which
 * counts the showing before it asks for the interstitial.
 */
#include "adglue/EyeManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/AdService.h"

namespace orb {

void EyeManager::RepeatEye() {
  Log::Info("RepeatEye");
  ShowEye();
}

void EyeManager::ShowEye() {
  Log::Info("ShowEye");
  ++showings;
  if (eyePanel) eyePanel->SetActive(true);
  AdService::ShowInterstitial();
}

void EyeManager::HideEye() {
  Log::Info("HideEye");
  if (eyePanel) eyePanel->SetActive(false);
}

void EyeManager::Awake() {
  instance = this;
  gameObject().engine().MarkPersistent(gameObject());
}

void EyeManager::Start() {
  if (eyePanel) eyePanel->SetActive(false);
  InvokeRepeating("RepeatEye", firstTime, repeatTime, [this] { RepeatEye(); });
}

void EyeManager::OnDestroy() {
  // A newer manager may have replaced this one in Awake; its registration must stay.
  if (instance == this) instance = nullptr;
}

EyeManager::~EyeManager() {
  if (instance == this) instance = nullptr;
}

}  // namespace orb
