#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "platform/core/Log.h"
#include "platform/services/Audio.h"
#include "platform/services/Synth.h"
#include "sound/Sound.h"

namespace orb::sound {

std::string_view SfxName(Sfx sfx) {
  switch (sfx) {
    case Sfx::Eat: return "sfx.eat";
    case Sfx::MegaFood: return "sfx.megaFood";
    case Sfx::Kill: return "sfx.kill";
    case Sfx::Death: return "sfx.death";
    case Sfx::Boost: return "sfx.boost";
    case Sfx::Bomb: return "sfx.bomb";
    case Sfx::GhostOn: return "sfx.ghostOn";
    case Sfx::GhostOff: return "sfx.ghostOff";
    case Sfx::ShieldOff: return "sfx.shieldOff";
    case Sfx::Coin: return "sfx.coin";
    case Sfx::Click: return "sfx.click";
    case Sfx::CountdownTick: return "sfx.countdownTick";
  }
  return "sfx.unknown";
}

void LoadGameSounds() {
  // Muted runs (headless, tests, no device) never make a sound, so they skip
  // the synthesis and register empty sounds under the same names: the loop
  // and effect calls of the game behave the same either way.
  if (!Audio::IsOpen()) {
    if (!Audio::IsInitialised()) Log::Warn("Audio: game sounds loaded before Audio::Init; they stay silent");
    Audio::LoadSound(kMusicName, {});
    for (const Sfx sfx : kAllSfx) Audio::LoadSound(SfxName(sfx), {});
    return;
  }
  const auto begin = std::chrono::steady_clock::now();
  Audio::LoadSound(kMusicName, RenderMusic());
  for (const Sfx sfx : kAllSfx) Audio::LoadSound(SfxName(sfx), RenderEffect(sfx));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  Log::Info("Audio: music and {} effects synthesized in {} ms", kSfxCount, ms);
}

void PlayMusic() { Audio::PlayLoop(kMusicName); }

void PlayEffect(Sfx sfx) { Audio::PlayEffect(SfxName(sfx)); }

bool WriteSoundWavs(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  bool ok = synth::WriteWav(folder / "music.wav", RenderMusic());
  for (const Sfx sfx : kAllSfx) {
    std::string name(SfxName(sfx).substr(4));  // without "sfx."
    ok = synth::WriteWav(folder / (name + ".wav"), RenderEffect(sfx)) && ok;
  }
  return ok;
}

int RunSoundSample() {
  const bool open = Audio::Init(true);
  LoadGameSounds();
  // Real-time pauses only when something is audible; muted, the sample just
  // walks the list.
  auto pause = [open](double seconds) {
    if (open) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  };
  Log::Info("Sound sample: music ({:.1f} s loop)", MusicSeconds());
  PlayMusic();
  pause(6.0);
  for (const Sfx sfx : kAllSfx) {
    Log::Info("Sound sample: {}", SfxName(sfx));
    PlayEffect(sfx);
    pause(1.4);
  }
  Audio::StopLoop();
  Audio::Shutdown();
  return 0;
}

}  // namespace orb::sound
