#pragma once
// Game arithmetic helpers. Game values are single-precision floats and 32-bit
// integers; conversions and sums go through these so that the rules are the
// same everywhere and never overflow into undefined behaviour.
#include <cstdint>
#include <limits>

namespace orb {

// Float to integer, truncating towards zero. Values beyond the 32-bit range
// saturate; NaN gives 0.
int32_t TruncToInt(float value);

// Float to the nearest integer, halves to the even neighbour (16.5 -> 16,
// 17.5 -> 18). Saturates like TruncToInt.
int32_t RoundToInt(float value);

// a + b, clamped to the 32-bit range instead of wrapping.
constexpr int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = int64_t{a} + int64_t{b};
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

constexpr int32_t SaturatingSub(int32_t a, int32_t b) {
  const int64_t diff = int64_t{a} - int64_t{b};
  if (diff > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (diff < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(diff);
}

// Linear interpolation with t clamped to [0, 1].
constexpr float Lerp(float a, float b, float t) {
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return a + (b - a) * t;
}

constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace orb
