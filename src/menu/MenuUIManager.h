#pragma once
// The main menu. The match core reads the catalogues and the nickname and
// calls these members; the menu screens fill them in (they do nothing until
// then).
#include <string>
#include <vector>

#include "match/GameManager.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/Singleton.h"
#include "platform/store/ColorPrefs.h"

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

  // First frame of the game scene: the menu builds itself. Building the shop
  // gives every skin without a chosen colour a random palette colour, which
  // the match reads as the user's body colour.
  void Initialize() {
    const GameManager* gm = GameManager::instance;
    if (!gm || gm->inGameObjectColors.empty()) return;
    for (const SkinItemData& skin : skinItemDatas) {
      const std::string key = skin.skinName + "Color";
      if (ColorPrefs::GetColor(key) != Color::Clear()) continue;
      const int32_t i = Random::Range(0, static_cast<int32_t>(gm->inGameObjectColors.size()));
      ColorPrefs::SetColor(key, gm->inGameObjectColors[static_cast<size_t>(i)]);
    }
  }
  // The coin balance changed: the shown balance follows.
  void UpdateCoinText() {}
};

}  // namespace orb
