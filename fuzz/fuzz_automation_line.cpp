// The automation line protocol: any line parses to a command or an error.
#include "FuzzTarget.h"
#include "platform/services/Automation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)orb::Automation::Parse(orb::fuzz::Text(data, size));
  return 0;
}
