#pragma once
// How a match feels to the user, measured in headless runs and written into
// the report's "measures": the rivals on the user's screen on average, the
// seconds between encounters, the average life and the time to the first
// kill. Tuning reads these; nothing in the game does.
//
// A rival is any other live blob that is not a team- or colour-mate. It is on
// screen when its circle reaches into the camera's view; an encounter is a
// rival coming within a quarter of the view's height of the user's blob (edge
// to edge) after having been further away.
#include <vector>

#include "platform/core/Object.h"

namespace orb {

class MatchFeel : public Component {
 public:
  void LateUpdate() override;

 private:
  void Publish() const;

  bool alive_ = false;          // the user's blob was live last frame
  bool killedThisLife_ = false;
  double aliveSeconds_ = 0.0;   // all lives, in the frames sampled
  double rivalFrames_ = 0.0;    // sum over sampled frames of the rivals on screen
  long sampledFrames_ = 0;
  long encounters_ = 0;
  long lives_ = 0;              // finished lives
  double lifeSeconds_ = 0.0;    // their total length
  double currentLife_ = 0.0;
  long livesWithAKill_ = 0;
  double firstKillSeconds_ = 0.0;  // their total time to the first kill
  std::vector<bool> near_;       // per blob of the player list: near the user last frame
};

}  // namespace orb
