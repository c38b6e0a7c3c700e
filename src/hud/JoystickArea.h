#pragma once
// The joystick's touch area on the HUD: a press anywhere in it puts the stick
// under the pointer (InGameUIManager::ClickMoveJoystick) and hands the
// pointer's drag to the stick. Its release ends the drag, which hides the
// stick again, so it never lingers on screen with nothing holding it.
#include "platform/core/Object.h"
#include "platform/ui/EventSystem.h"

namespace orb {

class JoystickArea : public Component, public ui::IPointerDownHandler, public ui::IPointerUpHandler {
 public:
  void OnPointerDown(ui::PointerEventData& data) override;
  void OnPointerUp(ui::PointerEventData& data) override;
};

}  // namespace orb
