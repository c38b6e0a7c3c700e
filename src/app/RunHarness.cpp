/*
 * Turns the harness switches into a callback kept in the scene options; when the scene calls it
 * with its parts, the managers object gets the match report and the components the switches ask
 * for.
 */
#include "app/RunHarness.h"

#include "app/Autopilot.h"
#include "app/MatchFeel.h"
#include "app/MatchInvariants.h"
#include "app/MatchStateReport.h"
#include "app/MenuPilot.h"
#include "app/VideoPilot.h"
#include "platform/core/Object.h"

namespace orb {

GameSceneOptions WithRunHarness(RunHarness harness, GameSceneOptions scene) {
  // The lambda holds its own copy of harness, because it runs after this function has returned.
  scene.addRunHarness = [harness](const GameSceneParts& parts) {
    parts.managers.AddComponent<MatchStateReport>();
    if (harness.autopilot) {
      parts.managers.AddComponent<Autopilot>().joystick = &parts.joystick;
      parts.managers.AddComponent<MenuPilot>();
      parts.managers.AddComponent<VideoPilot>();
    }
    if (harness.checkInvariants) parts.managers.AddComponent<MatchInvariants>();
    if (harness.measureFeel) parts.managers.AddComponent<MatchFeel>();
  };
  return scene;
}

}  // namespace orb
