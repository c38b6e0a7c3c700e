/*
 * Turns the joystick and followCamera sections of the controls data into one ControlsData,
 * checking sizes and camera values as they are read.
 */
#include "controls/ControlsData.h"

#include "platform/core/Data.h"

namespace orb {

ControlsData ReadControlsData(const DataObject& d) {
  ControlsData c;
  const DataObject js = d.Object("joystick");
  c.baseSize = js.Vec2("baseSize");
  // The drag divides by the base's size.
  if (!(c.baseSize.x > 0.0f) || !(c.baseSize.y > 0.0f)) js.Fail("baseSize", "both sides must be positive");
  c.knobSize = js.Vec2("knobSize");
  // Written as a negated comparison so that a NaN side fails as well as zero or a negative one.
  if (!(c.knobSize.x > 0.0f) || !(c.knobSize.y > 0.0f)) js.Fail("knobSize", "both sides must be positive");
  c.bgVisible = js.ColorValue("bgVisible");
  c.joystickVisible = js.ColorValue("joystickVisible");
  c.invisible = js.ColorValue("invisible");
  const DataObject cam = d.Object("followCamera");
  // At zero the camera's step would be zero and it would never follow.
  c.followSpeed = cam.Float("followSpeed", Above(0));
  c.startOrthographicSize = cam.Float("startOrthographicSize", Above(0));
  d.Finish();
  return c;
}

ControlsData LoadControlsData() { return ReadControlsData(LoadData("controls.json")); }

}  // namespace orb
