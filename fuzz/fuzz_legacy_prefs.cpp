// The legacy encrypted preferences file: any file content reads an integer
// (0 for anything that is not a value sealed with the right key).
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FuzzTarget.h"
#include "platform/core/Log.h"
#include "platform/store/EncryptedPrefs.h"

namespace {
const std::filesystem::path& File() {
  static const std::filesystem::path file = [] {
    orb::Log::SetLevel(orb::LogLevel::Error);
    orb::EncryptedPrefs::Initialize("fuzz-password", "fuzz-salt");
    auto f = std::filesystem::temp_directory_path() / ("orbivore-fuzz-legacy-" + std::to_string(getpid()) + ".dat");
    orb::EncryptedPrefs::SetFile(f);
    return f;
  }();
  return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(File(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)orb::EncryptedPrefs::GetInt("Coin");
  return 0;
}
