/*
 * Turns floats into 32-bit integers, working in double, which holds both integer limits exactly.
 */
#include "platform/core/Math.h"

#include <cmath>

namespace orb {
namespace {

int32_t Saturate(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t TruncToInt(float value) { return Saturate(std::trunc(static_cast<double>(value))); }

int32_t RoundToInt(float value) {
  const double v = value;
  // 16.5 gives 17, which is odd and exactly 0.5 above, so it drops to 16; 17.5 gives 18 and stays.
  double rounded = std::floor(v + 0.5);
  // Exactly halfway: take the even neighbour.
  if (rounded - v == 0.5 && std::fmod(rounded, 2.0) != 0.0) rounded -= 1.0;
  return Saturate(rounded);
}

}  // namespace orb
