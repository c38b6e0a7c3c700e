#pragma once
// The audio service: one looping sound source (the music) and one-shot
// effects, mixed by SDL_mixer.
//
// Sounds are registered by name as 16-bit interleaved stereo PCM at 44100 Hz;
// the service owns the samples and knows nothing of what they are. Without an
// audio device (Init(false), or no device could be opened) everything still
// works and stays silent: sounds register, the loop is remembered, plays are
// no-ops. Volumes live in the settings store under the service's own keys.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/PackedPcm.h"

namespace orb {

class Audio {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;
  // Mixer channels: channel 0 carries the loop, the others take effects.
  static constexpr int kMixChannels = 16;
  static constexpr std::string_view kMusicVolumeKey = "audio.musicVolume";
  static constexpr std::string_view kEffectsVolumeKey = "audio.effectsVolume";
  static constexpr std::string_view kMusicMutedKey = "audio.musicMuted";
  static constexpr std::string_view kEffectsMutedKey = "audio.effectsMuted";

  // enabled = false (headless runs, tests) never touches a device. Otherwise
  // opens the default device; when that fails, logs one line and runs muted.
  // Returns whether a device is open. Calling it again while initialised
  // changes nothing.
  static bool Init(bool enabled);
  // Stops everything, closes the device and forgets all sounds.
  static void Shutdown();
  static bool IsOpen();
  static bool IsInitialised();

  // A sound's samples as the service holds them: a long one packed. Making
  // it touches no state of the service, so a long sound can be packed on
  // another thread (the music takes a couple of hundred milliseconds).
  struct Prepared {
    std::vector<int16_t> pcm;  // the samples, or a short silent carrier when packed
    PackedPcm packed;
  };
  static Prepared Prepare(std::vector<int16_t> pcm);

  // Registers (or replaces) a sound. Odd trailing samples are dropped.
  static void LoadSound(std::string_view name, std::vector<int16_t> pcm);
  static void LoadPrepared(std::string_view name, Prepared sound);
  static void UnloadSound(std::string_view name);
  static bool HasSound(std::string_view name);
  // Bytes a sound's samples take while registered. A sound over five seconds
  // is held packed without loss and unpacked as it plays; it plays as the
  // loop only.
  static size_t HeldBytes(std::string_view name);

  // Plays a registered sound once on a free effects channel; when all are
  // busy, the oldest effect makes room. False when muted or unknown.
  static bool PlayEffect(std::string_view name);
  // Starts the looping source with a sound (fading in); asking for the loop
  // that is already playing leaves it undisturbed.
  static void PlayLoop(std::string_view name, float fadeInSeconds = 0.25f);
  static void StopLoop();
  // Name of the loop that is playing (also while muted); empty when none.
  static const std::string& LoopName();

  // Volumes in [0, 1], default 1, read from the settings store (attach the
  // store with Prefs::Use before Init so the stored levels apply from the
  // start). Setting one stores it and applies it at once.
  static float MusicVolume();
  static void SetMusicVolume(float volume);
  static float EffectsVolume();
  static void SetEffectsVolume(float volume);
  // Muting silences a source and keeps its volume for when it comes back;
  // stored like the volumes.
  static bool MusicMuted();
  static void SetMusicMuted(bool muted);
  static bool EffectsMuted();
  static void SetEffectsMuted(bool muted);
};

}  // namespace orb
