/*
 * Derives a key once from a password and salt, then looks up integers by name in a JSON file of
 * encrypted entries. The key and the file path sit in one process-wide state, so Initialize and
 * SetFile must both have run, in either order, before GetInt can return a stored value. GetInt
 * caches nothing: each call that gets past those two checks reads and parses the file again,
 * decodes and decrypts the one entry, and converts its text to a number. A caller cannot tell a
 * stored 0 from a failure; only the log shows some of the difference.
 */
#include "platform/store/EncryptedPrefs.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform/core/Data.h"
#include "platform/core/Log.h"
#include "platform/store/Base64.h"

namespace orb {
namespace {

constexpr size_t kKeyBytes = 32;
// The legacy file holds a handful of entries; anything far larger is not it.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

struct State {
  bool initialized = false;
  std::array<unsigned char, kKeyBytes> key{};
  std::filesystem::path file;
};

State& Shared() {
  static State state;
  return state;
}

// An empty file is not a failure here: it comes back as an empty string and is left to the JSON
// parser to judge.
std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    Log::Info("Legacy prefs: no file at {}", path.string());
    return std::nullopt;
  }
  // Checked before reading, so an oversized file is never loaded into memory; a file of exactly
  // 1048576 bytes still passes.
  if (size > kMaxFileBytes) {
    Log::Warn("Legacy prefs: {} is too large ({} bytes) to be a legacy file", path.string(), size);
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened leaves failbit set without eofbit, which is the case this
  // catches.
  if (!in && !in.eof()) {
    Log::Warn("Legacy prefs: cannot read {}", path.string());
    return std::nullopt;
  }
  return text;
}

// AES-256-GCM open of nonce | ciphertext | tag with the key name as
// associated data. Nothing when the tag does not match: wrong password or salt,
// or altered data.
std::optional<std::string> Decrypt(const std::array<unsigned char, kKeyBytes>& key, std::string_view aad,
                                   const std::vector<uint8_t>& blob) {
  constexpr size_t nonce = EncryptedPrefs::kNonceBytes;
  constexpr size_t tagBytes = EncryptedPrefs::kTagBytes;
  // Keeps the subtraction below from wrapping around. A 30-byte blob leaves 30 - 12 - 16 = 2 bytes
  // of ciphertext, and a 28-byte one leaves none.
  if (blob.size() < nonce + tagBytes) return std::nullopt;
  const size_t cipherBytes = blob.size() - nonce - tagBytes;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  std::string plain(cipherBytes, '\0');
  std::array<unsigned char, tagBytes> tag{};
  std::copy(blob.end() - tagBytes, blob.end(), tag.begin());
  int length = 0;
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  // The order matters: cipher first, then nonce length, then key and nonce, associated data (null
  // output), ciphertext, and the expected tag before the final call, which compares it. The first
  // step that fails skips the rest.
  const bool ok =
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce), nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), blob.data()) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                        static_cast<int>(aad.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), out, &length, blob.data() + nonce, static_cast<int>(cipherBytes)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagBytes), tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), out + length, &length) == 1;
  // The update step has already written plaintext before the tag is checked, so unauthenticated
  // bytes are wiped and never returned.
  if (!ok) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

}  // namespace

void EncryptedPrefs::Initialize(std::string_view password, std::string_view salt) {
  State& state = Shared();
  state.initialized =
      PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        kKdfIterations, EVP_sha256(), static_cast<int>(state.key.size()), state.key.data()) == 1;
  // Clears whatever a failed derivation left in the key; the false flag makes GetInt stop before
  // using it.
  if (!state.initialized) {
    OPENSSL_cleanse(state.key.data(), state.key.size());
    Log::Warn("Legacy prefs: key derivation failed; every value reads 0");
  }
}

int32_t EncryptedPrefs::GetInt(std::string_view key) {
  const State& state = Shared();
  if (!state.initialized) {
    Log::Warn("Legacy prefs: \"{}\" read before Initialize; reads 0", key);
    return 0;
  }
  if (state.file.empty()) {
    Log::Warn("Legacy prefs: \"{}\" read before SetFile; reads 0", key);
    return 0;
  }
  const auto text = ReadFile(state.file);
  if (!text) return 0;
  nlohmann::json json;
  try {
    json = ParseJsonText(*text, state.file.string());
  } catch (const DataError& e) {
    Log::Warn("Legacy prefs: {} is not a legacy prefs file: {}", state.file.string(), e.what());
    return 0;
  }
  if (!json.is_object()) {
    Log::Warn("Legacy prefs: {} is not a legacy prefs file", state.file.string());
    return 0;
  }
  const auto entry = json.find(std::string(key));
  // An absent key is an ordinary case, so it reads 0 without a warning.
  if (entry == json.end()) return 0;
  if (!entry->is_string()) {
    Log::Warn("Legacy prefs: \"{}\" in {} is not an encrypted value", key, state.file.string());
    return 0;
  }
  const auto blob = base64::Decode(entry->get_ref<const std::string&>());
  const auto plain = blob ? Decrypt(state.key, key, *blob) : std::nullopt;
  if (!plain) {
    Log::Warn("Legacy prefs: \"{}\" in {} cannot be decrypted (wrong password or damaged data); reads 0", key,
              state.file.string());
    return 0;
  }
  int32_t value = 0;
  const char* end = plain->data() + plain->size();
  const auto [stop, error] = std::from_chars(plain->data(), end, value);
  // The whole text must be the number: "-7" gives -7, while "12x" stops at the x and "2147483648"
  // is out of range, so both read 0.
  if (plain->empty() || error != std::errc() || stop != end) {
    Log::Warn("Legacy prefs: \"{}\" does not hold a 32-bit integer; reads 0", key);
    return 0;
  }
  return value;
}

// Only stores the path; an empty one makes GetInt read 0 again.
void EncryptedPrefs::SetFile(const std::filesystem::path& file) { Shared().file = file; }

const std::filesystem::path& EncryptedPrefs::File() { return Shared().file; }

}  // namespace orb
