#pragma once
// Read-only reader of the legacy encrypted preferences file that an earlier
// storage scheme left behind. It only ever serves the one-time coin transfer.
// Any failure (no file, wrong password, damaged data, not a number) reads 0.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orb {

class EncryptedPrefs {
 public:
  // The legacy file lives beside the profile; the password and salt come
  // from scene data, never from code.
  static void Initialize(std::string_view password, std::string_view salt);
  static int32_t GetInt(std::string_view key);

  static void SetFile(const std::filesystem::path& file);
  static const std::filesystem::path& File();
};

}  // namespace orb
