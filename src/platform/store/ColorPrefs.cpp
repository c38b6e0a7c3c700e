#include "platform/store/ColorPrefs.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/store/Base64.h"
#include "platform/store/SettingsStore.h"

namespace orb {
namespace {

constexpr size_t kBytes = 17;         // marker + four floats
constexpr uint8_t kFloatArrayMarker = 0;

void PutFloat(uint8_t* out, float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

float GetFloat(const uint8_t* in) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(in[i]) << (8 * i);
  return std::bit_cast<float>(bits);
}

}  // namespace

std::string ColorPrefs::Encode(const Color& color) {
  std::array<uint8_t, kBytes> bytes{};
  bytes[0] = kFloatArrayMarker;
  PutFloat(&bytes[1], color.r);
  PutFloat(&bytes[5], color.g);
  PutFloat(&bytes[9], color.b);
  PutFloat(&bytes[13], color.a);
  return base64::Encode(bytes);
}

// Not a colour: anything but exactly 17 bytes of valid Base64 with the marker,
// and any component that is NaN or infinite (no colour has one, and letting
// it through would spread NaN into drawing).
std::optional<Color> ColorPrefs::Decode(std::string_view text) {
  const auto bytes = base64::Decode(text);
  if (!bytes || bytes->size() != kBytes || (*bytes)[0] != kFloatArrayMarker) return std::nullopt;
  const Color color{GetFloat(&(*bytes)[1]), GetFloat(&(*bytes)[5]), GetFloat(&(*bytes)[9]),
                    GetFloat(&(*bytes)[13])};
  for (float c : {color.r, color.g, color.b, color.a}) {
    if (!std::isfinite(c)) return std::nullopt;
  }
  return color;
}

Color ColorPrefs::GetColor(std::string_view key) {
  return Decode(Prefs::GetString(key)).value_or(Color::Clear());
}

void ColorPrefs::SetColor(std::string_view key, const Color& color) { Prefs::SetString(key, Encode(color)); }

}  // namespace orb
