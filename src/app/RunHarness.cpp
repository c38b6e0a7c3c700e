#include "app/RunHarness.h"

#include "app/Autopilot.h"
#include "app/MatchFeel.h"
#include "app/MatchInvariants.h"
#include "app/MatchStarter.h"
#include "app/MatchStateReport.h"
#include "app/VideoPilot.h"
#include "platform/core/Object.h"

namespace orb {

GameSceneOptions WithRunHarness(RunHarness harness, GameSceneOptions scene) {
  scene.addRunHarness = [harness](const GameSceneParts& parts) {
    parts.managers.AddComponent<MatchStateReport>();
    // TEMPORARY: matches start by themselves until the main menu exists.
    if (harness.startMatchesAutomatically) parts.managers.AddComponent<MatchStarter>();
    if (harness.autopilot) parts.managers.AddComponent<Autopilot>().joystick = &parts.joystick;
    if (harness.autopilot) parts.managers.AddComponent<VideoPilot>();
    if (harness.checkInvariants) parts.managers.AddComponent<MatchInvariants>();
    if (harness.measureFeel) parts.managers.AddComponent<MatchFeel>();
  };
  return scene;
}

}  // namespace orb
