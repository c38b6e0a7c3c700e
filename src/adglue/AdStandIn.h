#pragma once
// What the desktop's ad service shows in the game: the rewarded video's
// overlay with its countdown and close button, our own compliance pages
// (privacy policy, customer service), the confirmation before the package
// data is cleaned, and the more-games link through the URL opener. It lives
// on the persistent "AdCanvas" and advances the playing video every frame.
#include <functional>
#include <string>

#include "platform/core/Object.h"

namespace orb {

namespace ui {
class Text;
class RectTransform;
}  // namespace ui

class AdStandIn : public Component {
 public:
  GameObject* videoPanel = nullptr;
  ui::Text* videoCountdown = nullptr;       // "Reward in {0} s"
  ui::RectTransform* videoBar = nullptr;    // its width follows the video's progress
  float videoBarWidth = 0.0f;
  GameObject* privacyPage = nullptr;
  ui::Text* privacyText = nullptr;
  GameObject* servicePage = nullptr;
  GameObject* cleanConfirm = nullptr;
  std::string moreGamesUrl;

  // The program's way to wipe the profile and start again on a fresh one.
  static inline std::function<void()> cleanAndRestart;

  void ClickCloseVideo();
  void ClickClosePage();
  void ClickCleanAnswer(bool yes);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  ~AdStandIn() override;

 private:
  void ShowVideo();
  void ShowCountdown();
  std::function<void(bool)> pendingClean_;
};

}  // namespace orb
