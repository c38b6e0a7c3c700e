/*
 * Checks the panel that pays coins for rewarded videos and for claiming entries of a games list.
 * List text goes through ParseMyGames, the accepted entries are placed in spawnedMyGamesData, and
 * InitFreeCoinPanel builds items from them that the tests find by entry name. A claim adds the
 * price to "Coin" and stores 1 under the entry's name, so the stored values are both the payment
 * and the record that it was made. The fixture builds the panel in code and records opened links
 * and coin updates. Language, data folder and link handler live outside the panel, so whatever
 * changes them has to set them back.
 */
#include <fstream>
#include <optional>

#include "../adglue/AdGlueFixture.h"
#include "adglue/AdEventManager.h"
#include "menu/FreeCoins.h"
#include "platform/core/Data.h"
#include "platform/services/Application.h"
#include "platform/services/Localization.h"
#include "platform/ui/UiBuilder.h"

namespace orb::test {
namespace {

// One item as a template builds it: image, name, coins, claim and body buttons.
FreeCoinItem& BuildItem(GameObject& parent) {
  // "Item" is only a first name: once the panel is built, the tests find these objects as
  // "VideoAds" or under the name of their entry.
  GameObject& object = ui::CreateRect(parent, "Item").gameObject();
  ui::Button& body = ui::CreateButton(object, "Body", ui::RectDef::Stretched());
  ui::Image& image = ui::CreateImage(object, "Icon", {});
  ui::Text& name = ui::CreateLabel(object, "Name", {});
  ui::Text& coins = ui::CreateLabel(object, "Coins", {});
  ui::Button& claim = ui::CreateButton(object, "Claim", {});
  auto& item = object.AddComponent<FreeCoinItem>();
  item.itemImage = &image;
  item.itemNameText = &name;
  item.coinText = &coins;
  item.priceButton = &claim;
  item.backgroundButton = &body;
  return item;
}

// Sets just the fields these tests vary. The four numbers are plain ints on both sides of the
// link, index and price before it, visible and appleCoin after it, so a swapped pair still
// compiles.
MyGamesData Entry(std::string name, int index, int price, std::string url, int visible, int appleCoin,
                  std::string file = "") {
  MyGamesData d;
  d.Name = std::move(name);
  d.IndexNo = index;
  d.Price = price;
  d.AndroidMarketUrl = std::move(url);
  d.Visible = visible;
  d.AppleCoin = appleCoin;
  d.FileName = std::move(file);
  return d;
}

// Builds the panel and everything it points to in the constructor, so each test starts with a
// wired panel that has no items yet. Tests either fill spawnedMyGamesData and call
// InitFreeCoinPanel() themselves or let GetMyGamesJSON() do the loading.
class FreeCoinsTest : public AdGlueTest {
 protected:
  FreeCoinsTest() {
    // Records the link instead of opening it and reports success. The handler captures this, so
    // the destructor has to replace it before the fixture is gone.
    Application::SetUrlHandler([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    Engine::BuildScope scope(*engine);
    GameObject& canvas = ui::CreateCanvas(*engine, "MenuCanvas");
    GameObject& root = ui::CreatePanel(canvas, "FreeCoinPanel");
    panel = &root.AddComponent<FreeCoinPanel>();
    panel->freeCoinPanel = &root;
    panel->freeCoinPanelContent = &ui::CreateRect(root, "Content").gameObject();
    panel->earnCoinPanel = &ui::CreatePanel(canvas, "EarnCoinPanel");
    panel->earnCoinPanel->SetActive(false);
    panel->earnCoinText = &ui::CreateLabel(*panel->earnCoinPanel, "Text", {});
    // The panel receives the function itself and can build as many items from it as it needs.
    panel->freeCoinItemTemplate = BuildItem;
    // Marks the game's own store page: a list entry with this same link gets no item that can be
    // claimed.
    panel->androidURL = "https://example.org/own";
    panel->onCoinsChanged = [this] { ++coinUpdates; };
    button = &ui::CreateButton(canvas, "FreeCoinsButton", {});
    panel->freeCoinButtons = {button};
  }
  ~FreeCoinsTest() override { Application::SetUrlHandler({}); }

  // Gives null both when no child has the name and when the child has no FreeCoinItem. Inactive
  // children are found too, which the tests rely on because MyGame items are built hidden.
  FreeCoinItem* ItemNamed(const std::string& name) {
    GameObject* o = panel->freeCoinPanelContent->Find(name);
    return o ? o->GetComponent<FreeCoinItem>() : nullptr;
  }

  FreeCoinPanel* panel = nullptr;
  ui::Button* button = nullptr;
  std::vector<std::string> opened;
  int coinUpdates = 0;
};

TEST_F(FreeCoinsTest, TwoTapsBeforeARewardPay1000Once) {
  // Two taps show two videos but must leave a single registration: one message takes 250 to 1250,
  // where a doubled one would give 2250.
  Prefs::SetInt("Coin", 250);
  panel->ClickFreeCoinPanel();
  panel->ClickFreeCoinPanel();
  EXPECT_EQ(AdService::GetCounts().rewardedVideos, 2);
  AdService::ReceiveNativeMessage(AdEventManager::kRewardEventId);
  EXPECT_EQ(Prefs::GetInt("Coin"), 1250);
  EXPECT_EQ(coinUpdates, 1);
  EXPECT_TRUE(Logged("***********正式调用广告回调"));
  EXPECT_TRUE(Logged("金币数     :   1250"));
  // The registration stays: each further reward message pays again.
  AdService::ReceiveNativeMessage(AdEventManager::kRewardEventId);
  EXPECT_EQ(Prefs::GetInt("Coin"), 2250);
  EXPECT_EQ(panel->videoRewardsPaid, 2);
}

TEST_F(FreeCoinsTest, AVideoThatEndsWithoutARewardPaysNothingAndTheBalanceNeverWraps) {
  // 2147483000 + 1000 = 2147484000 is 353 more than a 32-bit integer holds, so the balance has to
  // stop at 2147483647 instead of turning negative.
  Prefs::SetInt("Coin", 2147483000);
  panel->ClickFreeCoinPanel();
  // Closing the video pays nothing but leaves the registration in place, so the reward message
  // sent afterwards still pays.
  AdService::CloseVideo();
  EXPECT_EQ(Prefs::GetInt("Coin"), 2147483000);
  AdService::ReceiveNativeMessage(AdEventManager::kRewardEventId);
  EXPECT_EQ(Prefs::GetInt("Coin"), 2147483647);
}

TEST_F(FreeCoinsTest, TheBuilderPagesTheVideoItemAloneAndKeepsMyGamesItemsHidden) {
  // Given out of order, with two entries sharing index 1. Own must stay before Alpha because it
  // comes first here, so the sort has to be stable.
  panel->spawnedMyGamesData = {
      Entry("Zeta", 3, 300, "https://example.org/zeta", 1, 1),
      Entry("Own", 1, 100, "https://example.org/own", 1, 1),     // own store page
      Entry("Hidden", 2, 200, "https://example.org/hidden", 0, 1),  // not offered
      Entry("Alpha", 1, 50, "https://example.org/alpha", 1, 0),   // store page only
  };
  panel->freeCoinPanelItemCountOnView = 1;
  panel->InitFreeCoinPanel();
  EXPECT_TRUE(panel->isFreeCoinPanelInit);
  // Sorted by IndexNo, equal keys in their order.
  std::vector<std::string> order;
  for (const MyGamesData& d : panel->spawnedMyGamesData) order.push_back(d.Name);
  EXPECT_EQ(order, (std::vector<std::string>{"Own", "Alpha", "Hidden", "Zeta"}));
  // The outer list holds pages and the inner one the items of a page. Only the video item is
  // paged, so one page is made however many entries the list has.
  ASSERT_EQ(panel->spawnedFreeCoinItem.size(), 1u);
  ASSERT_EQ(panel->spawnedFreeCoinItem[0].freeCoinItem.size(), 1u);
  FreeCoinItem* video = panel->spawnedFreeCoinItem[0].freeCoinItem[0];
  EXPECT_EQ(video, panel->videoAdsFreeCoinItem);
  EXPECT_EQ(video->gameObject().name, "VideoAds");
  EXPECT_TRUE(video->gameObject().activeSelf());
  EXPECT_EQ(video->itemNameText->text, "Video Ads");
  EXPECT_EQ(video->coinText->text, "+1000");
  EXPECT_TRUE(video->IsInvoking("CheckVideoAds"));
  // Only offered entries that are not the game's own page become MyGame items.
  EXPECT_EQ(ItemNamed("Own"), nullptr);
  EXPECT_EQ(ItemNamed("Hidden"), nullptr);
  for (const char* name : {"Alpha", "Zeta"}) {
    FreeCoinItem* item = ItemNamed(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(item->itemType, FreeCoinItem::FreeCoinItemType::MyGame);
    EXPECT_FALSE(item->gameObject().activeSelf());
  }
  // The count equals the video item plus one object for each of the four entries, so Own and
  // Hidden add to it although ItemNamed() does not find them.
  EXPECT_EQ(panel->freeCoinPanelContent->Children().size(), 5u);
  // One page: both arrows do nothing.
  panel->ClickFreeCoinPanelArrow(1);
  EXPECT_EQ(panel->freeCoinPanelShowingCurrentIndex, 0);
  panel->ClickFreeCoinPanelArrow(-1);
  EXPECT_EQ(panel->freeCoinPanelShowingCurrentIndex, 0);
  EXPECT_TRUE(button->interactable);
}

TEST_F(FreeCoinsTest, ClaimingAnEntryPaysItsPriceOnceAndSaysSoInTheLanguage) {
  Localization::Load();
  Localization::SetCurrentLanguage("French");
  panel->spawnedMyGamesData = {Entry("Zeta", 1, 300, "https://example.org/zeta", 1, 1),
                               Entry("Alpha", 2, 50, "https://example.org/alpha", 1, 0)};
  panel->InitFreeCoinPanel();
  FreeCoinItem* zeta = ItemNamed("Zeta");
  ASSERT_NE(zeta, nullptr);
  // Called by hand, because the builder leaves MyGame items inactive.
  zeta->Initialize();
  EXPECT_TRUE(zeta->priceButton->gameObject().activeSelf());
  EXPECT_FALSE(zeta->backgroundButton->interactable);
  EXPECT_EQ(zeta->coinText->text, "+300");
  // Calls the claim directly, without going through the button. It pays the price, stores the
  // flag, opens the link and shows the message in one go, and the expectations below follow each
  // of these effects.
  zeta->ClickPriceButton();
  EXPECT_EQ(Prefs::GetInt("Coin"), 300);
  EXPECT_EQ(Prefs::GetInt("Zeta"), 1);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/zeta"}));
  EXPECT_TRUE(panel->earnCoinPanel->activeSelf());
  // The expected text is made from the French entry of the translation table with 300 put in place
  // of {0}, so the test does not depend on the wording, only on the key being there.
  EXPECT_EQ(panel->earnCoinText->text,
            fmt::format(fmt::runtime(*Localization::GetTranslation("French", "Earn {0}")), 300));
  EXPECT_FALSE(zeta->priceButton->gameObject().activeSelf());
  EXPECT_TRUE(zeta->backgroundButton->interactable);
  // The stored flag makes the second claim do nothing: the balance stays at 300 instead of
  // reaching 600.
  zeta->ClickPriceButton();
  EXPECT_EQ(Prefs::GetInt("Coin"), 300);

  // No coins on offer: no claim button; the body opens the store and pays nothing.
  FreeCoinItem* alpha = ItemNamed("Alpha");
  alpha->gameObject().SetActive(true);  // as if it were shown
  alpha->Initialize();
  EXPECT_FALSE(alpha->priceButton->gameObject().activeSelf());
  // Press() goes through the button itself, which is why the item was made active first.
  ASSERT_TRUE(alpha->backgroundButton->Press());
  EXPECT_EQ(opened.back(), "https://example.org/alpha");
  EXPECT_EQ(Prefs::GetInt("Coin"), 300);
  // The language is static state, so English is restored for the tests that follow.
  Localization::SetCurrentLanguage("English");
}

TEST_F(FreeCoinsTest, AClaimedEntryStaysClaimedAfterARebuild) {
  // The flag is stored before anything is built, as it would be after an earlier run, so the item
  // has to learn of the claim from the stored value alone.
  Prefs::SetInt("Zeta", 1);
  panel->spawnedMyGamesData = {Entry("Zeta", 1, 300, "https://example.org/zeta", 1, 1)};
  panel->InitFreeCoinPanel();
  // A second build must replace the first one's items, not add to them: after the frame there are
  // two children, the video item and Zeta, where leftovers would make four.
  panel->InitFreeCoinPanel();
  Frames(1);  // the first build's items are freed at the end of the frame
  EXPECT_EQ(panel->freeCoinPanelContent->Children().size(), 2u);
  FreeCoinItem* zeta = ItemNamed("Zeta");
  zeta->Initialize();
  EXPECT_FALSE(zeta->priceButton->gameObject().activeSelf());
  EXPECT_TRUE(zeta->backgroundButton->interactable);
}

// An entry's name is its claimed flag's key: a name that is already a key of
// the profile, or an earlier entry's, would let a claim overwrite progress
// ("Coin" = 1) or share a flag, and a negative price would take coins.
TEST_F(FreeCoinsTest, EntriesWhoseClaimWouldTouchOtherProgressAreRefused) {
  // One list entry and the reason expected at the end of its warning.
  struct Case {
    std::string name;
    int price;
    std::string why;  // empty: kept
  };
  // The order of the rules shows in the reasons. Skin0 is in the catalogue too, yet it is refused
  // as a key of the profile, so that check comes before the one for skin names. Of two entries
  // with the same name the first is kept, and a price of 0 is allowed.
  const std::vector<Case> cases = {
      {"Coin", 10, "its name is a key of the profile"},
      {"UsedSkin", 10, "its name is a key of the profile"},
      {"1001", 10, "its name is a key of the profile"},
      {"Skin0", 10, "its name is a key of the profile"},
      {"audio.musicMuted", 10, "its name is a key of the profile"},
      {"lang.current", 10, "its name is a key of the profile"},
      {"Skin0Color", 10, "its name is a skin's colour key"},
      {"Skin3", 10, "its name is a skin's"},
      {"Skin3Color", 10, "its name is a skin's colour key"},
      {"Font2", 10, "its name is a font's"},
      {"Good", 10, ""},
      {"Good", 20, "an earlier entry has the same name"},
      {"Taker", -500, "its price -500 is negative"},
      {"Free", 0, ""},
      {"coin", 5, ""},  // keys are case-sensitive
      {"Rich", 2147483647, ""},
  };
  nlohmann::json items = nlohmann::json::array();
  for (size_t i = 0; i < cases.size(); ++i) {
    // The row number serves as IndexNo, so sorting by index keeps the order of the table.
    items.push_back(Entry(cases[i].name, static_cast<int>(i), cases[i].price, "https://example.org/" + cases[i].name,
                          1, 1));
  }
  // Drops what was logged before, so the warnings compared below come from this one call.
  lines.clear();
  // Skin3 and Font2 are refused because they are listed here: the parser knows skins and fonts
  // only through the catalogue it is given.
  const ProfileNames catalogue{{"Skin0", "Skin3"}, {"Font0", "Font2"}};
  const auto list = ParseMyGames(nlohmann::json{{"items", items}}.dump(), "my-games list", catalogue);
  std::vector<std::string> kept, expectedKept, warnings, expectedWarnings;
  for (const MyGamesData& d : list) kept.push_back(d.Name);
  for (const Line& l : lines) {
    if (l.level == LogLevel::Warn) warnings.push_back(l.text);
  }
  for (const Case& c : cases) {
    if (c.why.empty()) {
      expectedKept.push_back(c.name);
    } else {
      expectedWarnings.push_back("my-games list: entry \"" + c.name + "\" refused: " + c.why);
    }
  }
  // Whole lists are compared, so a missing, extra or reordered entry or warning fails as well.
  EXPECT_EQ(kept, expectedKept);
  EXPECT_EQ(warnings, expectedWarnings);

  // Claiming everything that was kept touches only "Coin" and the kept
  // entries' own flags, and the balance stops at its limit instead of wrapping.
  Prefs::SetString("UsedSkin", "Skin3");
  Prefs::SetInt("Skin3", 0);  // not owned: a claim must not give it away
  Prefs::SetInt("Font2", 0);
  Prefs::SetInt("Coin", 10);
  // Uses the parsed list itself, so what is claimed below is exactly what the parser let through.
  panel->spawnedMyGamesData = list;
  panel->InitFreeCoinPanel();
  for (const std::string& name : expectedKept) {
    FreeCoinItem* item = ItemNamed(name);
    ASSERT_NE(item, nullptr) << name;
    item->ClickPriceButton();
    EXPECT_EQ(Prefs::GetInt(name), 1) << name;
  }
  // Starting from 10, Good makes 20, Free adds nothing and coin makes 25. Rich would then go 25
  // past the limit, so the balance stops at 2147483647.
  EXPECT_EQ(Prefs::GetInt("Coin"), 2147483647);
  EXPECT_EQ(Prefs::GetString("UsedSkin"), "Skin3");
  EXPECT_EQ(Prefs::GetInt("Skin3"), 0);
  EXPECT_EQ(Prefs::GetInt("Font2"), 0);
  // Asks whether the key exists, because reading a number could not tell a key that was never
  // written from one that holds 0.
  for (const char* key : {"1001", "Skin0", "Skin0Color", "Skin3Color", "audio.musicMuted", "lang.current"}) {
    EXPECT_FALSE(Prefs::HasKey(key)) << key;
  }
}

TEST_F(FreeCoinsTest, TheListRoundTripsThroughTheJsonHelper) {
  const std::vector<MyGamesData> list = {Entry("A", 1, 5, "https://a", 1, 1, "a_icon"),
                                         Entry("B", 2, 0, "https://b", 0, 0)};
  // The second argument asks for indented text, which shows as line breaks; without it the result
  // is a single line.
  const std::string text = JsonHelper::ToJson(list, true);
  EXPECT_NE(text.find("\"items\""), std::string::npos);
  EXPECT_NE(text.find('\n'), std::string::npos);
  EXPECT_EQ(JsonHelper::ToJson(list).find('\n'), std::string::npos);
  const auto back = JsonHelper::FromJson<MyGamesData>(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].Name, "A");
  EXPECT_EQ(back[0].FileName, "a_icon");
  EXPECT_EQ(back[1].AndroidMarketUrl, "https://b");
  // The same text must be readable through both functions, as both expect the list under "items".
  EXPECT_EQ(JsonHelper::FromJsonWrapped<MyGamesData>(text).size(), 2u);
}

TEST_F(FreeCoinsTest, IntegerFieldsMustBeWholeNumbersOf32Bits) {
  struct Case {
    const char* price;
    std::optional<int32_t> read;  // nothing: the list is refused
  };
  // Both ends of the range are read and the first number beyond each is refused.
  // 18446744073709551615 is the largest unsigned 64-bit value and would turn into -1 if it were
  // simply cast. 7.0 counts as whole because its fraction is zero, while a number in quotes is
  // refused, not converted.
  for (const Case& c : std::vector<Case>{{"300", 300},
                                         {"-2147483648", INT32_MIN},
                                         {"2147483647", INT32_MAX},
                                         {"7.0", 7},
                                         {"2147483648", std::nullopt},
                                         {"18446744073709551615", std::nullopt},
                                         {"-2147483649", std::nullopt},
                                         {"1e20", std::nullopt},
                                         {"-1e300", std::nullopt},
                                         {"1.5", std::nullopt},
                                         {"\"300\"", std::nullopt}}) {
    SCOPED_TRACE(c.price);
    for (const char* field : {"IndexNo", "Price", "Visible", "AppleCoin"}) {
      SCOPED_TRACE(field);
      // A valid entry is parsed anew for each field and only that field is replaced, so a refusal
      // can come from nothing else.
      nlohmann::json entry = nlohmann::json::parse(R"({"Name": "A", "IndexNo": 1, "Price": 10, "IconUrl": "",
          "FileName": "", "AndroidMarketUrl": "https://a", "AppleId": "", "Visible": 1, "AppleCoin": 1})");
      entry[field] = nlohmann::json::parse(c.price);
      const auto list = ParseMyGames(nlohmann::json{{"items", {entry}}}.dump());
      // A negative price is a whole number too, but an entry with one is refused.
      const bool kept = c.read && !(std::string(field) == "Price" && *c.read < 0);
      ASSERT_EQ(list.size(), kept ? 1u : 0u);
      if (!kept) continue;
      const MyGamesData& d = list[0];
      const int32_t value = std::string(field) == "IndexNo" ? d.IndexNo
                            : std::string(field) == "Price" ? d.Price
                            : std::string(field) == "Visible" ? d.Visible
                                                              : d.AppleCoin;
      EXPECT_EQ(value, *c.read);
    }
  }
}

TEST_F(FreeCoinsTest, ABadListIsRefusedInOneShortLineHoweverLongItsBadPart) {
  const std::string entry = R"("IndexNo": 1, "Price": 10, "IconUrl": "", "FileName": "", "AndroidMarketUrl": "",
      "AppleId": "", "Visible": 1, "AppleCoin": 1)";
  // Two ways to break the parser: a name of 100000 letters that ends in a raw control character,
  // which JSON does not allow inside a string, and a number too large for a double. A message that
  // quoted the whole bad part would exceed the 300 characters allowed below.
  for (const std::string& text :
       {R"({"items": [{"Name": ")" + std::string(100000, 'x') + "\x01\", " + entry + "}]}",
        R"({"items": [{"Name": "A", )" + entry + R"(, "Price": 1e400}]})"}) {
    // Cleared in each round, so the single line expected belongs to this text.
    lines.clear();
    EXPECT_TRUE(ParseMyGames(text).empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_LT(lines[0].text.size(), 300u) << lines[0].text.substr(0, 300);
    EXPECT_NE(lines[0].text.find("my-games list"), std::string::npos) << lines[0].text;
  }
}

TEST_F(FreeCoinsTest, IconNamesMustBePlainFileNamesInTheDataFolder) {
  TempDir folder;
  Application::SetPersistentDataPath(folder.path());
  struct Case {
    std::string name;
    bool ok;
  };
  // The name with a zero byte is built with its length, since a plain literal would end at the
  // zero and leave "a", a good name. Separators, drive colons, control characters and any ".." are
  // refused, not stripped.
  for (const Case& c : std::vector<Case>{{"icon_1", true},
                                         {"Space Game", true},
                                         {"", false},
                                         {"..", false},
                                         {"../profile", false},
                                         {"a/b", false},
                                         {"/etc/passwd", false},
                                         {"a\\b", false},
                                         {"c:evil", false},
                                         {"x..y", false},
                                         {std::string("a\0b", 3), false},
                                         {"tab\there", false}}) {
    SCOPED_TRACE(c.name);
    const auto path = MyGameIconPath(c.name);
    EXPECT_EQ(path.has_value(), c.ok);
    if (path) {
      // The folder is resolved before comparing, because the temporary path may itself contain
      // links.
      EXPECT_EQ(path->parent_path(), std::filesystem::weakly_canonical(folder.path()));
    }
  }
  // A link in the folder that leads out of it is refused too.
  std::filesystem::create_directory_symlink("/tmp", folder.path() / "out");
  // The name "linked" is plain and passes every rule on characters, so the refusal has to come
  // from following the link. The file carries the ending .dat, which the names in the list leave
  // out.
  std::filesystem::create_symlink("/etc/hostname", folder.path() / "linked.dat");
  EXPECT_FALSE(MyGameIconPath("linked").has_value());

  const std::string text = R"({"items": [
    {"Name": "Good", "IndexNo": 1, "Price": 10, "IconUrl": "", "FileName": "good", "AndroidMarketUrl": "https://g",
     "AppleId": "", "Visible": 1, "AppleCoin": 1},
    {"Name": "Bad", "IndexNo": 2, "Price": 10, "IconUrl": "", "FileName": "../../secret", "AndroidMarketUrl": "https://b",
     "AppleId": "", "Visible": 1, "AppleCoin": 1}]})";
  // A bad icon name costs only its own entry. A missing field, text that is not JSON and a bare
  // array, tried below, each give an empty list.
  const auto list = ParseMyGames(text);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, "Good");
  EXPECT_TRUE(Logged("my-games list: entry \"Bad\" refused: icon file name \"../../secret\" is not a plain file name"));
  EXPECT_TRUE(ParseMyGames("{\"items\": [{\"Name\": \"NoFields\"}]}").empty());
  EXPECT_TRUE(ParseMyGames("not json").empty());
  EXPECT_TRUE(ParseMyGames("[]").empty());
  // The data folder is static and the temporary one goes away with this test, so the path is
  // reset.
  Application::SetPersistentDataPath({});
}

