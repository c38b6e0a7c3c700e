#pragma once
// A pilot for the user's blob in headless runs: it steers through the
// joystick's InputDirection towards the nearest food (or a blob it can eat)
// and away from blobs that can eat it. It stands in for a player; the AI
// brain takes its place once it exists.
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Object.h"

namespace orb {

class VirtualJoystick;

class Autopilot : public Component {
 public:
  VirtualJoystick* joystick = nullptr;
  float threatRadius = 25.0f;  // flee within this gap to a threat
  float safetyMargin = 15.0f;  // food this close to a threat is left alone
  float preyRadius = 40.0f;
  float decisionPeriod = 0.25f;

  void Update() override;

 private:
  glm::vec2 Steer();
  struct Threat {
    glm::vec2 at;
    float keepOut;
  };
  std::vector<Threat> threats_;  // reused every decision
  glm::vec2 heading_{0.0f};
  float decisionTimer_ = 0.0f;
};

}  // namespace orb
