#pragma once
// Scene data of the main menu, read from data/menu.json: page sizes, prices
// of the art catalogue's skins and fonts, the daily rewards, the nickname
// field, the colours of the controls, and each language's own name.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Color.h"

namespace orb {

class DataObject;

struct MenuData {
  int32_t skinsPanelItemCountOnView = 8;
  int32_t fontsPanelItemCountOnView = 6;
  // Prices by catalogue name, in the art catalogue's order.
  std::vector<int32_t> skinPrices;
  std::vector<int32_t> fontPrices;
  std::vector<int32_t> dailyBonusPrices;
  std::string nicknameInitialText;
  int32_t nicknameCharacterLimit = 16;
  std::string fontSampleText = "Abc";
  Color activatedButtonColor;
  Color deactivatedButtonColor;
  Color buyDefaultColor;
  Color buyErrorColor;
  float volumeStep = 0.1f;
  // In the order of the menu's languages (English first).
  std::vector<std::string> languageNames;
};

// skinNames and fontNames are the art catalogue's, in its order: every one
// needs exactly one price, and no price may name anything else.
MenuData ReadMenuData(const DataObject& d, const std::vector<std::string>& skinNames,
                      const std::vector<std::string>& fontNames, const std::vector<std::string>& languages);
MenuData LoadMenuData(const std::vector<std::string>& skinNames, const std::vector<std::string>& fontNames,
                      const std::vector<std::string>& languages);

}  // namespace orb
