#pragma once
// TEMPORARY, until the main menu starts matches and the HUD refreshes its
// scoreboard: starts a match on the first frame after start-up, and again
// kRestartDelay seconds after each death of the user; during a match it
// marks the arena's leader on the scoreboard's rhythm (first after 0.1 s,
// then every 1.25 s, in free-for-all and teams). The menu and the HUD remove
// this file and its one use in RunHarness.cpp.
#include "platform/core/Object.h"

namespace orb {

class MatchStarter : public Component {
 public:
  static constexpr float kRestartDelay = 3.0f;
  static constexpr float kLeaderFirstCheck = 0.1f;
  static constexpr float kLeaderCheckPeriod = 1.25f;

  void Update() override;

 private:
  void StartMatch();
  bool started_ = false;
  bool restartPending_ = false;
};

}  // namespace orb
