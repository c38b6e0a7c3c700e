#pragma once
// The game's sound: the background music and the effects, composed as note
// data in code and synthesized when the game starts. No sound files ship.
//
// Renders are 16-bit interleaved stereo at 44100 Hz. LoadGameSounds() hands
// them to the audio service; PlayMusic() and PlayEffect() go through it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace orb::sound {

enum class Sfx {
  Eat,
  MegaFood,
  Kill,
  Death,
  Boost,
  Bomb,
  GhostOn,
  GhostOff,
  ShieldOff,
  Coin,
  Click,
  CountdownTick,
};
inline constexpr int kSfxCount = 12;
inline constexpr std::array<Sfx, kSfxCount> kAllSfx = {
    Sfx::Eat,      Sfx::MegaFood,  Sfx::Kill, Sfx::Death, Sfx::Boost, Sfx::Bomb,
    Sfx::GhostOn,  Sfx::GhostOff,  Sfx::ShieldOff, Sfx::Coin, Sfx::Click, Sfx::CountdownTick,
};

// The audio service's name of an effect ("sfx.eat", ...).
std::string_view SfxName(Sfx sfx);
// The audio service's name of the background music.
inline constexpr std::string_view kMusicName = "music.main";

// The background music: a loop whose last sample runs on into its first.
std::vector<int16_t> RenderMusic();
// Length of the music loop in seconds.
double MusicSeconds();
// One effect, a short one-shot.
std::vector<int16_t> RenderEffect(Sfx sfx);

// Renders everything and registers it with the audio service (call it after
// Audio::Init). While muted only the names are registered, with no samples.
void LoadGameSounds();
// Starts the looping background music (registered by LoadGameSounds).
void PlayMusic();
void PlayEffect(Sfx sfx);

// How often one effect may start during play, so that a busy arena does not
// pile one sound up: at most maxVoices starts within window seconds, and
// never two closer than minGap seconds.
struct EffectCap {
  int maxVoices = 1;
  double window = 0.1;
  double minGap = 0.0;
};
EffectCap CapOf(Sfx sfx);

// Decides, on game time, whether an effect may start now.
class EffectLimiter {
 public:
  bool Allow(Sfx sfx, double now);
  void Reset();

 private:
  static constexpr int kMaxVoices = 8;
  struct Voices {
    std::array<double, kMaxVoices> starts{};  // ring of recent start times
    int count = 0;
    int next = 0;
  };
  std::array<Voices, kSfxCount> voices_{};
};

// An effect of the match, within its cap (game time). Returns whether it
// started (also while muted: the cap is the same with or without a device).
bool PlayGameEffect(Sfx sfx);
// Forgets the caps' history (a new scene, tests).
void ResetGameEffects();

// Writes music.wav and one WAV per effect ("eat.wav", ...) into folder.
bool WriteSoundWavs(const std::filesystem::path& folder);

// The sound sample: opens the audio device, plays the music for a few
// seconds, then every effect in turn, logging each name. Returns 0.
int RunSoundSample();

}  // namespace orb::sound
