// Replay files (--replay FILE): any text is read to a replay within its
// limits or refused with a reason, never anything else.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FuzzTarget.h"
#include "app/Replay.h"
#include "platform/render/Input.h"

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
    if (!(seconds >= 0.0f && seconds <= ReplayFile::kMaxFrameSeconds)) std::abort();
  }
  if (replay->version < 1 || replay->version > ReplayFile::kVersion) std::abort();
  for (const ReplayEvent& e : replay->events) {
    // Buttons and native messages exist from version 2 on; a button is a known one.
    const bool v2 = e.kind == ReplayEvent::Kind::Button || e.kind == ReplayEvent::Kind::Native;
    if (v2 && replay->version < 2) std::abort();
    if (e.kind == ReplayEvent::Kind::Button && Input::GamepadButtonFromName(e.name) == GamepadButton::Count) std::abort();
    // Size changes exist from version 3 on, each a size the screen may have.
    const bool v3 = e.kind == ReplayEvent::Kind::Screen || e.kind == ReplayEvent::Kind::Camera;
    if (v3 && (replay->version < 3 || e.size.x < 1 || e.size.y < 1 || e.size.x > 16384 || e.size.y > 16384)) std::abort();
  }
  return 0;
}
