/*
 * Keeps one generator for the whole process, built with a fixed seed on first use, so a run that
 * never seeds still repeats its sequence. Each draw advances that shared state, so adding or
 * reordering calls changes the values later callers get. The range functions use the high bits of
 * a draw.
 */
#include "platform/core/Random.h"

namespace orb {
namespace {

// xoshiro256** seeded through splitmix64: small, fast, well-tested.
struct Xoshiro256 {
  uint64_t s[4];

  static uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  void Seed(uint64_t seed) {
    for (auto& word : s) word = SplitMix(seed);
  }
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t Next() {
    const uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }
};

Xoshiro256& Generator() {
  static Xoshiro256 generator = [] {
    Xoshiro256 g{};
    g.Seed(0x0B1B0B1Eull);
    return g;
  }();
  return generator;
}

}  // namespace

void Random::Seed(uint64_t seed) { Generator().Seed(seed); }

uint64_t Random::Next() { return Generator().Next(); }

int32_t Random::Range(int32_t min, int32_t max) {
  if (max <= min) return min;
  // Widened first, since max - min can overflow 32 bits; the largest span, 2^32 - 1, still fits
  // the casts below.
  const uint64_t span = static_cast<uint64_t>(int64_t{max} - int64_t{min});
  // Lemire's multiply-shift, with rejection so every value is equally likely.
  uint64_t x = Next() >> 32;
  uint64_t m = x * span;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < span) {
    // This is 2^32 mod span. For span 6 it is 4, so a low of 0 to 3 is drawn again.
    const uint32_t threshold = static_cast<uint32_t>(-static_cast<uint32_t>(span) % static_cast<uint32_t>(span));
    while (low < threshold) {
      x = Next() >> 32;
      m = x * span;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int32_t>(int64_t{min} + static_cast<int64_t>(m >> 32));
}

float Random::UnitFromBits(uint32_t bits24) {
  // 24 bits over 2^24 - 1 steps: 0 and 1 are both reachable, every step exact in a float.
  return static_cast<float>(bits24 & 0xFFFFFFu) / 16777215.0f;
}

float Random::Value() { return UnitFromBits(static_cast<uint32_t>(Next() >> 40)); }

float Random::Range(float min, float max) {
  const float t = Value();
  // Returns max itself, since rounding in the formula below could miss it.
  if (t >= 1.0f) return max;
  return min + (max - min) * t;
}

}  // namespace orb
