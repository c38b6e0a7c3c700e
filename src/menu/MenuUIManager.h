#pragma once
// The main menu. The match core reads the catalogues and the nickname and
// calls these members; the menu screens fill them in (they do nothing until
// then).
#include <string>
#include <vector>

#include "menu/ShopItems.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace orb {

class MenuUIManager : public Component, public SingleInstance<MenuUIManager> {
 public:
  MenuUIManager() : SingleInstance(this) {}

  std::vector<SkinItemData> skinItemDatas;
  std::vector<FontItemData> fontItemDatas;
  // The nickname typed in the menu (its input field's current text).
  std::string nameInputText;
  bool isShowRateUsPanel = false;
  GameObject* rateUsPanel = nullptr;

  // First frame of the game scene: the menu builds itself. Building the shop
  // gives every skin without a chosen colour a random palette colour, which
  // the match reads as the user's body colour.
  void Initialize();
  // The coin balance changed: the shown balance follows.
  void UpdateCoinText() {}
};

}  // namespace orb
