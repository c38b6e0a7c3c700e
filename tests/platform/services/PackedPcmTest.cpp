/*
 * Checks that interleaved 16-bit stereo comes back sample for sample after packing, and that a
 * smooth tone shrinks. Noise and Tone build inputs, a PackedPcm is made from them, and the result
 * is read back whole through Unpack or piecewise through a Reader. Many lengths are derived from
 * PackedPcm::kBlockFrames so that data ends on a block edge or shortly past one. Vectors count
 * samples while Frames, Seek, Read and Position count frames, so a factor of two separates the
 * two.
 */
#include "platform/services/PackedPcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace orb {
namespace {

// The fixed seed keeps a failure repeatable, but the standard leaves the distribution's algorithm
// open, so a test must compare against this vector and not against written-out values.
std::vector<int16_t> Noise(size_t frames, int amplitude, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-amplitude, amplitude);
  std::vector<int16_t> pcm(frames * 2);
  for (int16_t& s : pcm) s = static_cast<int16_t>(d(rng));
  return pcm;
}

// The channels differ in pitch, level and phase, so a swap of left and right shows up as a
// mismatch.
std::vector<int16_t> Tone(size_t frames) {
  std::vector<int16_t> pcm;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    pcm.push_back(static_cast<int16_t>(9000.0 * std::sin(2.0 * M_PI * 440.0 * t)));
    pcm.push_back(static_cast<int16_t>(7000.0 * std::sin(2.0 * M_PI * 660.0 * t + 1.0)));
  }
  return pcm;
}

TEST(PackedPcmTest, UnpacksExactlyWhatWasPacked) {
  constexpr size_t kBlock = PackedPcm::kBlockFrames;
  std::vector<int16_t> extremes;  // full-scale jumps: residuals far beyond any Rice parameter
  for (size_t i = 0; i < kBlock + 7; ++i) {
    extremes.push_back(i % 3 == 0 ? INT16_MAX : INT16_MIN);
    extremes.push_back(i % 5 == 0 ? INT16_MIN : INT16_MAX);
  }
  std::vector<int16_t> alike = Tone(kBlock), opposite;  // stored as one channel and the difference
  // Right equals left except in every seventh frame, where it is one higher (i steps by two, so i
  // % 7 is 0 at 0, 14, 28). The peak of 9000 leaves room for the added 1.
  for (size_t i = 0; i < alike.size(); i += 2) alike[i + 1] = static_cast<int16_t>(alike[i] + (i % 7 == 0 ? 1 : 0));
  for (size_t i = 0; i < kBlock; ++i) {  // differences that need 17 bits
    // Left minus right alternates between 32767 + 32768 = 65535 and -65535, which a 16-bit
    // difference would wrap.
    opposite.push_back(i % 2 == 0 ? INT16_MAX : INT16_MIN);
    opposite.push_back(i % 2 == 0 ? INT16_MIN : INT16_MAX);
  }
  std::vector<int16_t> wide;  // a steady difference of 65530: held as a 17-bit difference
  for (int16_t r : Noise(kBlock, 2, 3)) {
    // r lies in -2..2, so left stays in 32763..32767 and right in -32767..-32763, and neither cast
    // wraps. Each noise sample yields a whole frame, so this spans two blocks.
    wide.push_back(static_cast<int16_t>(r + 32765));
    wide.push_back(static_cast<int16_t>(r - 32765));
  }
  std::vector<int16_t> spike(2 * kBlock, 0);  // silence with one full-scale click
  spike[2 * 1000] = INT16_MIN;
  spike[2 * 1000 + 1] = INT16_MAX;
  const struct {
    std::string name;
    std::vector<int16_t> pcm;
  } cases[] = {
      {"empty", {}},
      {"one frame", {-5, 7}},
      {"fewer frames than a predictor's order", {100, -100, 200, -200}},
      {"a block exactly", Tone(kBlock)},
      {"a block and one frame", Tone(kBlock + 1)},
      {"several blocks of tone", Tone(3 * kBlock + 123)},
      {"loud noise", Noise(kBlock + 50, 32767, 1)},
      {"quiet noise", Noise(2 * kBlock, 3, 2)},
      {"full-scale jumps", extremes},
      {"channels alike", alike},
      {"channels opposite at full scale", opposite},
      {"a steady difference beyond 16 bits", wide},
      {"a click in silence", spike},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PackedPcm packed(c.pcm);
    EXPECT_EQ(packed.Frames(), c.pcm.size() / 2);
    EXPECT_EQ(packed.Unpack(), c.pcm);
  }
}

TEST(PackedPcmTest, DropsAnOddTrailingSample) {
  // Three samples make one whole frame, (1, 2); the 3 has no right-hand partner.
  const PackedPcm packed(std::vector<int16_t>{1, 2, 3});
  EXPECT_EQ(packed.Unpack(), (std::vector<int16_t>{1, 2}));
}

TEST(PackedPcmTest, SmoothSoundTakesFarLessThanItsSamples) {
  const std::vector<int16_t> pcm = Tone(10 * PackedPcm::kBlockFrames);
  const PackedPcm packed(pcm);
  EXPECT_LT(packed.Bytes(), pcm.size() * sizeof(int16_t) / 2);
}

TEST(PackedPcmTest, ReaderRunsOnAcrossTheLoopInUnevenPieces) {
  const std::vector<int16_t> pcm = Tone(2 * PackedPcm::kBlockFrames + 333);
  const PackedPcm packed(pcm);
  const size_t frames = packed.Frames();
  PackedPcm::Reader reader(&packed);
  reader.Seek(frames - 1500);  // start shortly before the end
  size_t expected = frames - 1500;
  // The first two pieces leave 1500 - 1 - 1024 = 475 frames, so the 4095 piece has to wrap. The
  // piece of 2 * frames + 11 passes the end at least twice within a single Read.
  const size_t pieces[] = {1, 1024, 4095, 4096, 4097, 7, 2 * frames + 11, 512};
  for (size_t piece : pieces) {
    // The filler value lets frames that Read counted but did not write show up in the comparison.
    std::vector<int16_t> out(piece * 2, 1234);
    ASSERT_EQ(reader.Read(out, true), piece);
    for (size_t i = 0; i < piece; ++i) {
      const size_t at = (expected + i) % frames;
      ASSERT_EQ(out[2 * i], pcm[2 * at]) << "piece " << piece << " frame " << i;
      ASSERT_EQ(out[2 * i + 1], pcm[2 * at + 1]) << "piece " << piece << " frame " << i;
    }
    expected = (expected + piece) % frames;
    EXPECT_EQ(reader.Position(), expected);
  }
}

TEST(PackedPcmTest, ReaderWithoutLoopStopsAtTheEnd) {
  const std::vector<int16_t> pcm = Tone(PackedPcm::kBlockFrames + 10);
  const PackedPcm packed(pcm);
  PackedPcm::Reader reader(&packed);
  reader.Seek(PackedPcm::kBlockFrames);
  std::vector<int16_t> out(200, 0);
  // The buffer has room for 100 frames but only 10 remain after the seek, so the return value, not
  // the buffer size, tells how much is valid.
  EXPECT_EQ(reader.Read(out, false), 10u);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 20, pcm.end() - 20));
  EXPECT_EQ(reader.Read(out, false), 0u);

  // A reader with no sound attached must return 0 even when asked to loop, since there is nothing
  // to repeat.
  PackedPcm::Reader none;
  EXPECT_EQ(none.Read(out, true), 0u);
}

}  // namespace
}  // namespace orb
