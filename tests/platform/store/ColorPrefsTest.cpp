/*
 * Pins the text form of a stored colour and how it behaves in the settings store. Base64Of and
 * Form build expected or deliberately bad texts without going through ColorPrefs, so a matching
 * mistake in Encode and Decode cannot hide. The first tests call Encode and Decode directly; the
 * fixture tests go through SetColor and GetColor, which reach the store handed to Prefs::Use.
 * Decode reports bad text as an empty optional, while GetColor turns the same failure into
 * Color::Clear().
 */
#include "platform/store/ColorPrefs.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/TempDir.h"
#include "platform/store/SettingsStore.h"

namespace orb {
namespace {

// Base64 of raw bytes, independent of the code under test.
std::string Base64Of(const std::vector<uint8_t>& bytes) {
  // EVP_EncodeBlock also writes a terminating NUL, hence the extra byte; its return value leaves
  // the NUL out. For 17 bytes that is 4 * 6 + 1 = 25 bytes of room and 24 characters of text.
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  const int n = EVP_EncodeBlock(out.data(), bytes.data(), static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
}

// The 17-byte form with the given marker and float bit patterns.
std::vector<uint8_t> Form(uint8_t marker, std::initializer_list<float> components) {
  std::vector<uint8_t> bytes{marker};
  for (float c : components) {
    const auto bits = std::bit_cast<uint32_t>(c);
    // Shifting puts the low byte first whatever the host's byte order: 1.0f is 0x3F800000 and
    // becomes 00 00 80 3F.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  return bytes;
}

TEST(ColorPrefs, OpaqueRedHasTheDocumentedBytes) {
  const std::vector<uint8_t> red = {0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F};
  const std::string text = ColorPrefs::Encode({1.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(text, "AAAAgD8AAAAAAAAAAAAAgD8=");
  EXPECT_EQ(text, Base64Of(red));
  EXPECT_EQ(text.size(), 24u);
  const auto decoded = ColorPrefs::Decode(text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, (Color{1.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(ColorPrefs, EncodeDecodeRoundTripsExactly) {
  const Color colors[] = {
      {0.2f, 0.4f, 0.6f, 0.8f},
      {0.0f, 0.0f, 0.0f, 0.0f},
      {1.0f / 3.0f, 2.0f / 3.0f, 0.999999f, 1e-30f},
      {-0.0f, 1.0f, 0.5f, 1.0f},
  };
  for (const Color& c : colors) {
    const std::string text = ColorPrefs::Encode(c);
    EXPECT_EQ(text.size(), 24u);
    const auto decoded = ColorPrefs::Decode(text);
    ASSERT_TRUE(decoded.has_value()) << text;
    // Ordinary float comparison treats -0.0 and 0.0 as equal, so the bits of red are compared to
    // catch a lost sign in the last colour.
    EXPECT_EQ(std::bit_cast<uint32_t>(decoded->r), std::bit_cast<uint32_t>(c.r)) << text;
    EXPECT_EQ(*decoded, c) << text;
  }
  // A round trip would still pass if both directions changed together; this fixed text keeps
  // already stored values readable.
  EXPECT_EQ(ColorPrefs::Encode({0.2f, 0.4f, 0.6f, 0.8f}), "AM3MTD7NzMw+mpkZP83MTD8=");
}

TEST(ColorPrefs, MalformedTextDecodesToNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::string red = "AAAAgD8AAAAAAAAAAAAAgD8=";
  const struct {
    const char* why;
    // Apart from the empty, short, long and colour-name cases, the texts keep the valid length of
    // 24, so a length check alone would not reject them. Sixteen, 17 and 18 bytes all encode to 24
    // characters and differ only in padding: two, one and no equals signs.
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"one character short", red.substr(0, 23)},
      {"one character long", red + "A"},
      {"padding removed", red.substr(0, 23) + "A"},
      {"character outside the alphabet", "AAAAgD8AAAAA*AAAAAAAgD8="},
      {"URL-safe alphabet", "AAAA-D8AAAAAAAAAAAAAgD8="},
      {"leading space", " " + red.substr(1)},
      {"padding inside", "AAAAgD8=AAAAAAAAAAAAgD8="},
      {"16 bytes", Base64Of(std::vector<uint8_t>(16, 0))},
      {"18 bytes, also 24 characters", Base64Of(std::vector<uint8_t>(18, 0))},
      {"marker 1", Base64Of(Form(1, {1.0f, 0.0f, 0.0f, 1.0f}))},
      {"marker 0xFF", Base64Of(Form(0xFF, {1.0f, 0.0f, 0.0f, 1.0f}))},
      {"NaN red", Base64Of(Form(0, {nan, 0.0f, 0.0f, 1.0f}))},
      {"infinite alpha", Base64Of(Form(0, {1.0f, 0.0f, 0.0f, inf}))},
      {"negative infinite blue", Base64Of(Form(0, {1.0f, 0.0f, -inf, 1.0f}))},
      {"plain colour name", "red"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ColorPrefs::Decode(c.text).has_value()) << c.why << ": \"" << c.text << "\"";
  }
}

// Prefs holds a process-wide pointer to store_, so TearDown clears it before the fixture's members
// are destroyed. dir_ must stay declared ahead of store_, whose initializer uses its path.
class ColorPrefsStore : public ::testing::Test {
 protected:
  void SetUp() override { Prefs::Use(&store_); }
  void TearDown() override { Prefs::Use(nullptr); }
  test::TempDir dir_;
  SettingsStore store_{dir_ / "profile.db"};
};

TEST_F(ColorPrefsStore, StoresTheStringFormUnderTheKey) {
  ColorPrefs::SetColor("Skin3Color", {0.2f, 0.4f, 0.6f, 0.8f});
  // Reading through store_ directly checks the stored text itself, which GetColor alone would not
  // reveal.
  EXPECT_EQ(store_.GetString("Skin3Color"), "AM3MTD7NzMw+mpkZP83MTD8=");
  EXPECT_EQ(ColorPrefs::GetColor("Skin3Color"), (Color{0.2f, 0.4f, 0.6f, 0.8f}));
}

// Callers cannot tell these cases from a colour saved as Color::Clear().
TEST_F(ColorPrefsStore, AbsentOrUnreadableValueReadsTransparentBlack) {
  EXPECT_EQ(ColorPrefs::GetColor("Skin1Color"), Color::Clear());
  store_.SetString("Skin2Color", "not a colour");
  EXPECT_EQ(ColorPrefs::GetColor("Skin2Color"), Color::Clear());
  store_.SetInt("Skin4Color", 7);  // another kind under the key
  EXPECT_EQ(ColorPrefs::GetColor("Skin4Color"), Color::Clear());
  // This text has the right length and marker, so only the check for finite components can turn it
  // down.
  store_.SetString("Skin5Color", Base64Of(Form(0, {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1})));
  EXPECT_EQ(ColorPrefs::GetColor("Skin5Color"), Color::Clear());
}

TEST(ColorPrefsNoStore, ReadsTransparentBlackWithoutStore) {
  // Without the fixture nothing else sets the pointer here, so the test clears it itself and does
  // not depend on what ran before.
  Prefs::Use(nullptr);
  EXPECT_EQ(ColorPrefs::GetColor("Skin0Color"), Color::Clear());
}

}  // namespace
}  // namespace orb
