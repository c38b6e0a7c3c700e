#pragma once
// TEMPORARY, until the main menu starts matches: starts a match on the first
// frame after start-up, and again kRestartDelay seconds after each death of
// the user. The menu removes this file and its one use in GameScene.cpp.
#include "platform/core/Object.h"

namespace orb {

class MatchStarter : public Component {
 public:
  static constexpr float kRestartDelay = 3.0f;

  void Update() override;

 private:
  bool started_ = false;
  bool restartPending_ = false;
};

}  // namespace orb
