/*
 * Fills a MenuData from the menu's JSON object, checking each value as it is read and reporting a
 * bad one through Fail with the field it came from. Prices and language names arrive as unordered
 * name/value entries and leave as vectors parallel to the name lists passed in, so callers index
 * them by catalogue or language position. Reordering those lists therefore reorders the results,
 * and the same lists must be used when the vectors are read.
 */
#include "menu/MenuData.h"

#include <algorithm>

#include "platform/core/Data.h"

namespace orb {
namespace {

// The price of each name, in the order of names.
std::vector<int32_t> ReadPrices(const DataObject& d, const char* field, const char* nameField,
                                const std::vector<std::string>& names) {
  // -1 marks a name that has no price yet. Accepted prices start at 0, so a free item still counts
  // as priced in both checks below.
  std::vector<int32_t> prices(names.size(), -1);
  for (const DataObject& entry : d.Objects(field)) {
    const std::string name = entry.String(nameField);
    const auto it = std::find(names.begin(), names.end(), name);
    // The next line indexes with this position, so the code relies on Fail not returning: for an
    // unknown name it would point one past the last price.
    if (it == names.end()) entry.Fail(nameField, "'" + name + "' is not in the catalogue of art.json");
    int32_t& price = prices[static_cast<size_t>(it - names.begin())];
    if (price >= 0) entry.Fail(nameField, "'" + name + "' has a second price");
    price = entry.Int("price", Between(0, 1000000000));
  }
  // With names A and B and a single entry giving B 50, prices is {-1, 50} here, and the load fails
  // naming A.
  for (size_t i = 0; i < names.size(); ++i) {
    if (prices[i] < 0) d.Fail(field, "'" + names[i] + "' of art.json has no price");
  }
  return prices;
}

}  // namespace

MenuData ReadMenuData(const DataObject& d, const std::vector<std::string>& skinNames,
                      const std::vector<std::string>& fontNames, const std::vector<std::string>& languages) {
  MenuData m;
  m.skinsPanelItemCountOnView = d.Int("skinsPanelItemCountOnView", Between(1, 12));
  m.fontsPanelItemCountOnView = d.Int("fontsPanelItemCountOnView", Between(1, 12));
  m.skinPrices = ReadPrices(d, "skinPrices", "skinName", skinNames);
  m.fontPrices = ReadPrices(d, "fontPrices", "fontName", fontNames);
  for (int v : d.Ints("dailyBonusPrices", Between(0, 1000000000))) m.dailyBonusPrices.push_back(v);
  // Collecting a day is the only way the daily-bonus panel closes.
  if (m.dailyBonusPrices.empty()) d.Fail("dailyBonusPrices", "must give at least one day");
  if (m.dailyBonusPrices.size() > 10) d.Fail("dailyBonusPrices", "at most 10 days fit on the panel");
  const DataObject nick = d.Object("nickname");
  m.nicknameInitialText = nick.String("initialText", true);
  m.nicknameCharacterLimit = nick.Int("characterLimit", Between(1, 64));
  m.fontSampleText = d.String("fontSampleText");
  m.activatedButtonColor = d.ColorValue("activatedButtonColor");
  m.deactivatedButtonColor = d.ColorValue("deactivatedButtonColor");
  m.buyDefaultColor = d.ColorValue("buyDefaultColor");
  m.buyErrorColor = d.ColorValue("buyErrorColor");
  m.volumeStep = d.Float("volumeStep", Between(0.01, 0.5));
  // Slots start empty, and an empty slot after the loop means no name was given, so an entry whose
  // name is an empty text is refused as well.
  m.languageNames.assign(languages.size(), std::string());
  for (const DataObject& entry : d.Objects("languageNames")) {
    const std::string language = entry.String("language");
    const auto it = std::find(languages.begin(), languages.end(), language);
    if (it == languages.end()) entry.Fail("language", "'" + language + "' is not one of the eleven languages");
    m.languageNames[static_cast<size_t>(it - languages.begin())] = entry.String("name");
  }
  for (size_t i = 0; i < languages.size(); ++i) {
    if (m.languageNames[i].empty()) d.Fail("languageNames", "'" + languages[i] + "' has no name");
  }
  d.Finish();
  return m;
}

MenuData LoadMenuData(const std::vector<std::string>& skinNames, const std::vector<std::string>& fontNames,
                      const std::vector<std::string>& languages) {
  return ReadMenuData(LoadData("menu.json"), skinNames, fontNames, languages);
}

}  // namespace orb
