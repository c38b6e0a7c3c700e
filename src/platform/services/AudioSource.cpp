/*
 * Starts a sound at once or, while its clip is not registered yet, keeps it waiting until an
 * Update finds it.
 */
#include "platform/services/AudioSource.h"

#include "platform/services/Audio.h"

namespace orb {

void AudioSource::Play() {
  waiting_ = true;
  playing_ = false;
  if (Audio::HasSound(clip)) Begin();
}

void AudioSource::Begin() {
  waiting_ = false;
  playing_ = true;
  if (loop) {
    Audio::PlayLoop(clip);
  } else {
    Audio::PlayEffect(clip);
  }
}

void AudioSource::Stop() {
  // Another source may own the loop by now; without the name check this would silence that one.
  if (playing_ && loop && Audio::LoopName() == clip) Audio::StopLoop();
  playing_ = false;
  waiting_ = false;
}

void AudioSource::Update() {
  if (waiting_ && Audio::HasSound(clip)) Begin();
  // Someone else took the loop channel: this source no longer plays.
  if (playing_ && loop && Audio::LoopName() != clip) playing_ = false;
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace orb
