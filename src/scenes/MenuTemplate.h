#pragma once
// The main menu's screen: a canvas over the running arena with the main view
// (title card with nickname, mode selector and Play; skins and fonts buttons
// with previews; settings, tutorial, leaderboard and more-games buttons; the
// coin balance), the panels that slide over it (skins and fonts shops,
// settings, tutorial, rate-us, internet notice), the daily-bonus panel, the
// loading and connecting displays, and the shop and day item templates.
// Every control is named, so tests and the automation channel find it.
#include "scenes/GameSceneData.h"

namespace orb {

class Engine;
class MenuUIManager;

// Builds the menu object ("MenuUI": canvas and MenuUIManager) and fills every
// field of the manager; inside the caller's build scope or its own.
MenuUIManager& BuildMenu(Engine& engine, const GameSceneData& data);

}  // namespace orb
