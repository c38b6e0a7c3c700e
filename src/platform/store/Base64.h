#pragma once
// Internal to the store: standard Base64 (RFC 4648 alphabet, '=' padding),
// shared by the colour form and the legacy reader. Decoding is strict: the
// text must be whole 4-character groups of the alphabet with padding only at
// the end; anything else (whitespace, line breaks, stray characters) fails.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orb::base64 {

std::string Encode(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> Decode(std::string_view text);

}  // namespace orb::base64
