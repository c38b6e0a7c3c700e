#include "platform/services/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include "support/TempDir.h"

namespace orb::synth {
namespace {

float PeakOf(const std::vector<float>& v) {
  float p = 0;
  for (float x : v) p = std::max(p, std::fabs(x));
  return p;
}
double MeanOf(const std::vector<float>& v) {
  double s = 0;
  for (float x : v) s += x;
  return v.empty() ? 0.0 : s / static_cast<double>(v.size());
}

TEST(EnvelopeTest, RisesHoldsAndReachesZeroAtReleaseEnd) {
  const Envelope cases[] = {
      {0.005f, 0.1f, 0.7f, 0.1f},
      {0.002f, 0.05f, 0.0f, 0.02f},  // percussive: decays to nothing while held
      {0.0f, 0.0f, 1.0f, 0.0f},      // organ: no attack, no release
  };
  for (const Envelope& e : cases) {
    SCOPED_TRACE(testing::Message() << "A " << e.attack << " D " << e.decay << " S " << e.sustain
                                    << " R " << e.release);
    const float gate = 0.3f;
    if (e.attack > 0) {
      EXPECT_FLOAT_EQ(e.Level(0.0f, gate), 0.0f);
    }
    EXPECT_NEAR(e.Level(e.attack, gate), 1.0f, 1e-4f);
    EXPECT_NEAR(e.Level(gate - 1e-4f, gate), e.sustain, 1e-3f);
    EXPECT_FLOAT_EQ(e.Level(gate + e.release, gate), 0.0f);
    EXPECT_FLOAT_EQ(e.Level(gate + e.release + 1.0f, gate), 0.0f);
    // The release starts where the held level was: no step at note-off.
    if (e.release > 0) {
      EXPECT_NEAR(e.Level(gate + 1e-5f, gate), e.Level(gate - 1e-5f, gate), 1e-3f);
    }
    for (float t = 0; t < 1.0f; t += 0.001f) {
      const float v = e.Level(t, gate);
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
    }
  }
}

// A held 440 Hz note of each wave: right pitch, no DC, bounded by its gain.
TEST(OscillatorTest, PitchLevelAndOffsetPerWave) {
  struct Case {
    Wave wave;
    float pulseWidth;
    float maxPeak;  // of the gain
  };
  const Case cases[] = {
      {Wave::Sine, 0.5f, 1.0f},   {Wave::Triangle, 0.5f, 1.0f}, {Wave::Square, 0.5f, 1.0f},
      {Wave::Square, 0.25f, 1.5f}, {Wave::Saw, 0.5f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wave " << static_cast<int>(c.wave) << " pw " << c.pulseWidth);
    Instrument in;
    in.wave = c.wave;
    in.pulseWidth = c.pulseWidth;
    in.env = {0.0f, 0.0f, 1.0f, 0.0f};
    in.gain = 0.5f;
    StereoBuffer b(kSampleRate);
    RenderNote(b, in, {0.0, 1.0f, 69.0f}, 1);
    // Pan centre: each side carries the gain.
    EXPECT_LE(PeakOf(b.left), in.gain * c.maxPeak * 1.001f);
    EXPECT_GT(PeakOf(b.left), in.gain * 0.9f);
    EXPECT_NEAR(MeanOf(b.left), 0.0, 0.002);
    int rising = 0;
    for (size_t i = 1; i < b.Frames(); ++i) rising += (b.left[i - 1] < 0 && b.left[i] >= 0) ? 1 : 0;
    EXPECT_NEAR(rising, 440, 2);
  }
}

// The band-limited square rounds its edges: a naive square only ever holds
// +-1, this one passes through in-between values at each transition and
// never overshoots its amplitude.
TEST(OscillatorTest, SquareEdgesAreBandLimited) {
  Instrument in;
  in.wave = Wave::Square;
  in.env = {0.0f, 0.0f, 1.0f, 0.0f};
  in.gain = 1.0f;  // centre pan: each side carries the gain
  StereoBuffer b(4410);
  RenderNote(b, in, {0.0, 0.1f, 100.0f}, 1);  // about 2.6 kHz
  int between = 0;
  for (float x : b.left) between += std::fabs(x) < 0.95f ? 1 : 0;
  EXPECT_GT(between, 2 * 200);  // at least two per edge over ~2 x 260 edges
  EXPECT_LE(PeakOf(b.left), 1.0f + 1e-4f);
}

TEST(NoiseTest, SameSeedSameNoiseOtherSeedOtherNoise) {
  Instrument in;
  in.wave = Wave::Noise;
  in.env = {0.002f, 0.05f, 0.5f, 0.05f};
  StereoBuffer a(8000), b(8000), c(8000);
  RenderNote(a, in, {0.0, 0.1f}, 7);
  RenderNote(b, in, {0.0, 0.1f}, 7);
  RenderNote(c, in, {0.0, 0.1f}, 8);
  EXPECT_EQ(a.left, b.left);
  EXPECT_NE(a.left, c.left);
  EXPECT_NEAR(MeanOf(a.left), 0.0, 0.01);
}

// Shared renders of repeated notes give the same sum as one note at a time.
TEST(RenderNotesTest, RepeatedNotesMatchSeparateRenders) {
  Instrument in;
  in.wave = Wave::Saw;
  in.lowpass = 2000.0f;
  in.pan = 0.4f;
  const Note notes[] = {{0.0, 0.1f, 60.0f, 1.0f}, {0.05, 0.1f, 60.0f, 0.5f}, {0.12, 0.1f, 64.0f, 0.8f}};
  StereoBuffer together(StereoBuffer::FramesFor(0.4)), apart(StereoBuffer::FramesFor(0.4));
  RenderNotes(together, in, notes, 1);
  for (const Note& n : notes) RenderNote(apart, in, n, 1);
  for (size_t i = 0; i < together.Frames(); ++i) {
    ASSERT_NEAR(together.left[i], apart.left[i], 1e-6f);
    ASSERT_NEAR(together.right[i], apart.right[i], 1e-6f);
  }
  EXPECT_GT(PeakOf(together.right), PeakOf(together.left));  // panned right
}

TEST(EdgeTest, WrapCarriesTheTailToTheStartClipDropsIt) {
  Instrument in;
  in.wave = Wave::Sine;
  in.env = {0.002f, 0.0f, 1.0f, 0.05f};
  const size_t frames = StereoBuffer::FramesFor(1.0);
  const Note late{0.95, 0.1f, 69.0f};  // rings 0.1 s past the end
  StereoBuffer wrapped(frames), clipped(frames);
  RenderNote(wrapped, in, late, 1, Edge::Wrap);
  RenderNote(clipped, in, late, 1, Edge::Clip);
  const size_t head = StereoBuffer::FramesFor(0.05);
  const std::vector<float> wrappedHead(wrapped.left.begin(), wrapped.left.begin() + static_cast<long>(head));
  const std::vector<float> clippedHead(clipped.left.begin(), clipped.left.begin() + static_cast<long>(head));
  EXPECT_GT(PeakOf(wrappedHead), 0.1f);
  EXPECT_EQ(PeakOf(clippedHead), 0.0f);
  // The part before the end is the same either way.
  EXPECT_EQ(wrapped.left.back(), clipped.left.back());
}

TEST(EchoTest, RepeatsAlternateSidesAndWrapAroundALoop) {
  const size_t frames = 1000;
  for (const Edge edge : {Edge::Clip, Edge::Wrap}) {
    StereoBuffer b(frames);
    b.left[900] = b.right[900] = 1.0f;
    ApplyEcho(b, 100.0f / kSampleRate, 0.5f, 1.0f, edge);
    EXPECT_FLOAT_EQ(b.left[900], 1.0f);     // dry
    const size_t first = (900 + 100) % frames;  // 0: only a loop hears it
    const size_t second = (900 + 200) % frames;
    if (edge == Edge::Wrap) {
      EXPECT_NEAR(b.left[first], 1.0f, 1e-6f);   // first repeat on the left
      EXPECT_NEAR(b.right[second], 0.5f, 1e-6f); // then right, weaker
      EXPECT_NEAR(b.left[second], 0.0f, 1e-6f);
    } else {
      EXPECT_EQ(b.left[first], 0.0f);
      EXPECT_EQ(b.right[second], 0.0f);
    }
  }
}

TEST(MasterTest, LimiterAndConversionNeverReachFullScale) {
  StereoBuffer b(6);
  b.left = {0.0f, 0.3f, -0.79f, 0.9f, 5.0f, -100.0f};
  b.right = {1.0f, -1.0f, 2.0f, -2.0f, 0.5f, -0.5f};
  SoftLimit(b, 0.8f, 0.97f);
  EXPECT_FLOAT_EQ(b.left[1], 0.3f);   // below the knee: untouched
  EXPECT_FLOAT_EQ(b.left[2], -0.79f);
  EXPECT_GT(b.left[4], b.left[3]);    // still rising with the input
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_LT(std::fabs(b.left[i]), 0.97f);
    EXPECT_LT(std::fabs(b.right[i]), 0.97f);
  }
  StereoBuffer loud(2);
  loud.left = {1.0f, -1.5f};
  loud.right = {-1.0f, 3.0f};
  const auto pcm = ToPcm16(loud);
  EXPECT_EQ(pcm, (std::vector<int16_t>{32767, -32767, -32767, 32767}));
}

TEST(WavTest, WritesAPlayableHeaderAndTheSamples) {
  const std::vector<int16_t> pcm = {0, 1, -1, 32767, -32767, 1234};
  const test::TempDir dir("synth");
  const auto file = dir / "tone.wav";
  ASSERT_TRUE(WriteWav(file, pcm));
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 44u + pcm.size() * 2);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(bytes.substr(36, 4), "data");
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
  };
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u32(40), pcm.size() * 2);
  const auto s3 =
      static_cast<int16_t>(static_cast<uint8_t>(bytes[44 + 6]) | static_cast<uint8_t>(bytes[44 + 7]) << 8);
  EXPECT_EQ(s3, 32767);
  EXPECT_FALSE(WriteWav(dir / "no_such_dir" / "x.wav", pcm));
}

}  // namespace
}  // namespace orb::synth
