#pragma once
// Colours kept in the settings store as strings: Base64 (standard alphabet,
// padded) of 17 bytes, a 0 marker then r, g, b, a as little-endian IEEE-754
// floats; 24 characters. Absent or malformed values read as (0, 0, 0, 0).
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Color.h"

namespace orb {

class ColorPrefs {
 public:
  static Color GetColor(std::string_view key);
  static void SetColor(std::string_view key, const Color& color);

  // The stored form on its own, for tests and tools.
  static std::string Encode(const Color& color);
  static std::optional<Color> Decode(std::string_view text);
};

}  // namespace orb
