// Replay files (--replay FILE): any text is read to a replay within its
// limits or refused with a reason, never anything else.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FuzzTarget.h"
#include "app/Replay.h"

namespace {
const std::filesystem::path& File() {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("orbivore-fuzz-replay-" + std::to_string(getpid()) + ".replay");
  return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orb;
  {
    std::ofstream out(File(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string error;
  const auto replay = ReadReplay(File(), error);
  if (!replay) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();  // one line that says why
    return 0;
  }
  if (replay->screen.x < 1 || replay->screen.y < 1 || replay->screen.x > 16384 || replay->screen.y > 16384) std::abort();
  for (float seconds : replay->frameSeconds) {
    if (!(seconds > 0.0f && seconds <= 1.0f)) std::abort();
  }
  return 0;
}
