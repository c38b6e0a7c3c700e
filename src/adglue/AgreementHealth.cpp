/*
 * Runs the start-up screen and the hand-over to the game scene. AgreementHealth::Awake sets up a
 * persistent object with the timer runner and the music, once per run; Start then begins a chain
 * of routines in which ShowHealthUI shows the notice and LoadLeaver steps StartupLoading and loads
 * the scene. GameScene::Start hides the loading panel and the log, and delivers native messages
 * that were waiting. PrivacyContent supplies the policy text, also used by Start, and ADCtrl
 * forwards clicks to the ad service.
 */
#include "adglue/AgreementHealth.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "adglue/StartupLoading.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/services/AdService.h"
#include "platform/services/Application.h"
#include "platform/services/AudioSource.h"
#include "platform/services/Localization.h"
#include "platform/services/NativeBridge.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "timers/TimerMgr.h"

namespace orb {

// ---------------------------------------------------------------- PrivacyContent

const std::string PrivacyContent::str =
    "Privacy Policy\n"
    "\n"
    "Orbivore is played entirely on your device. It works offline and collects nothing about you.\n"
    "\n"
    "1. What the game collects: nothing. It asks for no account, no e-mail address, no location and no contacts. "
    "The nickname you type stays on your device.\n"
    "2. What the game keeps: your coins, skins, fonts, settings, high scores and bonus days, in the game's own "
    "data folder on this device, and nowhere else.\n"
    "3. What the game sends: nothing. It has no server, no analytics and no tracking, and it shares no data with "
    "anyone.\n"
    "4. Links: buttons such as Rate Us or More Games open your browser or your store. What happens there is "
    "covered by that site's own policy.\n"
    "5. Children: the game collects no data from anyone, children included.\n"
    "6. Removing your data: Clean Package Data in the game, or uninstalling it, deletes everything it kept.\n"
    "7. Changes: a changed policy ships with an update of the game and is shown here.\n"
    "\n"
    "Last updated: 24 December 2026";

// The whole English text is the translation key, so any edit to str must be made to the key in the
// translations too; otherwise the lookup misses and the English text is shown.
std::string PrivacyContent::PrivacyText() { return Localization::GetTranslation(str).value_or(str); }

void PrivacyContent::Awake() {
  if (c_txt) c_txt->text = PrivacyText();
}

// ---------------------------------------------------------------- AgreementHealth

void AgreementHealth::Awake() {
  Application::SetTargetFrameRate(-1);
  Engine& engine = gameObject().engine();
  // The object is marked persistent, so it is still there when this scene starts again; returning
  // here prevents a second music source and a second ad timer.
  if (GameObject* existing = engine.Find("AdAndMusic", true)) {
    // An earlier start of this scene set up what lives for the whole run.
    ad_Obj30SRun = existing;
    return;
  }
  GameObject& adAndMusic = engine.CreateObject("AdAndMusic");
  // Must be set before AddGlobalMusic, which adds its audio source through this pointer without a
  // check.
  ad_Obj30SRun = &adAndMusic;
  engine.MarkPersistent(adAndMusic);
  adAndMusic.AddComponent<TimerRunCode>();
  AddGlobalMusic();
  // The callback is a static function and holds no pointer to this component, so the timer can go
  // on after the start-up scene and its objects are gone.
  TimerMgr::Instance().Repeated("ShowCustomAd30s", adTimerSeconds, &AgreementHealth::ADCallNative);
}

void AgreementHealth::AddGlobalMusic() {
  if (bGmusicClip.empty()) {
    Log::Info("bGmusicClip  is null");
    return;
  }
  auto& source = ad_Obj30SRun->AddComponent<AudioSource>();
  source.clip = bGmusicClip;
  source.loop = true;
  source.Play();
}

void AgreementHealth::Start() {
  if (c_privacyText) c_privacyText->text = PrivacyContent::PrivacyText();
  if (m_agreeGo) m_agreeGo->SetActive(false);
  if (m_healthGo) m_healthGo->SetActive(false);
  // Sets the bar and text to zero before ShowHealthUI makes the notice visible, so no leftover
  // values show.
  ShowProgress(0.0f);
  StartRoutine(ShowHealthUI());
}

Routine AgreementHealth::ShowHealthUI() {
  if (m_healthGo) m_healthGo->SetActive(true);
  // The short wait gives the notice time to appear before the first StartupLoading::Step, whose
  // work runs inside a frame.
  co_await WaitSeconds{0.1f};
  StartRoutine(LoadLeaver());
}

Routine AgreementHealth::LoadLeaver() {
  // What the game scene needs prepared (music, art) is done first, with the
  // notice showing its progress; then the scene loads in the background.
  const float shownAt = Time::time();
  for (;;) {
    // Step is still called each frame while only the minimum time is being waited for, so it must
    // cope with having nothing left to do.
    const float progress = StartupLoading::Step();
    ShowProgress(progress);
    // Both conditions must hold: if the minimum were 3 seconds and the work took 1, the notice
    // would stay for 3; if the work took 5, it would stay for 5.
    if (StartupLoading::Done() && Time::time() - shownAt >= minimumNoticeSeconds) break;
    co_await NextFrame{};
  }
  ShowProgress(1.0f);
  // Comes after the last Step and before the scene load starts; keep this order, as the loop above
  // relies on StartupLoading being still in progress or done, not handed over.
  StartupLoading::HandedOver();
  const auto load = gameObject().engine().LoadSceneAsync(kGameSceneBuildIndex);
  while (!load->isDone) co_await NextFrame{};
}

void AgreementHealth::ShowProgress(float progress) {
  // Clamped first, so the bar cannot exceed its full width and the text stays within 0 to 100
  // whatever the caller passes.
  shownProgress = std::clamp(progress, 0.0f, 1.0f);
  if (progressFill) {
    progressFill->sizeDelta.x = progressFullWidth * shownProgress;
  }
  if (progressText) {
    const std::string format = Localization::GetTranslation("Loading {0}%").value_or("Loading {0}%");
    // Rounded down, so 0.456 reads 45 and 100 appears only at full progress, unlike the video
    // countdown, which rounds up.
    progressText->text = fmt::format(fmt::runtime(format), static_cast<int>(std::floor(shownProgress * 100.0f)));
  }
}

void AgreementHealth::Onclick_Agree() {
  // The consent is stored before the panel closes and the notice routine is started.
  Prefs::SetInt(key_agre, 1);
  if (m_agreeGo) m_agreeGo->SetActive(false);
  StartRoutine(ShowHealthUI());
}

void AgreementHealth::Onclick_Decline() {}

void AgreementHealth::ADCallNative() {
  Log::Info("广而告之AllAdCall");
  AdService::ShowInterstitial2();
}

// ---------------------------------------------------------------- ADCtrl

void ADCtrl::MoreWonderful() {
  Log::Info("更多");
  AdService::OpenMoreGames({});
}

void ADCtrl::PrivacyPolicy() {
  Log::Info("隐私");
  AdService::ShowPrivacyPolicy({});
}

void ADCtrl::ContactCustomerService() {
  Log::Info("l联系");
  AdService::OpenCustomerService({});
}

// ---------------------------------------------------------------- GameScene

void GameScene::Start() {
  AdService::HideLoadingPanel();
  AdService::HideLog();
  // No routine is started for an empty list, the usual case of a launch without messages.
  if (!pendingNativeMessages.empty()) StartRoutine(DeliverLaunchMessages());
}

Routine GameScene::DeliverLaunchMessages() {
  // Delivery waits for the next frame instead of sending from within Start, while the scene is
  // still starting.
  co_await NextFrame{};
  std::vector<std::string> messages;
  // Swapping empties the pending list before the first send, so the messages are not delivered
  // again, and one queued by a receiver lands in the emptied list without disturbing this loop.
  // The messages go out in the order they were queued.
  messages.swap(pendingNativeMessages);
  for (const std::string& message : messages) {
    NativeBridge::SendMessage(gameObject().engine(), "AutoAdSettings", "Receiver", message);
  }
}

}  // namespace orb
