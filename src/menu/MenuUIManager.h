#pragma once
// The main menu. The match core reads the catalogues and the nickname and
// calls these members; the menu screens fill them in (they do nothing until
// then).
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace orb {

// One skin of the catalogue: skinSprite names the face picture, whose own
// name equals skinName.
struct SkinItemData {
  std::string skinName;
  int32_t skinShowingIndex = 0;
  int32_t skinPrice = 0;
  std::string skinSprite;
};

// One nameplate font of the catalogue; fontValue is the font family.
struct FontItemData {
  std::string fontName;
  int32_t fontShowingIndex = 0;
  int32_t fontPrice = 0;
  std::string fontValue;
};

class MenuUIManager : public Component, public SingleInstance<MenuUIManager> {
 public:
  MenuUIManager() : SingleInstance(this) {}

  std::vector<SkinItemData> skinItemDatas;
  std::vector<FontItemData> fontItemDatas;
  // The nickname typed in the menu (its input field's current text).
  std::string nameInputText;
  bool isShowRateUsPanel = false;
  GameObject* rateUsPanel = nullptr;

  // First frame of the game scene: the menu builds itself.
  void Initialize() {}
  // The coin balance changed: the shown balance follows.
  void UpdateCoinText() {}
};

}  // namespace orb
