#pragma once
// A sound source on an object: plays its clip through the audio service,
// looping or once. A clip that is not registered yet (still being
// synthesized) starts as soon as it is.
#include <string>

#include "platform/core/Object.h"

namespace orb {

class AudioSource : public Component {
 public:
  std::string clip;  // the audio service's sound name
  bool loop = false;

  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  // Asked to play but the clip is not registered yet.
  bool isWaitingForClip() const { return waiting_; }

  void Update() override;
  void OnDisable() override;

 private:
  void Begin();
  bool playing_ = false;
  bool waiting_ = false;
};

}  // namespace orb
