// The skins and fonts shop: the menu's pages and previews, and each item's
// state, purchase, choice and colour.
#include <algorithm>

#include "match/GameManager.h"
#include "menu/ItemInShop.h"
#include "menu/MenuUIManager.h"
#include "menu/ProfileKeys.h"
#include "platform/core/Random.h"
#include "platform/services/Application.h"
#include "platform/store/ColorPrefs.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace orb {
namespace {

// Fills the skins and fonts shops and keeps them in step with the profile, which holds what is
// owned, what is in use, the coin balance and each skin's colour. The menu sorts the catalogue
// records, spawns an item for each and groups the items into pages; turning a page switches items
// on or off and has them redraw through Initialize. A purchase, a choice or a colour step writes
// the profile first, then asks the menu to redraw that shop's items and the main view's preview,
// since both read the profile back. The pages must be spawned before a panel is opened or the item
// in use is looked up.
constexpr float kInUseAlpha = 0.8f;
constexpr float kNotInUseAlpha = 0.3f;
// Seconds a refused purchase keeps the buy button in its error colour and the panel's exit button
// off.
constexpr float kBuyErrorSeconds = 1.25f;

// Null is accepted because an item or screen may leave fields unset. For a GameObject pointer this
// overload wins over the template below, as a non-template function does on an equal match.
void Show(GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}
template <typename T>
void Show(T* element, bool shown) {
  if (element) element->gameObject().SetActive(shown);
}

// Touches only the alpha channel, so the graphic keeps its own colour; TintButton replaces all
// four channels.
void SetAlpha(ui::Button* button, float alpha) {
  if (!button) return;
  if (ui::Graphic* g = button->TargetGraphic()) g->color.a = alpha;
}

void SetInteractable(ui::Button* button, bool value) {
  if (button) button->interactable = value;
}

void TintButton(ui::Button* button, const Color& color) {
  if (!button) return;
  if (ui::Graphic* g = button->TargetGraphic()) g->color = color;
}

// Without a match manager this is an empty list, which callers must test for before indexing. The
// empty list is static so that the returned reference stays valid.
const std::vector<Color>& Palette() {
  static const std::vector<Color> none;
  return GameManager::instance ? GameManager::instance->inGameObjectColors : none;
}

// Works on a copy, so the menu's own record list keeps its order. The sort is stable: records with
// equal showing indices stay in catalogue order. Indices 2, 0, 1 come out as 0, 1, 2.
template <typename Item, typename Record>
std::vector<Record> SortedByShowingIndex(std::vector<Record> records, int32_t Record::*index) {
  std::stable_sort(records.begin(), records.end(),
                   [index](const Record& a, const Record& b) { return a.*index < b.*index; });
  return records;
}

// "2 / 3" under the page arrows.
void ShowPage(ui::Text* text, int32_t page, size_t pages) {
  // Pages count from 0 in code and from 1 on screen. An empty shop reads "1 / 1" rather than "1 /
  // 0".
  if (text) text->text = std::to_string(page + 1) + " / " + std::to_string(std::max<size_t>(pages, 1));
}

}  // namespace

