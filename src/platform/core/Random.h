#pragma once
// The one global random source of the game. Whole numbers come from [a, b)
// with the upper bound excluded; floats from [a, b] with both bounds included.
// The generator and the mapping to ranges are our own, so a seed gives the
// same sequence on every machine and standard library.
#include <cstdint>

namespace orb {

class Random {
 public:
  static void Seed(uint64_t seed);
  // Whole number in [min, max); min when max <= min.
  static int32_t Range(int32_t min, int32_t max);
  // Float in [min, max], both ends reachable.
  static float Range(float min, float max);
  // Float in [0, 1].
  static float Value();
  // Raw 64 random bits.
  static uint64_t Next();
  // The mapping behind Value(): 24 bits onto [0, 1], 0 -> 0 and 2^24 - 1 -> 1.
  static float UnitFromBits(uint32_t bits24);
};

}  // namespace orb
