#include "platform/services/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <span>

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/core/Log.h"
#include "platform/services/PackedPcm.h"
#include "platform/store/SettingsStore.h"

namespace orb {
namespace {

constexpr int kLoopChannel = 0;
constexpr int kEffectsGroup = 1;

// Sounds longer than this are held packed (the music: 12 MB raw, a loop that
// plays all session long) and unpacked as they play.
constexpr size_t kPackFrames = 5 * Audio::kSampleRate;
// A packed sound plays as a short silent chunk, looping, whose samples the
// channel effect below replaces with the sound's own before the mixer applies
// volume and fades.
constexpr size_t kCarrierFrames = 1024;

struct Sound {
  std::vector<int16_t> pcm;
  Mix_Chunk* chunk = nullptr;  // points into pcm; only while the device is open
  PackedPcm packed;            // the samples of a long sound; pcm is then silence
  PackedPcm::Reader reader;    // where the loop is; read on the audio thread
};

// Runs on the audio thread for the loop channel of a packed sound.
void FillFromPacked(int /*channel*/, void* stream, int len, void* udata) {
  auto* sound = static_cast<Sound*>(udata);
  sound->reader.Read(std::span<int16_t>(static_cast<int16_t*>(stream), static_cast<size_t>(len) / sizeof(int16_t)),
                     true);
}

struct State {
  bool initialised = false;
  bool open = false;
  std::map<std::string, Sound, std::less<>> sounds;
  std::set<std::string, std::less<>> unknownReported;
  std::string loop;
  // Volumes used while no settings store is attached.
  float musicVolume = 1.0f;
  float effectsVolume = 1.0f;
  bool musicMuted = false;
  bool effectsMuted = false;
};

State& S() {
  static State state;
  return state;
}

float Sanitize(float v) {
  if (!std::isfinite(v)) return 1.0f;
  return std::clamp(v, 0.0f, 1.0f);
}

float ReadVolume(std::string_view key, float fallback) {
  if (Prefs::Store() == nullptr) return fallback;
  if (!Prefs::HasKey(key)) return 1.0f;
  return Sanitize(Prefs::GetFloat(key));
}

// Loudness follows the square of the slider, close to how the ear hears it.
int MixerVolume(float v) { return static_cast<int>(std::lround(v * v * MIX_MAX_VOLUME)); }

bool ReadMuted(std::string_view key, bool fallback) {
  if (Prefs::Store() == nullptr) return fallback;
  return Prefs::GetInt(key) != 0;
}

void ApplyVolumes() {
  State& s = S();
  if (!s.open) return;
  const int effects = Audio::EffectsMuted() ? 0 : MixerVolume(Audio::EffectsVolume());
  const int music = Audio::MusicMuted() ? 0 : MixerVolume(Audio::MusicVolume());
  for (int ch = 0; ch < Audio::kMixChannels; ++ch) Mix_Volume(ch, ch == kLoopChannel ? music : effects);
}

void HaltChunk(Mix_Chunk* chunk) {
  if (chunk == nullptr) return;
  for (int ch = 0; ch < Audio::kMixChannels; ++ch) {
    if (Mix_GetChunk(ch) == chunk) Mix_HaltChannel(ch);
  }
}

void MakeChunk(Sound& sound) {
  if (sound.chunk != nullptr || sound.pcm.empty()) return;
  sound.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sound.pcm.data()),
                                  static_cast<Uint32>(sound.pcm.size() * sizeof(int16_t)));
  if (sound.chunk == nullptr) Log::Warn("Audio: cannot make a sound chunk: {}", Mix_GetError());
}

void FreeChunk(Sound& sound) {
  if (sound.chunk == nullptr) return;
  HaltChunk(sound.chunk);
  Mix_FreeChunk(sound.chunk);  // frees the header only: the samples belong to pcm
  sound.chunk = nullptr;
}

Sound* Find(std::string_view name) {
  State& s = S();
  auto it = s.sounds.find(name);
  if (it != s.sounds.end()) return &it->second;
  if (s.unknownReported.insert(std::string(name)).second) Log::Warn("Audio: no sound named \"{}\"", name);
  return nullptr;
}

