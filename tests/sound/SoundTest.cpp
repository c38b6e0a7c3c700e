// Offline renders of the game's music and effects: audible, never clipping,
// centred on zero, short where they should be, and the music loops seamlessly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdlib.h>
#include <set>
#include <string>
#include <vector>

#include "platform/services/Audio.h"
#include "platform/services/PackedPcm.h"
#include "sound/Sound.h"

namespace orb::sound {
namespace {

constexpr double kRate = 44100.0;

struct Level {
  double peak = 0;  // of full scale
  double rms = 0;
  double mean = 0;
  int fullScale = 0;  // samples at +32767 or -32768
};

// Interleaved stereo; frames [first, first + count).
Level Measure(const std::vector<int16_t>& pcm, size_t first = 0, size_t count = SIZE_MAX) {
  Level l;
  const size_t frames = pcm.size() / 2;
  const size_t end = std::min(frames, count == SIZE_MAX ? frames : first + count);
  double sum = 0, sq = 0;
  for (size_t i = 2 * first; i < 2 * end; ++i) {
    const int s = pcm[i];
    if (s == 32767 || s == -32768) ++l.fullScale;
    const double x = s / 32768.0;
    l.peak = std::max(l.peak, std::fabs(x));
    sum += x;
    sq += x * x;
  }
  const double n = static_cast<double>(2 * (end - first));
  if (n > 0) {
    l.mean = sum / n;
    l.rms = std::sqrt(sq / n);
  }
  return l;
}

double Seconds(const std::vector<int16_t>& pcm) { return static_cast<double>(pcm.size() / 2) / kRate; }

class MusicTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { music_ = new std::vector<int16_t>(RenderMusic()); }
  static void TearDownTestSuite() {
    delete music_;
    music_ = nullptr;
  }
  static const std::vector<int16_t>& Music() { return *music_; }

 private:
  static std::vector<int16_t>* music_;
};
std::vector<int16_t>* MusicTest::music_ = nullptr;

TEST_F(MusicTest, LastsAMinuteAndIsStereo) {
  const auto& m = Music();
  EXPECT_EQ(m.size() % 2, 0u);
  EXPECT_GE(Seconds(m), 60.0);
  EXPECT_NEAR(Seconds(m), MusicSeconds(), 1.0 / kRate);
}

TEST_F(MusicTest, AudibleThroughoutWithoutClippingOrOffset) {
  const auto& m = Music();
  const Level all = Measure(m);
  EXPECT_EQ(all.fullScale, 0);
  EXPECT_LT(all.peak, 0.9);
  EXPECT_GT(all.rms, 0.05);
  EXPECT_LT(std::fabs(all.mean), 0.005);
  // No stretch of two seconds falls silent: every section plays.
  const size_t window = static_cast<size_t>(2 * kRate);
  for (size_t first = 0; first + window <= m.size() / 2; first += window) {
    EXPECT_GT(Measure(m, first, window).rms, 0.03) << "quiet at " << first / kRate << " s";
  }
}

// The jump from the last frame to the first is no larger than the steps
// between neighbouring frames inside the track.
TEST_F(MusicTest, LoopPointIsSeamless) {
  const auto& m = Music();
  const size_t frames = m.size() / 2;
  for (size_t ch = 0; ch < 2; ++ch) {
    std::vector<int> steps;
    steps.reserve(frames);
    for (size_t i = 1; i < frames; ++i) steps.push_back(std::abs(m[2 * i + ch] - m[2 * (i - 1) + ch]));
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    const int typical = steps[steps.size() * 99 / 100];
    const int seam = std::abs(m[ch] - m[2 * (frames - 1) + ch]);
    EXPECT_LE(seam, typical) << "channel " << ch;
  }
}

TEST_F(MusicTest, RendersTheSameEveryTime) { EXPECT_EQ(RenderMusic(), Music()); }

// The music is held packed while the game runs: what plays is what was
// rendered, in well under its raw size.
TEST_F(MusicTest, PackedMusicPlaysBackEveryRenderedSample) {
  const PackedPcm packed(Music());
  EXPECT_LT(packed.Bytes(), Music().size() * sizeof(int16_t) * 3 / 4);
  EXPECT_TRUE(packed.Unpack() == Music());
}

TEST(EffectsTest, EachIsShortAudibleGentleAndClean) {
  std::set<std::string> names;
  for (const Sfx sfx : kAllSfx) {
    const std::string name(SfxName(sfx));
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second) << "duplicate name";
    const auto pcm = RenderEffect(sfx);
    ASSERT_FALSE(pcm.empty());
    EXPECT_LT(Seconds(pcm), 1.2);
    const Level l = Measure(pcm);
    EXPECT_EQ(l.fullScale, 0);
    EXPECT_LT(l.peak, 0.8);
    EXPECT_GT(l.rms, 0.04);
    EXPECT_LT(std::fabs(l.mean), 0.01);
    // Begins and ends at rest, and rises over the first milliseconds
    // instead of starting at full level.
    const size_t frames = pcm.size() / 2;
    for (size_t ch = 0; ch < 2; ++ch) {
      EXPECT_LT(std::abs(pcm[ch]), 300);
      EXPECT_LT(std::abs(pcm[2 * (frames - 1) + ch]), 300);
    }
    EXPECT_LT(Measure(pcm, 0, 44).peak, 0.6 * l.peak);
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kSfxCount));
}

TEST(EffectsTest, RenderTheSameEveryTime) {
  for (const Sfx sfx : kAllSfx) EXPECT_EQ(RenderEffect(sfx), RenderEffect(sfx)) << SfxName(sfx);
}

// The game's sounds reach the audio service under their names, whether a
// device is open or the run is muted.
TEST(GameSoundsTest, RegisteredAndPlayableByName) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "dummy device" : "muted");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(Audio::Init(device), device);
    LoadGameSounds();
    PlayMusic();
    EXPECT_EQ(Audio::LoopName(), kMusicName);
    for (const Sfx sfx : kAllSfx) {
      EXPECT_TRUE(Audio::HasSound(SfxName(sfx))) << SfxName(sfx);
      EXPECT_EQ(Audio::PlayEffect(SfxName(sfx)), device) << SfxName(sfx);
    }
    Audio::Shutdown();
    unsetenv("SDL_AUDIODRIVER");
  }
}

}  // namespace
}  // namespace orb::sound
