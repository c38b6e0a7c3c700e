#pragma once
// The pilot's ad habit: now and then it asks for the free-coins video, as a
// player pressing the free-coins button would; the video plays to its end
// and pays through the ad event registry. Fixed rhythm, no random draws, so
// the match's random sequence stays as it was.
#include "platform/core/Object.h"

namespace orb {

class VideoPilot : public Component {
 public:
  float firstDelay = 45.0f;
  float period = 150.0f;
  int requests = 0;

  void Start() override;
  void TakeFreeCoinsVideo();
};

}  // namespace orb
