/*
 * Checks that integers sealed in an encrypted JSON preferences file are read back, and that each
 * failure tried here yields 0 instead of an error. The writer helpers seal values independently of
 * the reader, and GetInt then has to find, decrypt and parse them. EncryptedPrefs keeps its file
 * path and credentials as shared static state, which the fixture sets before each test. Because
 * failure and a stored zero look alike, several tests pair the zero with a successful read of
 * "Coin".
 */
#include "platform/store/EncryptedPrefs.h"

#include <gtest/gtest.h>

#include <functional>

#include "LegacyPrefsWriter.h"
#include "support/TempDir.h"

namespace orb {
namespace {

using test::Base64Text;
using test::SealLegacyValue;
using test::WriteBytes;

// Stand-ins for the scene data the game passes in.
const std::string kPassword = "test-password-Ω";
const std::string kSalt = "test-salt-1234";

class EncryptedPrefsTest : public ::testing::Test {
 protected:
  // The tests write their files after this has run, so GetInt has to pick up content that did not
  // exist when the path and credentials were set.
  void SetUp() override {
    EncryptedPrefs::SetFile(file_);
    EncryptedPrefs::Initialize(kPassword, kSalt);
  }
  void TearDown() override { EncryptedPrefs::SetFile({}); }

  // A file with "Coin" = 12345 beside whatever entries the case adds.
  void WriteWith(const std::function<void(nlohmann::json&)>& edit) {
    // A default nlohmann::json is null and becomes an object on the first keyed assignment.
    nlohmann::json json;
    json["Coin"] = Base64Text(SealLegacyValue(kPassword, kSalt, "Coin", "12345"));
    edit(json);
    WriteBytes(file_, json.dump());
  }

