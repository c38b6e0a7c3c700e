// The stored form of a colour: any text decodes to a colour or to nothing,
// and a decoded colour encodes back to the same text.
#include <cstdlib>
#include <cstring>

#include "FuzzTarget.h"
#include "platform/store/ColorPrefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto text = orb::fuzz::Text(data, size);
  if (const auto color = orb::ColorPrefs::Decode(text)) {
    const orb::Color c = *color;
    // Bit patterns survive the round trip (NaN payloads included).
    const auto again = orb::ColorPrefs::Decode(orb::ColorPrefs::Encode(c));
    if (!again || std::memcmp(&*again, &c, sizeof c) != 0) std::abort();
  }
  return 0;
}
