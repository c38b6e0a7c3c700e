#pragma once
// One item of the skins or fonts shop: its copy of the catalogue record, its
// controls (from the item template) and its state shown from the profile:
// locked with price and buy button, owned, or in use (highlighted; a skin in
// use shows its colour arrows). Skins carry a colour of the match palette.
#include <cstdint>
#include <vector>

#include "menu/ShopItems.h"
#include "platform/core/Color.h"
#include "platform/core/Object.h"

namespace orb {

namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui

class ItemInShop : public Component {
 public:
  enum class ItemType : int32_t { Skin = 0, Font = 1, FreeCoin = 2 };
  // How an item is obtained: with coins, or granted by visiting a social page.
  enum class PurchaseType : int32_t { Coin = 0, Facebook = 1, Youtube = 2, Instagram = 3, Twitter = 4, Length = 5 };

  int32_t currentColorIndex = 0;
  ItemType itemType = ItemType::Skin;
  SkinItemData skinItemData;
  FontItemData fontItemData;
  ui::Image* skinImage = nullptr;
  ui::Image* playerBodyImage = nullptr;
  ui::Image* thornImage = nullptr;
  std::vector<ui::Image*> teethImages;
  ui::Text* fontText = nullptr;
  ui::Text* coinText = nullptr;
  ui::Text* numberText = nullptr;
  ui::Image* lockImage = nullptr;
  ui::Image* colorPreview = nullptr;
  ui::Button* buyButton = nullptr;
  ui::Button* customBuyButton = nullptr;
  ui::Button* backgroundButton = nullptr;
  Color buyDefaultColor = Color::White();
  Color buyErrorColor{1.0f, 0.3f, 0.3f, 1.0f};
  GameObject* colorPanel = nullptr;

  // Shows the item's state from the profile.
  void Initialize();
  void ClickBuyButton(int purchaseIndex);
  void ClickItemButton();
  void ClickColorArrow(int value);
  // Palette index of the skin's stored colour; a skin without one gets a random one first.
  int32_t GetCurrentColorIndex();
  void CheckSkinColor();
  void SetSkinColorPrefs();
  Routine BuyErrorAnimation();

  // Owned: the item's name reads non-zero in the profile.
  bool IsOwned() const;
  bool IsInUse() const;
  const std::string& Name() const;
};

// Two colours are equal when their squared distance is below 1e-10.
bool SameColor(const Color& a, const Color& b);

}  // namespace orb