  test::TempDir dir_;
  // Built from dir_, so it must stay declared after it.
  std::filesystem::path file_ = dir_ / std::string(EncryptedPrefs::kDefaultFileName);
};

TEST_F(EncryptedPrefsTest, RightPasswordReadsTheValues) {
  test::WriteLegacyPrefs(file_, kPassword, kSalt,
                         {{"Coin", "12345"},
                          {"Zero", "0"},
                          {"Negative", "-250"},
                          {"Max", "2147483647"},
                          {"Min", "-2147483648"}});
  EXPECT_EQ(EncryptedPrefs::File(), file_);
  EXPECT_EQ(EncryptedPrefs::GetInt("Coin"), 12345);
  EXPECT_EQ(EncryptedPrefs::GetInt("Zero"), 0);
  EXPECT_EQ(EncryptedPrefs::GetInt("Negative"), -250);
  EXPECT_EQ(EncryptedPrefs::GetInt("Max"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
  // would give a wider type.
  EXPECT_EQ(EncryptedPrefs::GetInt("Min"), -2147483647 - 1);
}

TEST_F(EncryptedPrefsTest, WrongPasswordOrSaltReadsZero) {
  test::WriteLegacyPrefs(file_, kPassword, kSalt, {{"Coin", "12345"}});
  // Password and salt both feed the key derivation, so changing either gives another AES key and
  // the tag check fails.
  EncryptedPrefs::Initialize("wrong-password", kSalt);
  EXPECT_EQ(EncryptedPrefs::GetInt("Coin"), 0);
  EncryptedPrefs::Initialize(kPassword, "wrong-salt");
  EXPECT_EQ(EncryptedPrefs::GetInt("Coin"), 0);
  // Going back to the right pair shows that the zeros came from the credentials and that a failed
  // read left the file usable.
  EncryptedPrefs::Initialize(kPassword, kSalt);
  EXPECT_EQ(EncryptedPrefs::GetInt("Coin"), 12345);
}

// Each case damages the entry "Gems" only; the intact "Coin" proves the file
// itself was still read.
TEST_F(EncryptedPrefsTest, DamagedEntryReadsZero) {
  // The blob is a 12-byte nonce, then three ciphertext bytes for "500" at 12 to 14, then the tag,
  // so index 12 hits ciphertext and back() hits the tag. Each call draws a fresh nonce, but the
  // layout stays the same.
  const auto sealed = [] { return SealLegacyValue(kPassword, kSalt, "Gems", "500"); };
  // The entry name is authenticated along with the value, so a blob sealed for "Coin" must fail
  // under "Gems" although its password and salt are right.
  const struct {
    const char* why;
    // Returning json rather than a string lets a case supply a number or an object as the entry.
    std::function<nlohmann::json()> entry;
  } cases[] = {
      {"ciphertext byte flipped", [&] { auto b = sealed(); b[12] ^= 0x01; return Base64Text(b); }},
      {"tag byte flipped", [&] { auto b = sealed(); b.back() ^= 0x80; return Base64Text(b); }},
      {"nonce byte flipped", [&] { auto b = sealed(); b[0] ^= 0x01; return Base64Text(b); }},
      {"tag cut short", [&] { auto b = sealed(); b.resize(b.size() - 4); return Base64Text(b); }},
      {"only a nonce", [&] { auto b = sealed(); b.resize(12); return Base64Text(b); }},
      {"sealed for another key",
       [&] { return Base64Text(SealLegacyValue(kPassword, kSalt, "Coin", "500")); }},
      {"not Base64", [&] { return "%%%%" + Base64Text(sealed()); }},
      {"empty text", [&] { return ""; }},
      {"a plain number", [&] { return 500; }},
      {"an object", [&] { return nlohmann::json::object({{"value", "500"}}); }},
  };
  for (const auto& c : cases) {
    WriteWith([&](nlohmann::json& json) { json["Gems"] = c.entry(); });
    EXPECT_EQ(EncryptedPrefs::GetInt("Gems"), 0) << c.why;
    EXPECT_EQ(EncryptedPrefs::GetInt("Coin"), 12345) << c.why;
  }
}

TEST_F(EncryptedPrefsTest, TextThatIsNotA32BitNumberReadsZero) {
  // These texts are sealed correctly, so decryption succeeds and the number parsing has to refuse
  // them. The whole text must match: "12a" gives 0, not 12. Values one past either 32-bit limit
  // give 0 rather than being clamped, and the last one overflows 64 bits too.
  const char* texts[] = {"", "abc", "12a", "1.5", "0x10", " 12", "12 ", "+5", "--1", "2147483648", "-2147483649",
                         "99999999999999999999"};
  for (const char* text : texts) {
    test::WriteLegacyPrefs(file_, kPassword, kSalt, {{"Coin", text}});
    EXPECT_EQ(EncryptedPrefs::GetInt("Coin"), 0) << '"' << text << '"';
  }
}

TEST_F(EncryptedPrefsTest, MissingOrForeignFileReadsZero) {
  EXPECT_EQ(EncryptedPrefs::GetInt("Coin"), 0) << "no file";
  test::WriteLegacyPrefs(file_, kPassword, kSalt, {{"Coin", "12345"}});
  EXPECT_EQ(EncryptedPrefs::GetInt("Gems"), 0) << "no such key";
  // The array and the bare string are valid JSON but not objects, so a successful parse is not
  // enough to look up a key.
  const char* files[] = {"", "not json at all", "[\"Coin\"]", "{\"Coin\": ", "\"Coin\""};
  for (const char* content : files) {
    WriteBytes(file_, content);
    EXPECT_EQ(EncryptedPrefs::GetInt("Coin"), 0) << '"' << content << '"';
  }
  // The file has to go first, because a directory cannot be created over it.
  std::filesystem::remove(file_);
  std::filesystem::create_directory(file_);
  EXPECT_EQ(EncryptedPrefs::GetInt("Coin"), 0) << "a folder in its place";
}

TEST_F(EncryptedPrefsTest, NoFileSetReadsZero) {
  test::WriteLegacyPrefs(file_, kPassword, kSalt, {{"Coin", "12345"}});
  // The file and credentials are still valid, so the zero can only come from the cleared path.
  EncryptedPrefs::SetFile({});
  EXPECT_EQ(EncryptedPrefs::GetInt("Coin"), 0);
}

}  // namespace
}  // namespace orb
