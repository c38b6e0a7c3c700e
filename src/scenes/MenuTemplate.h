#pragma once
// The main menu's screen: the menu manager with the shop's catalogues from
// the art data. The menu's panels (main, shop, settings, daily bonus, free
// coins) are built here too, with UiBuilder, as they come.
#include "scenes/GameSceneData.h"

namespace orb {

class Engine;
class MenuUIManager;

MenuUIManager& BuildMenu(Engine& engine, const GameSceneData& data);

}  // namespace orb
