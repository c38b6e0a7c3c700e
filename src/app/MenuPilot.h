#pragma once
// The pilot of the menu (runs with the autopilot, "menus included"): between
// matches it presses the menu's real buttons as a player would. It collects
// the daily bonus when offered, closes the tutorial of the first Play, answers
// the rate-us question, now and then visits the skins or fonts shop (buys
// what it can afford, chooses an owned item, steps a colour, turns a page)
// or the settings, and presses Play. One action every kThinkSeconds of game
// time; nothing while a panel slides or a display runs.
#include "platform/core/Object.h"

namespace orb {

class MenuUIManager;
namespace ui {
class Button;
}

class MenuPilot : public Component {
 public:
  static constexpr float kThinkSeconds = 0.4f;

  void Update() override;

 private:
  // One step; false when there was nothing to do.
  void Act(MenuUIManager& menu);
  void Shop(MenuUIManager& menu, bool skins);
  // Presses the button of the object with that name (under root when given).
  bool Press(const char* name, GameObject* root = nullptr);
  bool Press(ui::Button* button);

  float sinceThink_ = 0.0f;
  int shopSteps_ = 0;       // actions taken in the open shop
  bool visited_ = false;    // a panel was visited since the last match
};

}  // namespace orb
