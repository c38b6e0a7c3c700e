#pragma once
// The start-up scene's components: AgreementHealth (the persistent
// "AdAndMusic" object with the music and the timer manager's ticking, the
// repeating ad timer, the health notice, then the game scene), the privacy
// text, the agreement panel's buttons; ADCtrl (three compliance pages); and
// the game scene's GameScene, which tidies the start-up screens away.
#include <string>
#include <vector>

#include "menu/ProfileKeys.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace orb {

namespace ui {
class Text;
class RectTransform;
}  // namespace ui

class PrivacyContent : public Component {
 public:
  // The privacy policy, in English; PrivacyText() gives it in the current
  // language where a translation exists.
  static const std::string str;
  static std::string PrivacyText();

  ui::Text* c_txt = nullptr;
  void Awake() override;
};

class AgreementHealth : public Component {
 public:
  static constexpr const char* key_agre = profile::kAgreement;
  static constexpr int kGameSceneBuildIndex = 2;

  GameObject* m_agreeGo = nullptr;
  GameObject* m_healthGo = nullptr;
  ui::Text* c_privacyText = nullptr;
  std::string bGmusicClip;  // the audio service's sound name; empty: none

  // The loading display on the health notice (scene data; may be missing).
  ui::RectTransform* progressFill = nullptr;  // its width follows the progress
  float progressFullWidth = 0.0f;
  ui::Text* progressText = nullptr;           // "{0}%"
  float adTimerSeconds = 30000.0f;            // "ShowCustomAd30s" period, game seconds
  float minimumNoticeSeconds = 0.0f;          // the notice stays at least this long

  static inline GameObject* ad_Obj30SRun = nullptr;

  void Onclick_Agree();
  void Onclick_Decline();
  static void ADCallNative();
  void AddGlobalMusic();

  Routine ShowHealthUI();
  Routine LoadLeaver();

  void Awake() override;
  void Start() override;

  float shownProgress = 0.0f;  // what the loading display shows, in [0, 1]

 private:
  void ShowProgress(float progress);
};

class ADCtrl : public Component {
 public:
  void MoreWonderful();
  void PrivacyPolicy();
  void ContactCustomerService();
};

// In the game scene: on its first frame the start-up screens go; a frame
// later, once every manager of the scene has started, the native messages
// given at launch are delivered in order to "AutoAdSettings".
class GameScene : public Component {
 public:
  static inline std::vector<std::string> pendingNativeMessages;

  void Start() override;

 private:
  Routine DeliverLaunchMessages();
};

}  // namespace orb
