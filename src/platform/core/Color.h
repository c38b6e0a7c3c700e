/*
 * A plain colour value, opaque black unless set, with three constants and a copy that replaces
 * just the alpha; channels are stored as given, without clamping.
 */
#pragma once
// A colour as four single-precision floats in [0, 1].

namespace orb {

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  constexpr bool operator==(const Color&) const = default;

  static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

}  // namespace orb
