#pragma once
// Read-only reader of the legacy encrypted preferences file that an earlier
// storage scheme left behind. It only ever serves the one-time coin transfer.
// Any failure (no file, wrong password, damaged data, not a number) reads 0.
//
// The file is a JSON object of key -> Base64(nonce | ciphertext | tag): AES-256-GCM
// with a 12-byte nonce and a 16-byte tag, the key name as associated data (an
// entry cannot be moved to another key), and the plaintext the decimal text of
// a 32-bit integer. The AES key is PBKDF2-HMAC-SHA256(password, salt,
// kKdfIterations), 32 bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orb {

class EncryptedPrefs {
 public:
  // The name the app gives the file, in the profile folder.
  static constexpr std::string_view kDefaultFileName = "legacy-prefs.dat";
  static constexpr int kKdfIterations = 10000;
  static constexpr size_t kNonceBytes = 12;
  static constexpr size_t kTagBytes = 16;

  // The legacy file lives beside the profile; the password and salt come
  // from scene data, never from code.
  static void Initialize(std::string_view password, std::string_view salt);
  static int32_t GetInt(std::string_view key);

  // No file is read until one is set.
  static void SetFile(const std::filesystem::path& file);
  static const std::filesystem::path& File();
};

}  // namespace orb