// Compares the squared distance over all four channels, alpha included, so tiny float differences
// still match. One 8-bit step in one channel, 1/255, squares to about 0.000015, far above the
// limit, and counts as a different colour.
bool SameColor(const Color& a, const Color& b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

// ---------------------------------------------------------------- the menu's side

void MenuUIManager::InitSkinsPanel() {
  if (!skinItemTemplate || !skinsPanelContent) return;
  const auto records = SortedByShowingIndex<ItemInShop>(skinItemDatas, &SkinItemData::skinShowingIndex);
  // At least 1, because the count is used as a divisor below.
  const size_t perPage = static_cast<size_t>(std::max(1, skinsPanelItemCountOnView));
  for (size_t i = 0; i < records.size(); ++i) {
    ItemInShop& item = skinItemTemplate(*skinsPanelContent);
    item.gameObject().name = records[i].skinName;
    item.skinItemData = records[i];
    if (item.skinImage) item.skinImage->sprite = records[i].skinSprite;
    // A new page opens before the item is added, so back() has a page from the first item on. With
    // 8 per page, 20 records give pages of 8, 8 and 4.
    if (i % perPage == 0) spawnedSkinItems.emplace_back();
    // Pages keep bare pointers to items parented under the panel's content, so those items must
    // live as long as the pages are used.
    spawnedSkinItems.back().skinItems.push_back(&item);
  }
  CheckSkinsPanel();
}

// Same steps as InitSkinsPanel, with the fonts' own page size: at 6 per page, the seventh record
// opens page two. Pages are appended to what is there, so this is meant to run once.
void MenuUIManager::InitFontsPanel() {
  if (!fontItemTemplate || !fontsPanelContent) return;
  const auto records = SortedByShowingIndex<ItemInShop>(fontItemDatas, &FontItemData::fontShowingIndex);
  const size_t perPage = static_cast<size_t>(std::max(1, fontsPanelItemCountOnView));
  for (size_t i = 0; i < records.size(); ++i) {
    ItemInShop& item = fontItemTemplate(*fontsPanelContent);
    item.gameObject().name = records[i].fontName;
    item.fontItemData = records[i];
    if (item.fontText) item.fontText->font = records[i].fontValue;
    if (i % perPage == 0) spawnedFontItems.emplace_back();
    spawnedFontItems.back().fontItems.push_back(&item);
  }
  CheckFontsPanel();
}

// Items of all pages stay spawned; turning a page only changes which are active. Hidden items are
// refreshed too, so they are up to date when their page comes up.
void MenuUIManager::CheckSkinsPanel() {
  for (size_t p = 0; p < spawnedSkinItems.size(); ++p) {
    for (ItemInShop* item : spawnedSkinItems[p].skinItems) {
      item->gameObject().SetActive(static_cast<int32_t>(p) == skinPanelShowingCurrentIndex);
      item->Initialize();
    }
  }
  ShowPage(skinsPageText, skinPanelShowingCurrentIndex, spawnedSkinItems.size());
  // BuyErrorAnimation turns the exit button off while it waits. Turning it on here means a redrawn
  // panel can be closed without depending on that routine reaching its end.
  SetInteractable(skinsPanelExitButton, true);
}

void MenuUIManager::CheckFontsPanel() {
  for (size_t p = 0; p < spawnedFontItems.size(); ++p) {
    for (ItemInShop* item : spawnedFontItems[p].fontItems) {
      item->gameObject().SetActive(static_cast<int32_t>(p) == fontPanelShowingCurrentIndex);
      item->Initialize();
    }
  }
  ShowPage(fontsPageText, fontPanelShowingCurrentIndex, spawnedFontItems.size());
  SetInteractable(fontPanelExitButton, true);
}

// Works the page out from the used item's showing index, not its place in the list: index 10 with
// 8 per page gives page 1, the second. This agrees with the spawned pages when showing indices run
// from 0 without gaps. No match, or another item type, gives 0.
int32_t MenuUIManager::FindItemPanelShowingIndex(int32_t itemType) {
  if (itemType == static_cast<int32_t>(ItemInShop::ItemType::Skin)) {
    const std::string used = Prefs::GetString(profile::kUsedSkin);
    for (const auto& page : spawnedSkinItems) {
      for (const ItemInShop* item : page.skinItems) {
        if (item->skinItemData.skinName == used) {
          return item->skinItemData.skinShowingIndex / std::max(1, skinsPanelItemCountOnView);
        }
      }
    }
  } else if (itemType == static_cast<int32_t>(ItemInShop::ItemType::Font)) {
    const std::string used = Prefs::GetString(profile::kUsedFont);
    for (const auto& page : spawnedFontItems) {
      for (const ItemInShop* item : page.fontItems) {
        if (item->fontItemData.fontName == used) {
          return item->fontItemData.fontShowingIndex / std::max(1, fontsPanelItemCountOnView);
        }
      }
    }
  }
  return 0;
}

void MenuUIManager::ClickSkinsPanel() {
  AdCallNative();
  if (!skinsPanel) return;
  skinsPanel->SetActive(true);
  StartRoutine(PanelAnimationIn(skinsPanel));
  // A showing index past the catalogue's pages would name no page: stay in range.
  const int32_t last = std::max<int32_t>(0, static_cast<int32_t>(spawnedSkinItems.size()) - 1);
  skinPanelShowingCurrentIndex = std::clamp(FindItemPanelShowingIndex(0), 0, last);
  // Must follow the index change above, since it reads the index to decide which items are active.
  CheckSkinsPanel();
}

void MenuUIManager::ClickFontsPanel() {
  if (!fontsPanel) return;
  fontsPanel->SetActive(true);
  StartRoutine(PanelAnimationIn(fontsPanel));
  // Kept at 0 or more for an empty shop, because clamp needs an upper bound that is not below the
  // lower one.
  const int32_t last = std::max<int32_t>(0, static_cast<int32_t>(spawnedFontItems.size()) - 1);
  fontPanelShowingCurrentIndex = std::clamp(FindItemPanelShowingIndex(1), 0, last);
  CheckFontsPanel();
}

// Only 1 and -1 turn a page. At either end, or for another value, it returns without a redraw;
// pages do not wrap round.
void MenuUIManager::ClickSkinsPanelArrow(int direction) {
  const int32_t pages = static_cast<int32_t>(spawnedSkinItems.size());
  if (direction == 1 && skinPanelShowingCurrentIndex < pages - 1) {
    ++skinPanelShowingCurrentIndex;
  } else if (direction == -1 && skinPanelShowingCurrentIndex > 0) {
    --skinPanelShowingCurrentIndex;
  } else {
    return;
  }
  CheckSkinsPanel();
}

void MenuUIManager::ClickFontsPanelArrow(int direction) {
  const int32_t pages = static_cast<int32_t>(spawnedFontItems.size());
  if (direction == 1 && fontPanelShowingCurrentIndex < pages - 1) {
    ++fontPanelShowingCurrentIndex;
  } else if (direction == -1 && fontPanelShowingCurrentIndex > 0) {
    --fontPanelShowingCurrentIndex;
  } else {
    return;
  }
  CheckFontsPanel();
}

// Refreshes every page, not just the visible one, because the skin that has just gone out of use
// may sit on another page.
void MenuUIManager::CheckSkinItems() {
  for (const auto& page : spawnedSkinItems) {
    for (ItemInShop* item : page.skinItems) item->Initialize();
  }
  // Comes after the items: Initialize stores a colour for a skin that had none, and the preview
  // reads that stored colour.
  CheckSkinsButtonImage();
}

void MenuUIManager::CheckFontItems() {
  for (const auto& page : spawnedFontItems) {
    for (ItemInShop* item : page.fontItems) item->Initialize();
  }
  CheckFontsButtonText();
}

void MenuUIManager::CheckSkinsButtonImage() {
  const std::string used = Prefs::GetString(profile::kUsedSkin);
  const ItemInShop* found = nullptr;
  for (const auto& page : spawnedSkinItems) {
    for (const ItemInShop* item : page.skinItems) {
      if (item->skinItemData.skinName == used) found = item;
    }
  }
  // A profile naming no catalogue skin shows the first one.
  if (!found && !spawnedSkinItems.empty() && !spawnedSkinItems.front().skinItems.empty()) {
    found = spawnedSkinItems.front().skinItems.front();
  }
  // With no items spawned, the preview keeps what it was showing.
  if (!found) return;
  const Color color = ColorPrefs::GetColor(profile::ColorKey(found->skinItemData.skinName));
  for (ui::Image* image : {skinsPlayerBodyImage, skinsButtonThornImage}) {
    if (image) image->color = color;
  }
  for (ui::Image* image : skinsButtonTeethImages) {
    if (image) image->color = color;
  }
  if (skinsButtonImage) skinsButtonImage->sprite = found->skinItemData.skinSprite;
}

// The caption takes the font in use, or the first font of the first page when the profile names
// none in the catalogue.
void MenuUIManager::CheckFontsButtonText() {
  const std::string used = Prefs::GetString(profile::kUsedFont);
  const ItemInShop* found = nullptr;
  for (const auto& page : spawnedFontItems) {
    for (const ItemInShop* item : page.fontItems) {
      if (!found && item->fontItemData.fontName == used) found = item;
    }
  }
  if (!found && !spawnedFontItems.empty() && !spawnedFontItems.front().fontItems.empty()) {
    found = spawnedFontItems.front().fontItems.front();
  }
  if (found && fontsButtonText) fontsButtonText->font = found->fontItemData.fontValue;
}

// ---------------------------------------------------------------- an item

const std::string& ItemInShop::Name() const {
  // The name doubles as the profile key of the item's owned flag, so renaming a catalogue entry
  // makes it unowned in existing profiles.
  return itemType == ItemType::Font ? fontItemData.fontName : skinItemData.skinName;
}

// A key that was never written reads as 0, so an item starts out locked.
bool ItemInShop::IsOwned() const { return itemType != ItemType::FreeCoin && Prefs::GetInt(Name()) != 0; }

bool ItemInShop::IsInUse() const {
  if (itemType == ItemType::Skin) return Prefs::GetString(profile::kUsedSkin) == skinItemData.skinName;
  if (itemType == ItemType::Font) return Prefs::GetString(profile::kUsedFont) == fontItemData.fontName;
  return false;
}

// Redraws the item from the profile and can be repeated at will; both shops rely on this after
// each change. Its one lasting effect is that a skin without a colour gets one stored.
void ItemInShop::Initialize() {
  if (itemType == ItemType::FreeCoin) return;
  const bool owned = IsOwned();
  if (itemType == ItemType::Font) {
    if (owned) {
      Show(lockImage, false);
      Show(buyButton, false);
      Show(customBuyButton, false);
      SetInteractable(backgroundButton, true);
      SetAlpha(backgroundButton, IsInUse() ? kInUseAlpha : kNotInUseAlpha);
    } else {
      Show(lockImage, true);
      Show(buyButton, true);
      if (coinText) coinText->text = std::to_string(fontItemData.fontPrice);
      SetAlpha(backgroundButton, kNotInUseAlpha);
      // A locked item cannot be chosen: ClickItemButton makes no ownership check of its own and
      // relies on this button being off.
      SetInteractable(backgroundButton, false);
      // Also clears the error colour and the disabled state that a refused purchase may have left
      // on the button.
      TintButton(buyButton, buyDefaultColor);
      SetInteractable(buyButton, true);
    }
    if (numberText) numberText->text = std::to_string(fontItemData.fontShowingIndex + 1);
  } else {
    if (owned) {
      Show(lockImage, false);
      Show(buyButton, false);
      Show(customBuyButton, false);
      // Must come before CheckSkinColor, which paints with this index.
      currentColorIndex = GetCurrentColorIndex();
      CheckSkinColor();
      SetInteractable(backgroundButton, true);
      const bool inUse = IsInUse();
      SetAlpha(backgroundButton, inUse ? kInUseAlpha : kNotInUseAlpha);
      // Colour can be changed only on the skin in use, so at most one skin shows its colour panel.
      Show(colorPanel, inUse);
    } else {
      Show(lockImage, true);
      Show(buyButton, true);
      Show(colorPanel, false);
      // A locked skin has its colour picked and stored as well, so the one previewed is the one
      // the buyer gets.
      currentColorIndex = GetCurrentColorIndex();
      CheckSkinColor();
      if (coinText) coinText->text = std::to_string(skinItemData.skinPrice);
      SetAlpha(backgroundButton, kNotInUseAlpha);
      SetInteractable(backgroundButton, false);
      TintButton(buyButton, buyDefaultColor);
      SetInteractable(buyButton, true);
    }
    if (numberText) numberText->text = std::to_string(skinItemData.skinShowingIndex + 1);
  }
  // The first four locked items could be granted for a social visit; that
  // control stays hidden, so locked items are bought with coins.
  const int32_t showing = itemType == ItemType::Font ? fontItemData.fontShowingIndex : skinItemData.skinShowingIndex;
  if (buyButton && buyButton->gameObject().activeSelf() && showing >= 1 && showing <= 4 && customBuyButton) {
    Show(customBuyButton, false);
    // Initialize runs on every redraw; without this, listeners would pile up and one click would
    // run several times.
    customBuyButton->onClick.RemoveAllListeners();
    customBuyButton->onClick.AddListener([this, showing] { ClickBuyButton(showing); });
    if (MenuUIManager* menu = MenuUIManager::instance) {
      const std::string* icons[] = {&menu->facebookSprite, &menu->youtubeSprite, &menu->instagramSprite,
                                    &menu->twitterSprite};
      if (ui::Graphic* g = customBuyButton->TargetGraphic()) {
        if (auto* image = dynamic_cast<ui::Image*>(g)) image->sprite = *icons[showing - 1];
      }
    }
  }
}

// The purchase index selects the way of paying. Coins are checked and deducted, and that path
// returns early; the other kinds leave the balance alone and go on to open a page.
void ItemInShop::ClickBuyButton(int purchaseIndex) {
  const int32_t balance = Prefs::GetInt(profile::kCoin);
  MenuUIManager* menu = MenuUIManager::instance;
  if (itemType == ItemType::Font || itemType == ItemType::Skin) {
    const bool font = itemType == ItemType::Font;
    const int32_t price = font ? fontItemData.fontPrice : skinItemData.skinPrice;
    if (purchaseIndex == static_cast<int>(PurchaseType::Coin)) {
      // A balance equal to the price is enough. When short, nothing has been written yet, so the
      // profile stays as it was.
      if (balance < price) {
        StartRoutine(BuyErrorAnimation());
        return;
      }
      // With 100 coins and a price of 60, 40 are stored. The new item is then marked owned and put
      // in use at once, all before the menu redraws from these keys.
      Prefs::SetInt(profile::kCoin, balance - price);
      Prefs::SetInt(Name(), 1);
      Prefs::SetString(font ? profile::kUsedFont : profile::kUsedSkin, Name());
      if (menu) {
        menu->UpdateCoinText();
        font ? menu->CheckFontItems() : menu->CheckSkinItems();
      }
      return;
    }
    Prefs::SetInt(Name(), 1);
    Prefs::SetString(font ? profile::kUsedFont : profile::kUsedSkin, Name());
    if (menu) font ? menu->CheckFontItems() : menu->CheckSkinItems();
  }
  // A social purchase opens its page; it was granted above without a check.
  const GameManager* gm = GameManager::instance;
  if (!gm) return;
  switch (static_cast<PurchaseType>(purchaseIndex)) {
    case PurchaseType::Facebook:
      Application::OpenURL(gm->facebookUrl);
      break;
    case PurchaseType::Youtube:
      Application::OpenURL(gm->youtubeURL);
      break;
    case PurchaseType::Instagram:
      Application::OpenURL(gm->instagramUrl);
      break;
    case PurchaseType::Twitter:
      Application::OpenURL(gm->twitterUrl);
      break;
    default:
      break;
  }
}

void ItemInShop::ClickItemButton() {
  MenuUIManager* menu = MenuUIManager::instance;
  if (itemType == ItemType::Font) {
    Prefs::SetString(profile::kUsedFont, fontItemData.fontName);
    if (menu) menu->CheckFontItems();
  } else if (itemType == ItemType::Skin) {
    Prefs::SetString(profile::kUsedSkin, skinItemData.skinName);
    if (menu) menu->CheckSkinItems();
  }
}

// A colour equal to Clear means none was chosen yet: a random palette entry is stored at once, so
// later calls return the same one. A stored colour that is not in the palette gives index 0.
int32_t ItemInShop::GetCurrentColorIndex() {
  const std::vector<Color>& palette = Palette();
  if (palette.empty()) return 0;
  const std::string key = profile::ColorKey(skinItemData.skinName);
  if (SameColor(ColorPrefs::GetColor(key), Color::Clear())) {
    const int32_t i = Random::Range(0, static_cast<int32_t>(palette.size()));
    ColorPrefs::SetColor(key, palette[static_cast<size_t>(i)]);
  }
  const Color stored = ColorPrefs::GetColor(key);
  for (size_t i = 0; i < palette.size(); ++i) {
    if (SameColor(palette[i], stored)) return static_cast<int32_t>(i);
  }
  return 0;
}

// Paints from the palette by index and does not read the profile, so currentColorIndex must be set
// first. The index is clamped here in case the palette is shorter than expected.
void ItemInShop::CheckSkinColor() {
  const std::vector<Color>& palette = Palette();
  if (palette.empty()) return;
  const Color color = palette[static_cast<size_t>(std::clamp<int32_t>(currentColorIndex, 0,
                                                                      static_cast<int32_t>(palette.size()) - 1))];
  for (ui::Image* image : {colorPreview, playerBodyImage, thornImage}) {
    if (image) image->color = color;
  }
  for (ui::Image* image : teethImages) {
    if (image) image->color = color;
  }
}

// The index is used as it stands, so it must already be within the palette; ClickColorArrow clamps
// it just before calling.
void ItemInShop::SetSkinColorPrefs() {
  const std::vector<Color>& palette = Palette();
  if (palette.empty()) return;
  ColorPrefs::SetColor(profile::ColorKey(skinItemData.skinName), palette[static_cast<size_t>(currentColorIndex)]);
}

void ItemInShop::ClickColorArrow(int value) {
  const int32_t n = static_cast<int32_t>(Palette().size());
  if (n == 0) return;
  // Stops at the ends: with 5 colours, index 4 and a step of +1 stay at 4.
  currentColorIndex = std::clamp(currentColorIndex + value, 0, n - 1);
  // Stored before the menu redraws, because Initialize reads the index back from the profile and
  // would otherwise undo the step.
  SetSkinColorPrefs();
  CheckSkinColor();
  if (MenuUIManager::instance) MenuUIManager::instance->CheckSkinItems();
}

// Shows that the coins do not suffice, then restores the buttons. The buy button is off during the
// wait, so a second click cannot start another run.
Routine ItemInShop::BuyErrorAnimation() {
  MenuUIManager* menu = MenuUIManager::instance;
  // Stays null without a menu, which SetInteractable accepts.
  ui::Button* exit = nullptr;
  if (menu) exit = itemType == ItemType::Font ? menu->fontPanelExitButton : menu->skinsPanelExitButton;
  SetInteractable(exit, false);
  TintButton(buyButton, buyErrorColor);
  SetInteractable(buyButton, false);
  co_await WaitSeconds{kBuyErrorSeconds};
  TintButton(buyButton, buyDefaultColor);
  SetInteractable(buyButton, true);
  SetInteractable(exit, true);
}

}  // namespace orb
