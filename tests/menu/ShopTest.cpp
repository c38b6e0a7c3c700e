// The skins and fonts shop: pages from the catalogues, buying with coins,
// the choice in use, colour variants, and the blob wearing them in a match.
#include "MenuFixture.h"
#include "platform/services/Application.h"

namespace orb::test {

// Plays the shop as a user would: the fixture builds the menu, presses buttons by path and lets
// simulated time pass, and each test then compares the item widgets with what is stored. Coins,
// ownership, the choice in use and each skin's colour live in Prefs and ColorPrefs, so a test sets
// up its case by writing there. Changes to data_ must come before BuildMenu, which lays out the
// pages. The last test needs no menu and feeds JSON text straight to ReadMenuData.
class Shop : public MenuFixture {
 protected:
  // A failed ASSERT leaves this helper only, and the calling test runs on. The second of simulated
  // time lets the panel open before an item in it is pressed.
  void OpenSkins() {
    ASSERT_TRUE(Press("SkinsButton"));
    Seconds(1.0f);
  }
  const std::vector<Color>& Palette() const { return gm_->inGameObjectColors; }
  // The alpha tells the states of an owned item apart: 0.8 for the one in use, 0.3 for one that is
  // owned but not chosen.
  float BodyAlpha(const ItemInShop& item) const { return item.backgroundButton->TargetGraphic()->color.a; }
};

TEST_F(Shop, CataloguesComeFromTheArtDataInPagesWithPricesAndTheDefaultsOwned) {
  BuildMenu();
  ASSERT_EQ(menu_->skinItemDatas.size(), data_.art.skins.size());
  // The page arithmetic below repeats this 20, so a new skin means changing both places.
  ASSERT_EQ(menu_->skinItemDatas.size(), 20u);
  ASSERT_EQ(menu_->fontItemDatas.size(), 11u);
  const int perPage = data_.menu.skinsPanelItemCountOnView;
  // Division rounded up: with 8 items on a page, (20 + 7) / 8 gives 3 pages.
  EXPECT_EQ(menu_->spawnedSkinItems.size(), static_cast<size_t>((20 + perPage - 1) / perPage));
  // Counting from 19 instead of 20 keeps a full last page from coming out as 0. With 8 per page it
  // is 20 - 19 / 8 * 8 = 4; with 5 per page it is 20 - 15 = 5.
  EXPECT_EQ(menu_->spawnedSkinItems.back().skinItems.size(), static_cast<size_t>(20 - (20 - 1) / perPage * perPage));
  for (size_t i = 0; i < data_.art.skins.size(); ++i) {
    const ItemInShop* item = Item(data_.art.skins[i].skinName);
    ASSERT_NE(item, nullptr);
    // Prices are held in catalogue order, so the same index must lead to the skin and its price.
    EXPECT_EQ(item->skinItemData.skinPrice, data_.menu.skinPrices[i]);
    EXPECT_EQ(item->skinImage->sprite, data_.art.skins[i].sprite);
    EXPECT_EQ(item->numberText->text, std::to_string(i + 1));
  }
  const ItemInShop& first = *Item("Skin0");
  EXPECT_TRUE(first.IsOwned() && first.IsInUse());
  EXPECT_FALSE(first.lockImage->gameObject().activeSelf());
  EXPECT_TRUE(first.colorPanel->activeSelf());
  EXPECT_FLOAT_EQ(BodyAlpha(first), 0.8f);
  const ItemInShop& locked = *Item("Skin5");
  EXPECT_TRUE(locked.lockImage->gameObject().activeSelf());
  EXPECT_TRUE(locked.buyButton->gameObject().activeSelf());
  // With its body button off, a locked item cannot be chosen without being bought first.
  EXPECT_FALSE(locked.backgroundButton->interactable);
  EXPECT_EQ(locked.coinText->text, std::to_string(locked.skinItemData.skinPrice));
  // No social control is ever shown: locked items are bought with coins.
  EXPECT_FALSE(Item("Skin2")->customBuyButton->gameObject().activeSelf());
  EXPECT_TRUE(Item("Font0")->IsInUse());
  EXPECT_EQ(menu_->fontsButtonText->font, data_.art.fonts[0].family);
}

TEST_F(Shop, TooFewCoinsChangesNothingAndFlashesTheBuyButton) {
  BuildMenu();
  ToMainView();
  OpenSkins();
  ItemInShop& item = *Item("Skin3");
  const int32_t price = item.skinItemData.skinPrice;
  // One coin short is the closest failing case; the next test covers the exact price.
  Prefs::SetInt(profile::kCoin, price - 1);
  ASSERT_TRUE(Press("Skin3/BuyButton"));
  EXPECT_EQ(Prefs::GetInt(profile::kCoin), price - 1);
  EXPECT_EQ(Prefs::GetInt("Skin3"), 0);
  EXPECT_EQ(Prefs::GetString(profile::kUsedSkin), "Skin0");
  // Checked before any time passes, while the flash still shows.
  EXPECT_EQ(item.buyButton->TargetGraphic()->color, item.buyErrorColor);
  // Neither a second try nor leaving the shop during the flash.
  EXPECT_FALSE(Press("Skin3/BuyButton"));
  EXPECT_FALSE(Press("SkinsExitButton"));
  // This closes by another way than the exit button and gives no result, so the test waits 0.3 s
  // and looks whether the panel is still open.
  menu_->CloseTopPanel();
  Seconds(0.3f);
  EXPECT_TRUE(Open(menu_->skinsPanel));
  // 1.3 s after the press the flash is over, and both the buy and the exit button must work again.
  Seconds(1.0f);
  EXPECT_EQ(item.buyButton->TargetGraphic()->color, item.buyDefaultColor);
  EXPECT_TRUE(item.buyButton->interactable);
  EXPECT_TRUE(Press("SkinsExitButton"));
}

TEST_F(Shop, TheExactPriceBuysAndChoosesTheLastItemOfAPage) {
  BuildMenu();
  ToMainView();
  OpenSkins();
  // The last item of the first page.
  ItemInShop* last = menu_->spawnedSkinItems[0].skinItems.back();
  // Items are pressed by path, and the path starts with the skin's name; that name is also the key
  // under which ownership is stored.
  const std::string name = last->skinItemData.skinName;
  // Written after the panel opened, so the purchase has to read the stored coins at the moment of
  // the press.
  Prefs::SetInt(profile::kCoin, last->skinItemData.skinPrice);
  ASSERT_TRUE(Press(name + "/BuyButton"));
  EXPECT_EQ(Prefs::GetInt(profile::kCoin), 0);
  EXPECT_EQ(menu_->coinText->text, "0");
  EXPECT_EQ(Prefs::GetInt(name), 1);
  EXPECT_EQ(Prefs::GetString(profile::kUsedSkin), name);
  // The last item of a page catches an index that is off by one: with 8 per page, item 7 gives 7 /
  // 8 = 0, but counting it as 8 would turn to page 1.
  EXPECT_EQ(menu_->skinPanelShowingCurrentIndex, 0);
  // The highlight and the colour panel moved to it; the old one shows 0.3.
  EXPECT_FLOAT_EQ(BodyAlpha(*last), 0.8f);
  EXPECT_TRUE(last->colorPanel->activeSelf());
  EXPECT_FALSE(last->buyButton->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(BodyAlpha(*Item("Skin0")), 0.3f);
  EXPECT_FALSE(Item("Skin0")->colorPanel->activeSelf());
  EXPECT_EQ(menu_->skinsButtonImage->sprite, last->skinItemData.skinSprite);
  // Choosing an owned item by its body moves the choice back.
  ASSERT_TRUE(Press("Skin0/Body"));
  EXPECT_EQ(Prefs::GetString(profile::kUsedSkin), "Skin0");
  EXPECT_FLOAT_EQ(BodyAlpha(*last), 0.3f);
  // A locked item's body cannot be chosen.
  EXPECT_FALSE(Press("Skin1/Body"));
}

TEST_F(Shop, PagesOpenOnTheItemInUseAndTheArrowsStopAtTheEnds) {
  // Must precede BuildMenu. Six per page splits the 20 skins into four pages, the last holding
  // only Skin18 and Skin19.
  data_.menu.skinsPanelItemCountOnView = 6;
  BuildMenu();
  ToMainView();
  // Stored after the menu was built, so the page has to be worked out when the panel opens: Skin7
  // is at 7 / 6 = page 1, shown to the player as "2 / 4".
  Prefs::SetInt("Skin7", 1);
  Prefs::SetString(profile::kUsedSkin, "Skin7");
  OpenSkins();
  EXPECT_EQ(menu_->skinPanelShowingCurrentIndex, 1);
  EXPECT_TRUE(Item("Skin7")->gameObject().activeSelf());
  EXPECT_FALSE(Item("Skin0")->gameObject().activeSelf());
  EXPECT_EQ(LabelOf("SkinsPanel/Card/PageText"), "2 / 4");
  // The first press goes from page 1 to 0 and the second has nowhere to go. It still counts as a
  // press, since the arrow stays enabled at the end.
  ASSERT_TRUE(Press("SkinsLeftArrow"));
  ASSERT_TRUE(Press("SkinsLeftArrow"));
  EXPECT_EQ(menu_->skinPanelShowingCurrentIndex, 0);
  // Three presses reach page 3; the other three must leave it there.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Press("SkinsRightArrow"));
  EXPECT_EQ(menu_->skinPanelShowingCurrentIndex, 3);
  EXPECT_TRUE(Item("Skin19")->gameObject().activeSelf());
  // Fonts likewise, on their own page size.
  ASSERT_TRUE(Press("SkinsExitButton"));
  Seconds(1.0f);
  ASSERT_TRUE(Press("FontsButton"));
  Seconds(1.0f);
  EXPECT_EQ(menu_->fontPanelShowingCurrentIndex, 0);
  ASSERT_TRUE(Press("FontsRightArrow"));
  EXPECT_EQ(menu_->fontPanelShowingCurrentIndex, 1);
  EXPECT_TRUE(Item("Font10")->gameObject().activeSelf());
  // A stored choice naming no item opens the first page.
  Prefs::SetString(profile::kUsedFont, "NoSuchFont");
  // The argument 1 asks for the fonts. Their panel still stands on page 1, so a 0 here cannot be
  // just the page being shown.
  EXPECT_EQ(menu_->FindItemPanelShowingIndex(1), 0);
}

TEST_F(Shop, ColoursArePaletteEntriesStoredPerSkinAndTheArrowsClamp) {
  // A stored transparent black counts as no colour.
  ColorPrefs::SetColor("Skin4Color", Color::Clear());
  BuildMenu();
  // Building the menu must leave a palette colour stored for each skin, whether owned or not,
  // Skin4 with its unusable one included.
  for (const auto& skin : data_.art.skins) {
    const Color c = ColorPrefs::GetColor(profile::ColorKey(skin.skinName));
    bool inPalette = false;
    for (const Color& p : Palette()) inPalette |= SameColor(p, c);
    EXPECT_TRUE(inPalette) << skin.skinName;
  }
  ToMainView();
  OpenSkins();
  ItemInShop& skin = *Item("Skin0");
  // Thirty presses are meant to overshoot the first entry, wherever the stored colour started.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(Press("Skin0/ColorPanel/ColorLeftButton"));
  EXPECT_EQ(skin.currentColorIndex, 0);
  EXPECT_TRUE(SameColor(ColorPrefs::GetColor("Skin0Color"), Palette().front()));
  ASSERT_TRUE(Press("Skin0/ColorPanel/ColorRightButton"));
  EXPECT_EQ(skin.currentColorIndex, 1);
  // Tinted at once: the item and the menu's skins button.
  EXPECT_EQ(skin.playerBodyImage->color, Palette()[1]);
  EXPECT_EQ(skin.colorPreview->color, Palette()[1]);
  EXPECT_EQ(menu_->skinsPlayerBodyImage->color, Palette()[1]);
  EXPECT_EQ(menu_->skinsButtonTeethImages.front()->color, Palette()[1]);
  // From index 1, thirty steps reach at most 31, so a palette of more than 32 colours would need
  // more presses here.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(Press("Skin0/ColorPanel/ColorRightButton"));
  EXPECT_EQ(skin.currentColorIndex, static_cast<int32_t>(Palette().size()) - 1);
}

TEST_F(Shop, TheChosenSkinFontAndColourSurviveARestartAndTheBlobWearsThem) {
  BuildMenu();
  ToMainView();
  // Enough for both purchases, so that the sum checked below depends on the two prices alone.
  Prefs::SetInt(profile::kCoin, 100000);
  OpenSkins();
  ASSERT_TRUE(Press("Skin5/BuyButton"));
  ASSERT_TRUE(Press("Skin5/ColorPanel/ColorRightButton"));
  // Kept from before the restart, to compare with what is read back and with what the blob wears.
  const Color chosen = ColorPrefs::GetColor("Skin5Color");
  ASSERT_TRUE(Press("SkinsExitButton"));
  Seconds(1.0f);
  ASSERT_TRUE(Press("FontsButton"));
  Seconds(1.0f);
  ASSERT_TRUE(Press("Font3/BuyButton"));
  EXPECT_EQ(Prefs::GetInt(profile::kCoin), 100000 - Item("Skin5")->skinItemData.skinPrice -
                                               Item("Font3")->fontItemData.fontPrice);

  // Only stored values can carry the choice across; items are looked up by name again afterwards.
  Restart();
  EXPECT_EQ(Prefs::GetString(profile::kUsedSkin), "Skin5");
  EXPECT_TRUE(Item("Skin5")->IsInUse());
  EXPECT_TRUE(SameColor(ColorPrefs::GetColor("Skin5Color"), chosen));
  EXPECT_EQ(menu_->skinsButtonImage->sprite, data_.art.skins[5].sprite);
  EXPECT_EQ(menu_->fontsButtonText->font, data_.art.fonts[3].family);
  // The mode has to be set before StartGame, and one frame runs before the blob's renderers are
  // examined.
  gm_->currentGameMode = GameManager::GameMode::自由;
  gm_->StartGame();
  Frames(1);
  EXPECT_EQ(User().eyeRenderer->sprite, data_.art.skins[5].sprite);
  EXPECT_EQ(User().nickNameTextMesh->fontFamily, data_.art.fonts[3].family);
  EXPECT_EQ(User().playerBodyRenderer->color, chosen);
}

TEST_F(Shop, SocialPurchasesGrantAndOpenTheirPage) {
  std::vector<std::string> opened;
  // Collects the addresses in order, so the test can count them and compare the one that was asked
  // for.
  Application::SetUrlHandler([&opened](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  BuildMenu();
  ItemInShop& item = *Item("Skin2");
  // Called directly because the button for it is never shown. The grant has to come without coins:
  // the store holds none before or after.
  item.ClickBuyButton(static_cast<int>(ItemInShop::PurchaseType::Youtube));
  EXPECT_EQ(Prefs::GetInt("Skin2"), 1);
  EXPECT_EQ(Prefs::GetString(profile::kUsedSkin), "Skin2");
  EXPECT_EQ(Prefs::GetInt(profile::kCoin), 0);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], gm_->youtubeURL);
  Application::SetUrlHandler({});
}

TEST_F(Shop, MenuDataNamesEveryCataloguePriceOnce) {
  const std::vector<std::string> skins{"Skin0", "Skin1"}, fonts{"Font0"};
  const auto& languages = Localization::LanguageNames();
  // The rest of a valid menu document, shared by all the cases so that only the prices differ. The
  // language list is built by a lambda called on the spot, with one entry for each known language.
  const std::string tail = R"("dailyBonusPrices": [100], "nickname": {"initialText": "", "characterLimit": 16},
    "fontSampleText": "Abc", "activatedButtonColor": [0,1,0,1], "deactivatedButtonColor": [0.5,0.5,0.5,1],
    "buyDefaultColor": [1,1,1,1], "buyErrorColor": [1,0,0,1], "volumeStep": 0.1,
    "languageNames": [)" + [&] {
    std::string list;
    for (const auto& l : languages) list += (list.empty() ? "" : ",") + std::string(R"({"language": ")") + l + R"(", "name": "x"})";
    return list;
  }() + "]}";
  // The prices argument must bring both the skinPrices and the fontPrices fields, without a
  // trailing comma.
  auto read = [&](const std::string& prices) {
    return ReadMenuData(ParseData(R"({"skinsPanelItemCountOnView": 8, "fontsPanelItemCountOnView": 6, )" + prices + "," + tail,
                                  "menu.json"),
                        skins, fonts, languages);
  };
  const std::string fontPrices = R"("fontPrices": [{"fontName": "Font0", "price": 0}])";
  // The file lists Skin1 before Skin0, yet the result follows the catalogue: 0 for Skin0, then 5
  // for Skin1.
  EXPECT_EQ(read(R"("skinPrices": [{"skinName": "Skin1", "price": 5}, {"skinName": "Skin0", "price": 0}], )" + fontPrices)
                .skinPrices,
            (std::vector<int32_t>{0, 5}));
  struct Bad {
    std::string prices, message;
  };
  // Each row breaks one rule: a skin without a price, a price without a skin, a second price, a
  // negative price.
  const Bad bad[] = {
      {R"("skinPrices": [{"skinName": "Skin0", "price": 0}], )" + fontPrices, "'Skin1' of art.json has no price"},
      {R"("skinPrices": [{"skinName": "Skin0", "price": 0}, {"skinName": "Skin9", "price": 1}], )" + fontPrices,
       "'Skin9' is not in the catalogue"},
      {R"("skinPrices": [{"skinName": "Skin0", "price": 0}, {"skinName": "Skin0", "price": 1}], )" + fontPrices,
       "'Skin0' has a second price"},
      {R"("skinPrices": [{"skinName": "Skin0", "price": 0}, {"skinName": "Skin1", "price": -1}], )" + fontPrices,
       "price"},
  };
  for (const Bad& b : bad) {
    try {
      read(b.prices);
      // Reached only when the reader took the bad prices. An exception of another type is not
      // caught here and fails the test as well.
      ADD_FAILURE() << "accepted: " << b.prices;
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("menu.json"), std::string::npos) << e.what();
    }
  }
}

}  // namespace orb::test
