#pragma once
// Scene data of the joystick and the follow camera (data/controls.json).
#include <glm/vec2.hpp>

#include "platform/core/Color.h"

namespace orb {

class DataObject;

// The joystick's looks: VirtualJoystick carries them as its base.
struct JoystickLooks {
  Color bgVisible;
  Color joystickVisible;
  Color invisible;
};

struct ControlsData : JoystickLooks {
  glm::vec2 baseSize{240.0f, 240.0f};  // the stick's base, in canvas units
  glm::vec2 knobSize{110.0f, 110.0f};
  float followSpeed = 6.0f;
  float startOrthographicSize = 37.0f;
};

ControlsData LoadControlsData();
ControlsData ReadControlsData(const DataObject& data);

}  // namespace orb
