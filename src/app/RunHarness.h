#pragma once
// The program's machinery on the game scene, for its own runs: the pilots
// of the user's blob (Autopilot) and of the menu's buttons (MenuPilot), the
// per-frame checks of the match's rules (MatchInvariants) and the automation
// channel's match state (MatchStateReport). The scene
// itself knows none of them; it calls the hook these options carry.
#include "scenes/GameScene.h"

namespace orb {

struct RunHarness {
  // A pilot (the AI brain, Professional) plays the user's blob through the
  // joystick.
  bool autopilot = false;
  // Headless runs check the match invariants every frame.
  bool checkInvariants = false;
  // Headless runs measure how the match feels to the user (MatchFeel.h).
  bool measureFeel = false;
};

// Scene options that add the harness to the scene's managers object.
GameSceneOptions WithRunHarness(RunHarness harness, GameSceneOptions scene = {});

}  // namespace orb
