#include "platform/services/Audio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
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
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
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

class AudioLongLoopTest : public AudioTest, public ::testing::WithParamInterface<bool> {};

// A long sound is held packed and unpacked as it plays: what reaches the
// device (SDL's disk driver writes it to a file) is the sound itself, sample
// for sample, running on from its end into its start. Registered as samples,
// or packed on another thread first and handed over.
TEST_P(AudioLongLoopTest, LongLoopReachesTheDeviceUnchanged) {
  test::TempDir dir;
  const std::string out = (dir.path() / "out.raw").string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  constexpr size_t kFrames = 6 * Audio::kSampleRate;
  std::vector<int16_t> pcm(2 * kFrames);
  uint32_t noise = 1;
  for (size_t i = 0; i < kFrames; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double t = static_cast<double>(i) / Audio::kSampleRate;
    pcm[2 * i] = static_cast<int16_t>(6000.0 * std::sin(2.0 * M_PI * 220.0 * t) + 200.0 + (noise >> 24));
    pcm[2 * i + 1] = static_cast<int16_t>(-4000.0 * std::sin(2.0 * M_PI * 330.0 * t) - 300.0);
  }
  ASSERT_TRUE(Audio::Init(true));
  if (GetParam()) {
    Audio::Prepared prepared = std::async(std::launch::async, [&pcm] { return Audio::Prepare(pcm); }).get();
    EXPECT_FALSE(prepared.packed.Empty());
    EXPECT_LT(prepared.pcm.size(), pcm.size() / 100);  // the raw samples are let go
    Audio::LoadPrepared("long", std::move(prepared));
  } else {
    Audio::LoadSound("long", pcm);
  }
  EXPECT_LT(Audio::HeldBytes("long"), pcm.size() * sizeof(int16_t) * 3 / 4);
  EXPECT_FALSE(Audio::PlayEffect("long"));  // a loop only
  Audio::PlayLoop("long", 0.0f);
  EXPECT_EQ(Mix_Playing(0), 1);
  // Long enough to run past the sound's end at least once.
  SDL_Delay(400);
  std::vector<int16_t> heard;
  for (int tries = 0; tries < 100 && heard.size() < 2 * pcm.size() + 2 * kFrames; ++tries) {
    SDL_Delay(100);
    FILE* f = fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fseek(f, 0, SEEK_END);
    heard.resize(static_cast<size_t>(ftell(f)) / sizeof(int16_t));
    fseek(f, 0, SEEK_SET);
    ASSERT_EQ(fread(heard.data(), sizeof(int16_t), heard.size(), f), heard.size());
    fclose(f);
  }
  Audio::Shutdown();
  // Silence until the loop started, then the sound.
  size_t start = 0;
  while (start < heard.size() && heard[start] == 0) ++start;
  start -= start % 2;
  ASSERT_GT(heard.size(), start + 2 * kFrames + 2000) << "the device did not run past the sound's end";
  for (size_t i = 0; start + i < heard.size(); ++i) {
    ASSERT_EQ(heard[start + i], pcm[i % pcm.size()]) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Registered, AudioLongLoopTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("PreparedElsewhere") : std::string("AsSamples");
                         });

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
