#pragma once
// The in-match HUD's screen: its canvas with the HUD manager, and the move
// joystick at the lower left. It starts hidden; the match opens it. The
// scoreboard, notifications, buttons and statistics panel are built here too,
// with UiBuilder, as they come.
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
