// Language tables: any text as the Spanish table loads, or falls back to
// English with a report; lookups and formats then work.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FuzzTarget.h"
#include "platform/core/Log.h"
#include "platform/services/Localization.h"

namespace {
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    auto f = std::filesystem::temp_directory_path() / ("orbivore-fuzz-lang-" + std::to_string(getpid()));
    std::filesystem::create_directories(f);
    std::ofstream(f / "English.json") << R"({"RED": "RED", "Killed : {0}": "Killed : {0}"})";
    orb::Log::SetLevel(orb::LogLevel::Error);
    return f;
  }();
  return folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orb;
  const auto& folder = Folder();
  {
    std::ofstream out(folder / "Spanish.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Localization::Reset();
  Localization::LoadFrom(folder.string());
  (void)Localization::GetTranslation("Spanish", "RED");
  (void)Localization::GetTranslation("Spanish", "Killed : {0}");
  return 0;
}