void StartLoopOnDevice(float fadeInSeconds) {
  State& s = S();
  if (!s.open || s.loop.empty()) return;
  auto it = s.sounds.find(s.loop);
  if (it == s.sounds.end() || it->second.chunk == nullptr) return;
  const int ms = static_cast<int>(std::max(fadeInSeconds, 0.0f) * 1000.0f);
  Sound& sound = it->second;
  Mix_UnregisterAllEffects(kLoopChannel);  // what an earlier loop left behind
  if (!sound.packed.Empty()) {
    // The channel is halted here (which drops its effects), so the effect is
    // in place before the first samples are mixed.
    sound.reader = PackedPcm::Reader(&sound.packed);
    sound.reader.Seek(0);
    if (Mix_RegisterEffect(kLoopChannel, FillFromPacked, nullptr, &sound) == 0) {
      Log::Warn("Audio: cannot play loop \"{}\": {}", s.loop, Mix_GetError());
      return;
    }
  }
  if (Mix_FadeInChannel(kLoopChannel, sound.chunk, -1, ms) < 0) {
    Log::Warn("Audio: cannot start loop \"{}\": {}", s.loop, Mix_GetError());
  }
}

// Sound back ends (ALSA above all) print their own complaints to standard
// error while SDL probes them; the outcome is logged by us in one line, so
// their chatter is silenced for the duration of the probe.
class QuietStderr {
 public:
  QuietStderr() {
#if defined(__unix__)
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
#endif
  }
  ~QuietStderr() {
#if defined(__unix__)
    if (saved_ >= 0) {
      fflush(stderr);
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
#endif
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

bool OpenDevice() {
  bool opened = false;
  std::string failure;
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failure = SDL_GetError();
    } else if (Mix_OpenAudioDevice(Audio::kSampleRate, AUDIO_S16SYS, Audio::kChannels, 1024, nullptr,
                                   0) == 0) {
      // No format changes allowed: SDL converts to the device, so our chunks
      // always match the mixer's format.
      opened = true;
    } else {
      failure = Mix_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (!opened) {
    Log::Info("Audio: no audio device ({}); running muted", failure.empty() ? "unknown error" : failure);
    return false;
  }
  Mix_AllocateChannels(Audio::kMixChannels);
  Mix_ReserveChannels(1);
  Mix_GroupChannels(1, Audio::kMixChannels - 1, kEffectsGroup);
  const char* driver = SDL_GetCurrentAudioDriver();
  Log::Info("Audio: {} Hz stereo on \"{}\"", Audio::kSampleRate, driver != nullptr ? driver : "?");
  return true;
}

}  // namespace

bool Audio::Init(bool enabled) {
  State& s = S();
  if (s.initialised) return s.open;
  s.initialised = true;
  s.open = enabled && OpenDevice();
  if (!enabled) Log::Debug("Audio: disabled; running muted");
  if (s.open) {
    for (auto& [name, sound] : s.sounds) MakeChunk(sound);
    ApplyVolumes();
    StartLoopOnDevice(0.25f);
  }
  return s.open;
}

void Audio::Shutdown() {
  State& s = S();
  if (s.open) {
    Mix_HaltChannel(-1);
    for (auto& [name, sound] : s.sounds) FreeChunk(sound);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  s.sounds.clear();
  s.unknownReported.clear();
  s.loop.clear();
  s.open = false;
  s.initialised = false;
}

bool Audio::IsOpen() { return S().open; }

bool Audio::IsInitialised() { return S().initialised; }

Audio::Prepared Audio::Prepare(std::vector<int16_t> pcm) {
  if (pcm.size() % 2 != 0) pcm.pop_back();
  Prepared p;
  if (pcm.size() / Audio::kChannels > kPackFrames) {
    p.packed = PackedPcm(pcm);
    p.pcm = std::vector<int16_t>(kCarrierFrames * Audio::kChannels, 0);  // lets the raw samples go
  } else {
    p.pcm = std::move(pcm);
  }
  return p;
}

void Audio::LoadSound(std::string_view name, std::vector<int16_t> pcm) { LoadPrepared(name, Prepare(std::move(pcm))); }

void Audio::LoadPrepared(std::string_view name, Prepared sound) {
  State& s = S();
  if (sound.pcm.size() % 2 != 0) sound.pcm.pop_back();
  auto it = s.sounds.find(name);
  if (it == s.sounds.end()) it = s.sounds.emplace(std::string(name), Sound{}).first;
  const bool wasLoop = s.open && s.loop == it->first && it->second.chunk != nullptr;
  FreeChunk(it->second);
  it->second.packed = std::move(sound.packed);
  it->second.pcm = std::move(sound.pcm);
  if (!it->second.packed.Empty()) {
    Log::Debug("Audio: \"{}\" held packed, {} KB for {} KB of samples", it->first, it->second.packed.Bytes() / 1024,
               it->second.packed.Frames() * Audio::kChannels * sizeof(int16_t) / 1024);
  }
  if (s.open) {
    MakeChunk(it->second);
    if (wasLoop) StartLoopOnDevice(0.0f);
  }
}

void Audio::UnloadSound(std::string_view name) {
  State& s = S();
  auto it = s.sounds.find(name);
  if (it == s.sounds.end()) return;
  FreeChunk(it->second);
  if (s.loop == it->first) s.loop.clear();
  s.sounds.erase(it);
}

bool Audio::HasSound(std::string_view name) { return S().sounds.contains(name); }

size_t Audio::HeldBytes(std::string_view name) {
  const State& s = S();
  auto it = s.sounds.find(name);
  if (it == s.sounds.end()) return 0;
  return it->second.pcm.capacity() * sizeof(int16_t) + it->second.packed.Bytes();
}

bool Audio::PlayEffect(std::string_view name) {
  Sound* sound = Find(name);
  if (sound == nullptr || !S().open || sound->chunk == nullptr) return false;
  if (!sound->packed.Empty()) {
    Log::Warn("Audio: \"{}\" is a long sound; it plays as the loop only", name);
    return false;
  }
  int ch = Mix_PlayChannel(-1, sound->chunk, 0);
  if (ch < 0) {
    const int oldest = Mix_GroupOldest(kEffectsGroup);
    if (oldest < 0) return false;
    Mix_HaltChannel(oldest);
    ch = Mix_PlayChannel(oldest, sound->chunk, 0);
  }
  return ch >= 0;
}

void Audio::PlayLoop(std::string_view name, float fadeInSeconds) {
  State& s = S();
  if (s.loop == name) return;
  if (Find(name) == nullptr) return;
  if (s.open) Mix_HaltChannel(kLoopChannel);
  s.loop = std::string(name);
  StartLoopOnDevice(fadeInSeconds);
}

void Audio::StopLoop() {
  State& s = S();
  if (s.open) Mix_HaltChannel(kLoopChannel);
  s.loop.clear();
}

const std::string& Audio::LoopName() { return S().loop; }

float Audio::MusicVolume() { return ReadVolume(kMusicVolumeKey, S().musicVolume); }

void Audio::SetMusicVolume(float volume) {
  volume = Sanitize(volume);
  S().musicVolume = volume;
  if (Prefs::Store() != nullptr) Prefs::SetFloat(kMusicVolumeKey, volume);
  ApplyVolumes();
}

float Audio::EffectsVolume() { return ReadVolume(kEffectsVolumeKey, S().effectsVolume); }

void Audio::SetEffectsVolume(float volume) {
  volume = Sanitize(volume);
  S().effectsVolume = volume;
  if (Prefs::Store() != nullptr) Prefs::SetFloat(kEffectsVolumeKey, volume);
  ApplyVolumes();
}

bool Audio::MusicMuted() { return ReadMuted(kMusicMutedKey, S().musicMuted); }

void Audio::SetMusicMuted(bool muted) {
  S().musicMuted = muted;
  if (Prefs::Store() != nullptr) Prefs::SetInt(kMusicMutedKey, muted ? 1 : 0);
  ApplyVolumes();
}

bool Audio::EffectsMuted() { return ReadMuted(kEffectsMutedKey, S().effectsMuted); }

void Audio::SetEffectsMuted(bool muted) {
  S().effectsMuted = muted;
  if (Prefs::Store() != nullptr) Prefs::SetInt(kEffectsMutedKey, muted ? 1 : 0);
  ApplyVolumes();
}

}  // namespace orb
