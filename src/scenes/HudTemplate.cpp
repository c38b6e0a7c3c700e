#include "scenes/HudTemplate.h"

#include "controls/VirtualJoystick.h"
#include "hud/InGameUIManager.h"
#include "platform/ui/UiBuilder.h"

namespace orb {

HudScreen BuildHud(Engine& engine, const GameSceneData& data) {
  const ControlsData& c = data.controls;
  GameObject& root = ui::CreateCanvas(engine, "InGameUI");
  root.AddComponent<InGameUIManager>();

  ui::Image& base = ui::CreateImage(root, "MoveJoystick", {.anchorMin = {0, 0}, .anchorMax = {0, 0},
                                                           .position = c.baseSize, .size = c.baseSize},
                                    "ui/joystick_base");
  ui::Image& knob = ui::CreateImage(base.gameObject(), "Knob", {.size = c.knobSize}, "ui/joystick_knob");
  auto& joystick = base.gameObject().AddComponent<VirtualJoystick>();
  joystick.bgImg = &base;
  joystick.jsImg = &knob;
  joystick.bgVisible = c.bgVisible;
  joystick.joystickVisible = c.joystickVisible;
  joystick.invisible = c.invisible;

  root.SetActive(false);
  return {root, joystick};
}

}  // namespace orb
