#pragma once
// The in-match HUD's screen: the canvas "InGameUI" with InGameUIManager and
// every element it drives (score, scoreboard rows, banner, joystick and its
// touch area, boost and bomb buttons, pause button, closing countdown, the
// exit and statistics panels, backdrop and input blocker), placed from
// data/hud.json. It starts hidden; a match start shows it.
#include "scenes/GameSceneData.h"

namespace orb {

class Engine;
class GameObject;
class VirtualJoystick;

struct HudScreen {
  GameObject& root;
  VirtualJoystick& joystick;
};

HudScreen BuildHud(Engine& engine, const GameSceneData& data);

}  // namespace orb
