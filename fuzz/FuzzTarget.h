#pragma once
// Every fuzz target defines the libFuzzer entry point. The same file links
// either with libFuzzer (make fuzz) or with ReplayMain.cpp, the plain driver
// that make test runs over the seed corpus and generated inputs.
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace orb::fuzz {
inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
}  // namespace orb::fuzz
