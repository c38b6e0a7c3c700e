#include "platform/services/Audio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/store/SettingsStore.h"
#include "support/TempDir.h"

namespace orb {
namespace {

// 0.1 s of a quiet 440 Hz tone, interleaved stereo.
std::vector<int16_t> Tone() {
  std::vector<int16_t> pcm;
  for (int i = 0; i < 4410; ++i) {
    const auto s = static_cast<int16_t>(3000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / 44100.0));
    pcm.push_back(s);
    pcm.push_back(s);
  }
  return pcm;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Prefs::Use(nullptr);
    Audio::SetMusicVolume(1.0f);
    Audio::SetEffectsVolume(1.0f);
  }
  void TearDown() override {
    Audio::Shutdown();
    Prefs::Use(nullptr);
    unsetenv("SDL_AUDIODRIVER");
  }
};

TEST_F(AudioTest, MutedRunKeepsSoundsAndLoopStateButPlaysNothing) {
  EXPECT_FALSE(Audio::Init(false));
  EXPECT_FALSE(Audio::IsOpen());
  Audio::LoadSound("tone", Tone());
  Audio::LoadSound("other", Tone());
  EXPECT_TRUE(Audio::HasSound("tone"));
  EXPECT_FALSE(Audio::PlayEffect("tone"));

  Audio::PlayLoop("tone");
  EXPECT_EQ(Audio::LoopName(), "tone");
  Audio::PlayLoop("missing");  // unknown: the loop stays as it was
  EXPECT_EQ(Audio::LoopName(), "tone");
  Audio::PlayLoop("other");
  EXPECT_EQ(Audio::LoopName(), "other");
  Audio::UnloadSound("other");  // the loop cannot outlive its sound
  EXPECT_EQ(Audio::LoopName(), "");
  EXPECT_FALSE(Audio::HasSound("other"));

  Audio::PlayLoop("tone");
  Audio::StopLoop();
  EXPECT_EQ(Audio::LoopName(), "");

  Audio::Shutdown();
  EXPECT_FALSE(Audio::HasSound("tone"));
}

TEST_F(AudioTest, DummyDevicePlaysLoopAndEffectsOnTheirChannels) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Audio::LoadSound("music", Tone());  // registered before the device opens
  Audio::PlayLoop("music");
  ASSERT_TRUE(Audio::Init(true));
  EXPECT_EQ(Mix_Playing(0), 1);  // the loop resumed on its own channel

  Audio::LoadSound("tone", Tone());
  // More effects than effect channels: the oldest makes room, none is refused.
  for (int i = 0; i < Audio::kMixChannels + 4; ++i) EXPECT_TRUE(Audio::PlayEffect("tone")) << i;
  EXPECT_EQ(Mix_Playing(-1), Audio::kMixChannels);
  EXPECT_FALSE(Audio::PlayEffect("missing"));

  // Asking again for the playing loop does not restart or duplicate it.
  Audio::PlayLoop("music");
  EXPECT_EQ(Mix_Playing(0), 1);
  Audio::StopLoop();
  EXPECT_EQ(Mix_Playing(0), 0);

  Audio::SetMusicVolume(0.5f);
  Audio::SetEffectsVolume(0.0f);
  EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 4);  // loudness follows the square
  EXPECT_EQ(Mix_Volume(1, -1), 0);
  EXPECT_EQ(Mix_Volume(Audio::kMixChannels - 1, -1), 0);
}

TEST_F(AudioTest, NoDeviceRunsMutedWithOneLogLine) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  const bool open = Audio::Init(true);
  Audio::LoadSound("tone", Tone());
  const bool played = Audio::PlayEffect("tone");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(open);
  EXPECT_FALSE(played);
  EXPECT_FALSE(Audio::IsOpen());
  const auto at = log.find("Audio: no audio device (");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("); running muted", at), std::string::npos) << log;
  EXPECT_EQ(log.find("Audio:", at + 1), std::string::npos) << log;
}

TEST_F(AudioTest, VolumesLiveInTheSettingsStore) {
  const test::TempDir dir("audio");
  const auto file = dir / "prefs.db";
  {
    SettingsStore store(file);
    Prefs::Use(&store);
    EXPECT_FLOAT_EQ(Audio::MusicVolume(), 1.0f);  // absent: full volume
    EXPECT_FLOAT_EQ(Audio::EffectsVolume(), 1.0f);
    Audio::SetMusicVolume(0.25f);
    Audio::SetEffectsVolume(0.0f);  // stored zero is not "absent"
    EXPECT_FLOAT_EQ(Prefs::GetFloat(Audio::kMusicVolumeKey), 0.25f);
    EXPECT_TRUE(Prefs::HasKey(Audio::kEffectsVolumeKey));
    Prefs::Use(nullptr);
  }
  {
    SettingsStore reopened(file);
    Prefs::Use(&reopened);
    EXPECT_FLOAT_EQ(Audio::MusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(Audio::EffectsVolume(), 0.0f);

    // Out-of-range values, from the caller or found in the store, are clamped.
    Audio::SetMusicVolume(3.0f);
    EXPECT_FLOAT_EQ(Prefs::GetFloat(Audio::kMusicVolumeKey), 1.0f);
    Audio::SetMusicVolume(-1.0f);
    EXPECT_FLOAT_EQ(Audio::MusicVolume(), 0.0f);
    Prefs::SetFloat(Audio::kEffectsVolumeKey, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(Audio::EffectsVolume(), 1.0f);
    Prefs::SetFloat(Audio::kEffectsVolumeKey, 7.0f);
    EXPECT_FLOAT_EQ(Audio::EffectsVolume(), 1.0f);
    Prefs::Use(nullptr);
  }
}

}  // namespace
}  // namespace orb
