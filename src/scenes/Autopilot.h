#pragma once
// A pilot for the user's blob in headless runs: it steers through the
// joystick's InputDirection towards the nearest food (or a blob it can eat)
// and away from blobs that can eat it. It stands in for a player; the AI
// brain takes its place once it exists.
#include <glm/glm.hpp>

#include "platform/core/Object.h"

namespace orb {

class VirtualJoystick;

class Autopilot : public Component {
 public:
  VirtualJoystick* joystick = nullptr;
  float threatRadius = 45.0f;  // beyond the threat's own radius
  float preyRadius = 40.0f;

  void Update() override;

 private:
  glm::vec2 Steer() const;
};

}  // namespace orb
