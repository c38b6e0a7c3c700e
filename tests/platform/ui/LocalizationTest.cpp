/*
 * Checks the localization tables and the language choice through the static Localization
 * interface, against both the real tables in data/lang and deliberately damaged copies. The
 * fixture resets that global state around each test and points Prefs at a database in a temporary
 * folder, because a language switch is stored there. Failure tests write one bad table among the
 * real ones, load the folder, then look at the reported problems and at what lookups return.
 * PlaceholdersOf, which the shipped-table test uses to compare texts, is tested by itself at the
 * end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Data.h"
#include "platform/services/Localization.h"
#include "platform/store/SettingsStore.h"
#include "support/TempDir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Phrases the HUD and the menu look up; every language must have them all.
const std::vector<std::string> kGamePhrases = {
    "Killed : {0}", "Earned Coin : {0}", "Highest Score : {0}", "Time Alive : {0}:{1}:{2}", "Total Kills : {0}",
    "{0} - {1} Player", "{0} Has Won The Game !", "BLUE", "RED", "GREEN", "PURPLE",
    "Earn {0}", "Day {0}", "Game Mode : {0}"};

class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Localization::Reset();
    fs::create_directories(dir_ / "lang");
    store_ = std::make_unique<SettingsStore>(dir_ / "profile.db");
    // Prefs is handed a raw pointer, so the store has to outlive its use; TearDown detaches it
    // before destroying the store.
    Prefs::Use(store_.get());
  }
  void TearDown() override {
    Prefs::Use(nullptr);
    store_.reset();
    Localization::Reset();
  }
  // A folder with the real tables, one of them replaced by text.
  std::string TablesWith(const std::string& language, const std::string& text) {
    // Copies the real table of each language first, so that a problem reported after loading can
    // be traced to the replaced file.
    for (const auto& name : Localization::LanguageNames()) {
      fs::copy_file(fs::path(ORB_SOURCE_DIR) / "data/lang" / (name + ".json"), dir_ / "lang" / (name + ".json"),
                    fs::copy_options::overwrite_existing);
    }
    std::ofstream(dir_ / "lang" / (language + ".json"), std::ios::trunc) << text;
    return (dir_ / "lang").string();
  }

  TempDir dir_{"localization"};
  std::unique_ptr<SettingsStore> store_;
};

TEST_F(LocalizationTest, ShippedTablesLoadCleanAndCoverEveryGamePhrase) {
  ASSERT_TRUE(Localization::LoadFrom(std::string(ORB_SOURCE_DIR) + "/data/lang"));
  EXPECT_TRUE(Localization::Problems().empty());
  for (const auto& language : Localization::LanguageNames()) {
    for (const auto& phrase : kGamePhrases) {
      const auto text = Localization::GetTranslation(language, phrase);
      ASSERT_TRUE(text.has_value()) << language << " lacks \"" << phrase << "\"";
      // PlaceholdersOf gives sorted, distinct indices, so a translation may reorder or repeat
      // placeholders but must use the same ones as the phrase.
      EXPECT_EQ(PlaceholdersOf(*text), PlaceholdersOf(phrase)) << language << ": " << *text;
    }
  }
  EXPECT_EQ(Localization::GetTranslation("Turkish", "GREEN"), "YEŞİL");
  EXPECT_EQ(Localization::GetTranslation("Russian", "BLUE"), "СИНИЙ");
  EXPECT_EQ(Localization::GetTranslation("Japanese", "Game Mode : {0}"), "ゲームモード : {0}");
  // The Chinese mode caption makes the tag mode read "游戏模式 : 标记", which the
  // menu's mode selector skips.
  EXPECT_EQ(Localization::GetTranslation("Chinese", "Game Mode : {0}"), "游戏模式 : {0}");
}

TEST_F(LocalizationTest, SwitchingLanguageChangesLookupsStoresChoiceAndTellsListeners) {
  Localization::LoadFrom(std::string(ORB_SOURCE_DIR) + "/data/lang");
  int calls = 0;
  const int id = Localization::AddChangeListener([&] { ++calls; });
  EXPECT_EQ(Localization::CurrentLanguage(), "English");
  EXPECT_EQ(Localization::GetTranslation("RED"), "RED");

  ASSERT_TRUE(Localization::SetCurrentLanguage("German"));
  EXPECT_EQ(Localization::CurrentLanguage(), "German");
  EXPECT_EQ(Localization::GetTranslation("RED"), "ROT");
  EXPECT_EQ(Localization::GetTranslation("no such phrase"), std::nullopt);
  EXPECT_EQ(Prefs::GetString(Localization::kPrefsKey), "German");
  EXPECT_EQ(calls, 1);

  // A refused name must leave the language as it was and must not notify listeners.
  EXPECT_FALSE(Localization::SetCurrentLanguage("Klingon"));
  EXPECT_FALSE(Localization::SetCurrentLanguage("Max"));
  EXPECT_EQ(Localization::CurrentLanguage(), "German");
  EXPECT_EQ(calls, 1);

  Localization::RemoveChangeListener(id);
  Localization::SetCurrentLanguage("French");
  EXPECT_EQ(calls, 1);
}

TEST_F(LocalizationTest, StartPrefersSavedChoiceThenLocaleThenEnglish) {
  Localization::LoadFrom(std::string(ORB_SOURCE_DIR) + "/data/lang");
  struct Case {
    std::string saved;
    std::vector<std::string> locales;
    std::string expected;
  };
  // A saved choice wins if it names a language; otherwise the locales are tried in order. For
  // {"xx", "pt_BR", "de"}, xx matches nothing and pt_BR gives Portuguese before de is reached.
  // With no match, or an empty list, the result is English.
  const std::vector<Case> cases = {
      {"Korean", {"de_DE"}, "Korean"},
      {"", {"xx", "pt_BR", "de"}, "Portuguese"},
      {"", {"tr-TR"}, "Turkish"},
      {"", {"zh_CN.UTF-8"}, "Chinese"},
      {"Gibberish", {"ja"}, "Japanese"},
      {"", {"nl_NL", "sv"}, "English"},
      {"", {}, "English"},
  };
  for (const auto& c : cases) {
    Prefs::SetString(Localization::kPrefsKey, c.saved);
    Localization::SetCurrentLanguage("Italian");  // something else first
    // SetCurrentLanguage stored "Italian" under this same key, so the case's value has to be
    // written again before StartWith reads it.
    Prefs::SetString(Localization::kPrefsKey, c.saved);
    Localization::StartWith(c.locales);
    EXPECT_EQ(Localization::CurrentLanguage(), c.expected) << "saved '" << c.saved << "'";
  }
}

TEST_F(LocalizationTest, MalformedTableIsReportedWithFileAndLineAndFallsBackToEnglish) {
  // The third line lacks its colon, which is why the problem must contain "Spanish.json:3:".
  const std::string folder = TablesWith("Spanish", "{\n  \"RED\": \"ROJO\",\n  \"BLUE\" \"AZUL\"\n}\n");
  EXPECT_FALSE(Localization::LoadFrom(folder));
  ASSERT_EQ(Localization::Problems().size(), 1u);
  const std::string& problem = Localization::Problems()[0];
  EXPECT_NE(problem.find("Spanish.json:3:"), std::string::npos) << problem;

  ASSERT_TRUE(Localization::SetCurrentLanguage("Spanish"));
  EXPECT_EQ(Localization::CurrentLanguage(), "Spanish");
  // ROJO stands before the fault, yet the lookup gives the English text: a table that fails to
  // parse is dropped whole.
  EXPECT_EQ(Localization::GetTranslation("RED"), "RED");
  EXPECT_EQ(Localization::GetTranslation("Killed : {0}"), "Killed : {0}");
  // The other languages are untouched.
  EXPECT_EQ(Localization::GetTranslation("Italian", "RED"), "ROSSO");
}

TEST_F(LocalizationTest, TableWithAHugeNumberOrDeepNestingFallsBackToEnglish) {
  // 1e400 exceeds the range of a double, and 100000 nested arrays could exhaust the stack of a
  // recursive parser. Both tables also hold a good RED entry, which must not survive the failure.
  const std::string cases[] = {
      "{\"RED\": \"ROJO\", \"n\": 1e400}",
      "{\"RED\": \"ROJO\", \"n\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
  };
  for (const std::string& text : cases) {
    Localization::Reset();
    EXPECT_FALSE(Localization::LoadFrom(TablesWith("Spanish", text)));
    ASSERT_EQ(Localization::Problems().size(), 1u);
    EXPECT_NE(Localization::Problems()[0].find("Spanish.json"), std::string::npos) << Localization::Problems()[0];
    // Bounds the message, which must not quote the second text of over 200000 characters.
    EXPECT_LT(Localization::Problems()[0].size(), 300u);
    EXPECT_EQ(Localization::GetTranslation("Spanish", "RED"), "RED");
    EXPECT_EQ(Localization::GetTranslation("Italian", "RED"), "ROSSO");
  }
}

TEST_F(LocalizationTest, TranslationWithWrongPlaceholdersFallsBackForThatPhrase) {
  // {1} in place of {0}, a missing {2} and an unclosed brace give three problems; the number 7
  // gives the fourth. The swapped {1} and {0} use the same indices and count as correct.
  const std::string folder =
      TablesWith("French",
                 R"({"Killed : {0}": "Éliminé : {1}", "Time Alive : {0}:{1}:{2}": "Temps : {0}:{1}",
                     "Earn {0}": "Gagne {0", "RED": "ROUGE", "{0} - {1} Player": "{1} joueurs {0}",
                     "BLUE": 7})");
  EXPECT_FALSE(Localization::LoadFrom(folder));
  EXPECT_EQ(Localization::Problems().size(), 4u);  // three formats and one non-string
  for (const auto& p : Localization::Problems()) EXPECT_NE(p.find("French.json"), std::string::npos) << p;
  EXPECT_EQ(Localization::GetTranslation("French", "Killed : {0}"), "Killed : {0}");
  EXPECT_EQ(Localization::GetTranslation("French", "Time Alive : {0}:{1}:{2}"), "Time Alive : {0}:{1}:{2}");
  EXPECT_EQ(Localization::GetTranslation("French", "Earn {0}"), "Earn {0}");
  // Reordered placeholders fit; a good phrase stays; a bad value is left out.
  EXPECT_EQ(Localization::GetTranslation("French", "{0} - {1} Player"), "{1} joueurs {0}");
  EXPECT_EQ(Localization::GetTranslation("French", "RED"), "ROUGE");
  EXPECT_EQ(Localization::GetTranslation("French", "BLUE"), std::nullopt);
}

// An empty list means valid text without placeholders, while nullopt means broken text. Doubled
// braces are literal, a format spec after the colon is ignored, and "{1} and {0} and {1}" yields
// {0, 1}: sorted, with the repeat dropped.
TEST(Placeholders, OfFormatTexts) {
  using V = std::vector<int>;
  struct Case {
    std::string text;
    std::optional<V> expected;
  };
  const std::vector<Case> cases = {
      {"plain", V{}},          {"{0}", V{0}},        {"{1} and {0} and {1}", V{0, 1}},
      {"{{literal}}", V{}},    {"{0:02}", V{0}},     {"{0", std::nullopt},
      {"0}", std::nullopt},    {"{x}", std::nullopt}, {"{}", std::nullopt},
      {"Time {0}:{1}:{2}", V{0, 1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceholdersOf(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace orb
