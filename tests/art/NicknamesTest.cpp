// Checks data/nicknames.json, the table AI blobs draw their nicknames from:
// exactly 971 distinct entries, each valid UTF-8 of 2 to 16 code points, with no
// control characters and no space at either end, and none equal to "玩家"
// (the game hands that name out by its own rule). Names differing only in the
// case of ASCII letters count as the same name.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr size_t kNicknameCount = 971;

// Decodes UTF-8 strictly: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequences. Returns nothing when the bytes are invalid.
std::optional<std::vector<char32_t>> DecodeUtf8(const std::string& bytes) {
  std::vector<char32_t> out;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
      return std::nullopt;
    }
    if (i + static_cast<size_t>(extra) >= bytes.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
      if ((cont & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (cont & 0x3F);
    }
    if (extra > 0 && cp < min) return std::nullopt;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

bool IsSpace(char32_t cp) {
  return cp == U' ' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200B) || cp == 0x2028 ||
         cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

// Why a nickname is unfit, or empty when it is fine.
std::string NicknameFault(const std::string& name) {
  if (name.empty()) return "empty";
  if (name == "玩家") return "equals the default player name";
  const auto cps = DecodeUtf8(name);
  if (!cps) return "not valid UTF-8";
  if (cps->size() < 2 || cps->size() > 16) return "has " + std::to_string(cps->size()) + " code points";
  if (std::any_of(cps->begin(), cps->end(), IsControl)) return "holds a control character";
  if (IsSpace(cps->front()) || IsSpace(cps->back())) return "starts or ends with a space";
  return {};
}

std::string AsciiLower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

TEST(Nicknames, FaultFinderRejectsBadNames) {
  struct Case {
    std::string name;
    bool fit;
  };
  const std::vector<Case> cases = {
      {"Nom Nom", true},
      {"ミルクティー", true},
      {"빵빵이", true},
      {"Котик", true},
      {"Çılgın", true},
      {"BlobbyMcBlobface", true},          // 16 code points
      {"Crème_Brûlée", true},              // 12 code points, 15 bytes
      {"", false},
      {"玩家", false},
      {"A", false},
      {"猫", false},                         // one code point, three bytes
      {"BlobbyMcBlobfaces", false},         // 17 code points
      {" Blob", false},
      {"Blob ", false},
      {"Blob\xE3\x80\x80", false},          // ideographic space at the end
      {"Bl\tob", false},
      {"Blob\x7F", false},
      {"Blob\xC2\x85", false},              // C1 control
      {"Bl\xC3", false},                    // truncated sequence
      {"Bl\xC0\xAFob", false},              // overlong slash
      {"Bl\xED\xA0\x80ob", false},          // surrogate
      {"Bl\xF4\x90\x80\x80ob", false},      // above U+10FFFF
      {"Bl\x80ob", false},                  // stray continuation byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NicknameFault(c.name).empty(), c.fit) << "'" << c.name << "': " << NicknameFault(c.name);
  }
}

TEST(Nicknames, TableHoldsExactlyTheRightNames) {
  std::ifstream in(fs::path(ORB_SOURCE_DIR) / "data" / "nicknames.json", std::ios::binary);
  ASSERT_TRUE(in) << "data/nicknames.json is missing";
  const json doc = json::parse(in, nullptr, /*allow_exceptions=*/false);
  ASSERT_FALSE(doc.is_discarded()) << "data/nicknames.json is not valid JSON";
  ASSERT_TRUE(doc.is_object() && doc.contains("NickNameList") && doc["NickNameList"].is_array())
      << "data/nicknames.json needs an array NickNameList";
  const json& list = doc["NickNameList"];
  EXPECT_EQ(list.size(), kNicknameCount);

  std::set<std::string> seen;
  std::set<std::string> seenFolded;
  for (size_t i = 0; i < list.size(); ++i) {
    ASSERT_TRUE(list[i].is_string()) << "entry " << i << " is not a string";
    const std::string name = list[i].get<std::string>();
    const std::string fault = NicknameFault(name);
    EXPECT_TRUE(fault.empty()) << "entry " << i << " '" << name << "' " << fault;
    if (!seen.insert(name).second) {
      ADD_FAILURE() << "entry " << i << " '" << name << "' appears twice";
    } else {
      EXPECT_TRUE(seenFolded.insert(AsciiLower(name)).second)
          << "entry " << i << " '" << name << "' differs from another entry only by letter case";
    }
  }
}
