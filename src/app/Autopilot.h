#pragma once
// A pilot for the user's blob (headless runs, and windows asked for it): the
// AI brain at Professional skill plays the user. The brain's steering goes
// into the joystick's InputDirection (held while it steers), and its boosts
// and throws press the same entry points as the HUD's boost and bomb buttons.
// The brain runs while the user's blob is alive: it starts with each life and
// stops at each death; after a death it leaves the statistics panel by its
// exit button, as a player would.
#include <glm/glm.hpp>

#include "ai/AiController.h"
#include "platform/core/Object.h"

namespace orb {

class VirtualJoystick;

class Autopilot : public Component, public IAiPilot {
 public:
  VirtualJoystick* joystick = nullptr;
  // How long the pilot looks at the statistics panel before leaving it.
  static constexpr float kReadStatisticsSeconds = 2.0f;

  void Awake() override;
  void Update() override;

  // IAiPilot
  void Steer(const glm::vec3& direction) override;
  void PressBoost() override;
  void PressBomb() override;

  // The brain (on the pilot's own object; its timed calls run there).
  AiController* brain() const { return brain_; }

 private:
  void Release();
  // After a death: reads the statistics panel for a moment, then leaves it.
  void LeaveStatistics();
  float statisticsSeconds_ = 0.0f;
  AiController* brain_ = nullptr;
  bool flying_ = false;   // the brain runs for the current life
  bool steered_ = false;  // the brain steered in this frame
};

}  // namespace orb
