#pragma once
// The ad eye: after a first delay and then at a fixed interval, shows its
// panel and asks the ad service for an interstitial. HideEye hides the panel.
// Survives scene changes; the most recently created one is Instance.
#include "platform/core/Object.h"

namespace orb {

class EyeManager : public Component {
 public:
  static EyeManager* Instance() { return instance; }

  GameObject* eyePanel = nullptr;
  float firstTime = 180.0f;   // seconds before the first showing
  float repeatTime = 120.0f;  // seconds between showings

  void RepeatEye();
  void ShowEye();
  void HideEye();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  ~EyeManager() override;

  int showings = 0;  // ShowEye runs so far (automation state)

 private:
  static inline EyeManager* instance = nullptr;
};

}  // namespace orb
