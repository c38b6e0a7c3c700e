// The daily bonus: a row of days, one collectable once a day. Coming back
// 24 to 48 hours after the last collection offers the next day; later, or
// with the clock set back by a day or more, the streak starts again at day 1;
// after the last day its reward repeats.
#include <algorithm>

#include "menu/DailyBonusItem.h"
#include "menu/MenuUIManager.h"
#include "menu/ProfileKeys.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/services/LocalClock.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace orb {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr float kActiveAlpha = 1.0f;
constexpr float kInactiveAlpha = 0.3f;

}  // namespace

void MenuUIManager::InitDailyBonusPanel() {
  if (!dailyBonusItemTemplate || !dailyBonusContent) return;
  for (size_t i = 0; i < dailyBonusPrices.size(); ++i) {
    DailyBonusItem& item = dailyBonusItemTemplate(*dailyBonusContent);
    item.gameObject().name = "Day" + std::to_string(i + 1);
    item.index = static_cast<int32_t>(i + 1);
    item.price = dailyBonusPrices[i];
    spawnedDailyBonusItems.push_back(&item);
  }
}

void MenuUIManager::CheckDailyBonus() {
  if (Prefs::GetInt(profile::kCurrentDayValue) == 0) Prefs::SetInt(profile::kCurrentDayValue, 1);
  if (Prefs::GetString(profile::kLastPlayedTime).empty()) {
    Prefs::SetString(profile::kLastPlayedTime, LocalClock::ToText(LocalClock::MinValue()));
  }
  const int32_t d = Prefs::GetInt(profile::kCurrentDayValue);
  const LocalDateTime now = LocalClock::Now();
  const std::string stored = Prefs::GetString(profile::kLastPlayedTime);
  const std::optional<LocalDateTime> last = LocalClock::Parse(stored);
  const int32_t n = static_cast<int32_t>(spawnedDailyBonusItems.size());
  int64_t days = 0;
  if (last) {
    // Whole days, truncated toward zero (C++ division does).
    days = (now.Seconds() - last->Seconds()) / kSecondsPerDay;
  } else {
    // A damaged value says nothing about the last collection. Paying now
    // could pay twice in a day, so the streak goes on from now instead.
    Log::Warn("daily bonus: \"{}\" is not a date; counting from now", stored);
    Prefs::SetString(profile::kLastPlayedTime, LocalClock::ToText(now));
    days = 0;
  }
  if (days == 0) {
    if (dailyBonusPanel) dailyBonusPanel->SetActive(false);
  } else if (days == 1) {
    if (dailyBonusPanel) dailyBonusPanel->SetActive(true);
    for (DailyBonusItem* item : spawnedDailyBonusItems) {
      item->active = item->index == std::min(d, n);
      item->Initialize();
    }
  } else {
    Prefs::SetInt(profile::kCurrentDayValue, 1);
    if (dailyBonusPanel) dailyBonusPanel->SetActive(true);
    for (DailyBonusItem* item : spawnedDailyBonusItems) {
      item->active = item->index == 1;
      item->Initialize();
    }
  }
  if (dailyBonusPanel && dailyBonusPanel->activeSelf()) {
    // Shown where it belongs, whatever a slide left behind.
    dailyBonusPanel->transform.SetLocalPosition(glm::vec3(0.0f));
    ChangeCenterGameObjectStatus(false);
    return;
  }
  if (isFirstInit) {
    StartRoutine(LoadingAnimation());
  } else {
    ChangeCenterGameObjectStatus(true);
  }
}

void MenuUIManager::ExitDailyBonusPanel() {
  if (dailyBonusPanel) dailyBonusPanel->SetActive(false);
  if (isFirstInit) {
    StartRoutine(LoadingAnimation());
  } else {
    ChangeCenterGameObjectStatus(true);
  }
}

void MenuUIManager::RefreshDayCaptions() {
  for (DailyBonusItem* item : spawnedDailyBonusItems) {
    if (item->dayHeaderText) item->dayHeaderText->text = FormatPhrase(dailyBonusDayTextFormat, std::to_string(item->index));
  }
}

void DailyBonusItem::Initialize() {
  // The caption in the player's language ("Day 3", "第 3 天").
  const MenuUIManager* menu = MenuUIManager::instance;
  const std::string format = menu && !menu->dailyBonusDayTextFormat.empty() ? menu->dailyBonusDayTextFormat : "Day {0}";
  if (dayHeaderText) dayHeaderText->text = FormatPhrase(format, std::to_string(index));
  if (coinText) coinText->text = std::to_string(price);
  if (collectButton) collectButton->gameObject().SetActive(active);
  if (background) background->color.a = active ? kActiveAlpha : kInactiveAlpha;
}

void DailyBonusItem::ClickCollectButton() {
  // Only the day on offer pays, and only once: the panel closes at once.
  if (!active) return;
  active = false;
  Prefs::SetString(profile::kLastPlayedTime, LocalClock::ToText(LocalClock::Now()));
  Prefs::SetInt(profile::kCurrentDayValue, index + 1);
  Prefs::SetInt(profile::kCoin, SaturatingAdd(Prefs::GetInt(profile::kCoin), price));
  if (MenuUIManager* menu = MenuUIManager::instance) {
    menu->UpdateCoinText();
    menu->ExitDailyBonusPanel();
  }
}

}  // namespace orb
