#pragma once
// Test-only writer of the legacy encrypted preferences file, built straight on
// OpenSSL so the reader is checked against real encrypted data:
// a JSON object of key -> Base64(nonce | AES-256-GCM ciphertext | tag), the key
// name as associated data, the AES key from PBKDF2-HMAC-SHA256.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/store/EncryptedPrefs.h"

namespace orb::test {

inline std::vector<uint8_t> SealLegacyValue(const std::string& password, const std::string& salt,
                                            const std::string& key, const std::string& plaintext) {
  std::array<unsigned char, 32> aesKey{};
  std::array<unsigned char, EncryptedPrefs::kNonceBytes> nonce{};
  std::array<unsigned char, EncryptedPrefs::kTagBytes> tag{};
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        EncryptedPrefs::kKdfIterations, EVP_sha256(), 32, aesKey.data()) != 1 ||
      RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) {
    throw std::runtime_error("key derivation failed");
  }
  std::vector<unsigned char> cipher(plaintext.size() + 16);
  int length = 0;
  int total = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const bool ok =
      EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx, nullptr, nullptr, aesKey.data(), nonce.data()) == 1 &&
      EVP_EncryptUpdate(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(key.data()),
                        static_cast<int>(key.size())) == 1 &&
      EVP_EncryptUpdate(ctx, cipher.data(), &length, reinterpret_cast<const unsigned char*>(plaintext.data()),
                        static_cast<int>(plaintext.size())) == 1 &&
      (total = length, EVP_EncryptFinal_ex(ctx, cipher.data() + total, &length) == 1) &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag.size()), tag.data()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw std::runtime_error("encryption failed");
  cipher.resize(static_cast<size_t>(total + length));
  // Byte by byte: g++ 12 misreads the range inserts here as out of bounds.
  std::vector<uint8_t> blob;
  blob.reserve(nonce.size() + cipher.size() + tag.size());
  for (unsigned char b : nonce) blob.push_back(b);
  for (unsigned char b : cipher) blob.push_back(b);
  for (unsigned char b : tag) blob.push_back(b);
  return blob;
}

inline std::string Base64Text(const std::vector<uint8_t>& bytes) {
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  const int n = EVP_EncodeBlock(out.data(), bytes.data(), static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
}

// Writes a legacy file holding each key's plaintext, sealed with password and salt.
inline void WriteLegacyPrefs(const std::filesystem::path& file, const std::string& password,
                             const std::string& salt, const std::map<std::string, std::string>& plaintexts) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, text] : plaintexts) json[key] = Base64Text(SealLegacyValue(password, salt, key, text));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << json.dump(2);
}

}  // namespace orb::test
