#pragma once
// What the automation channel's `state` reports about the running match
// under the key "match": the user's blob (form, trail, bomb out, crown) and
// how many blobs in the camera's view are ghosts, trail a boost or wear the
// crown, and how many blasts are in view. End-to-end runs use it to catch
// these moments on screen.
#include "platform/core/Object.h"

namespace orb {

class MatchStateReport : public Component {
 public:
  void Awake() override;
  void OnDestroy() override;

 private:
  int provider_ = 0;
};

}  // namespace orb
