#pragma once
// TEMPORARY, until the main menu starts matches: starts a match on the first
// frame after start-up, and again kNextMatchDelay seconds after the user
// leaves the statistics panel (the HUD's exit hands over to it). The menu
// removes this file and its one use in RunHarness.cpp.
#include "platform/core/Object.h"

namespace orb {

class MatchStarter : public Component {
 public:
  // Stands in for the menu's one-second connecting display.
  static constexpr float kNextMatchDelay = 1.0f;

  void Update() override;
  // The user left the statistics panel: the next match starts shortly.
  void StartNextMatch();

 private:
  bool started_ = false;
};

}  // namespace orb