TEST_F(FreeCoinsTest, TheShippedListIsReadAtStartUpAndItsIconsLoad) {
  TempDir folder;
  Application::SetPersistentDataPath(folder.path());
  // A small picture with an unusual width, saved as PNG data under the icon's .dat name. Finding
  // width 4 on an item later shows that the sprite came from this file.
  Image png(4, 3);
  png.pixels.assign(png.pixels.size(), 200);
  ASSERT_TRUE(SavePng(png, (folder.path() / "blobfall.dat").string()));
  const auto entries = ParseMyGames(R"({"items": []})");
  EXPECT_TRUE(entries.empty());

  panel->myGamesFile = "mygames.json";
  // Reads the list named in myGamesFile and also builds the panel, so InitFreeCoinPanel() is not
  // called here.
  panel->GetMyGamesJSON();
  EXPECT_TRUE(panel->isFreeCoinPanelInit);
  ASSERT_FALSE(panel->spawnedMyGamesData.empty());
  for (const MyGamesData& d : panel->spawnedMyGamesData) {
    // Only an icon was stored for "blobfall", so entries with another icon name are passed over.
    if (FreeCoinItem* item = ItemNamed(d.Name); item && d.FileName == "blobfall") {
      ASSERT_NE(item->itemSprite, nullptr);
      EXPECT_EQ(item->itemSprite->width, 4);
    }
  }
  Application::SetPersistentDataPath({});
}

TEST_F(FreeCoinsTest, LoadNewSpriteDecodesImagesAndRefusesOtherBytes) {
  TempDir folder;
  Image png(8, 5);
  ASSERT_TRUE(SavePng(png, (folder.path() / "p.png").string()));
  std::ifstream in(folder.path() / "p.png", std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of reading the file into a vector.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto sprite = LoadNewSprite(bytes, 50.0f);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture->width, 8);
  EXPECT_EQ(sprite->texture->height, 5);
  EXPECT_EQ(sprite->pixelsPerUnit, 50.0f);
  EXPECT_EQ(sprite->pivotX, 0.0f);
  EXPECT_EQ(sprite->pivotY, 0.0f);
  // Bytes that are no image and an empty buffer both give an empty result, so callers have to test
  // the sprite before using it.
  EXPECT_FALSE(LoadNewSprite({1, 2, 3, 4}));
  EXPECT_FALSE(LoadNewSprite({}));
}

}  // namespace
}  // namespace orb::test
