/*
 * Plays the menu by pressing its buttons at a fixed rhythm of game time. Update lets a step
 * through only while the game is in its menu state and the menu is active; Act then looks at which
 * panel is open and answers it, or starts a visit or a match from the main view. Shop handles the
 * skins and the fonts page with the same steps. Two fields carry the plan from step to step:
 * visited_ allows one roll for a visit per match, and shopSteps_ bounds the stay in a shop.
 */
#include "app/MenuPilot.h"

#include <vector>

#include "match/GameManager.h"
#include "menu/DailyBonusItem.h"
#include "menu/ItemInShop.h"
#include "menu/MenuUIManager.h"
#include "menu/ProfileKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Stats.h"
#include "platform/core/Time.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Selectable.h"

namespace orb {
namespace {

bool Shown(const GameObject* o) { return o && o->activeInHierarchy(); }

}  // namespace

void MenuPilot::Update() {
  const GameManager* gm = GameManager::instance;
  MenuUIManager* menu = MenuUIManager::instance;
  if (!gm || !menu || gm->currentGameState != GameManager::GameState::Menu) return;
  if (!menu->gameObject().activeInHierarchy()) return;
  // Its own rhythm from its first frame, not the clock: a run that began in
  // another scene presses the same buttons at the same moments of this one.
  sinceThink_ += Time::deltaTime();
  // Drops the time beyond the threshold instead of carrying it over: with frames of 0.25 s the sum
  // reaches 0.5 at the second frame, so the pilot acts every second frame.
  if (sinceThink_ < kThinkSeconds) return;
  sinceThink_ = 0.0f;
  Act(*menu);
}

// Counts a press only when the button accepted it; the callers use the result to try something
// else or to keep their own counters right.
bool MenuPilot::Press(ui::Button* button) {
  if (!button || !button->Press()) return false;
  RunStats::Add("pilotMenuPresses");
  return true;
}

bool MenuPilot::Press(const char* name, GameObject* root) {
  GameObject* o = root ? root->Find(name) : gameObject().engine().Find(name);
  return o && Press(o->GetComponent<ui::Button>());
}

void MenuPilot::Act(MenuUIManager& menu) {
  // A slide or a display runs: wait for it.
  if (Shown(menu.ignoreRaycastPanel) || Shown(menu.loadingText) || Shown(menu.connectionText)) return;
  // Checked before OpenPanel, and left with a return even when no day could be collected, so
  // nothing behind this panel is pressed.
  if (Shown(menu.dailyBonusPanel)) {
    for (DailyBonusItem* day : menu.spawnedDailyBonusItems) {
      if (day->active && Press(day->collectButton)) RunStats::Add("pilotDailyBonus");
    }
    return;
  }
  GameObject* open = menu.OpenPanel();
  if (open == menu.tutorialPanel) {
    Press("TutorialOkButton");
    return;
  }
  if (open == menu.rateUsPanel) {
    Press(("RateStar" + std::to_string(Random::Range(1, 6))).c_str());
    return;
  }
  if (open == menu.skinsPanel || open == menu.fontsPanel) {
    Shop(menu, open == menu.skinsPanel);
    return;
  }
  if (open == menu.settingsPanel) {
    // The optional side change and the exit happen in the same step.
    if (Random::Value() < 0.5f) Press(Random::Value() < 0.5f ? "ButtonsLeftButton" : "ButtonsRightButton");
    Press("SettingsExitButton");
    return;
  }
  if (open == menu.internetConnectionNotification) {
    Press("InternetOkButton");
    return;
  }
  // A panel not handled above is left alone; the pilot waits until it closes.
  if (open) return;
  if (menu.centerGameObjects.empty() || !Shown(menu.centerGameObjects.front())) return;
  // The main view: now and then a visit, else Play.
  if (!visited_) {
    visited_ = true;
    const float roll = Random::Value();
    shopSteps_ = 0;
    if (roll < 0.3f && Press("SkinsButton")) return;
    if (roll < 0.5f && Press("FontsButton")) return;
    if (roll < 0.55f && Press("SettingsButton")) return;
  }
  // The flag is cleared only when Play took the press; otherwise the next step tries Play again
  // without a new roll.
  if (Press("PlayButton")) {
    visited_ = false;
    RunStats::Add("pilotPlays");
  }
}

void MenuPilot::Shop(MenuUIManager& menu, bool skins) {
  ++shopSteps_;
  const char* exit = skins ? "SkinsExitButton" : "FontsExitButton";
  // Four steps may act; the fifth leaves, so a visit ends even if the rolls never choose the exit.
  if (shopSteps_ > 4) {
    Press(exit);
    return;
  }
  // The items of the page on view.
  std::vector<ItemInShop*> items;
  if (skins) {
    // A negative index becomes a huge size_t and fails the bound check, which leaves the list of
    // items empty.
    const auto page = static_cast<size_t>(menu.skinPanelShowingCurrentIndex);
    if (page < menu.spawnedSkinItems.size()) items = menu.spawnedSkinItems[page].skinItems;
  } else {
    const auto page = static_cast<size_t>(menu.fontPanelShowingCurrentIndex);
    if (page < menu.spawnedFontItems.size()) items = menu.spawnedFontItems[page].fontItems;
  }
  const int32_t balance = Prefs::GetInt(profile::kCoin);
  for (ItemInShop* item : items) {
    const int32_t price = skins ? item->skinItemData.skinPrice : item->fontItemData.fontPrice;
    // Buying comes before the roll: the first item that is affordable and not yet owned takes the
    // whole step.
    if (!item->IsOwned() && price <= balance && Press(item->buyButton)) {
      RunStats::Add("pilotPurchases");
      return;
    }
  }
  const float roll = Random::Value();
  // Ranges for skins: below 0.35 choose an item, to 0.55 step a colour, to 0.8 turn the page, else
  // leave. Fonts have no colours, so there 0.35 to 0.8 turns the page. With no owned item left to
  // choose, the first case ends at the exit below.
  if (roll < 0.35f) {
    // Choose an owned item of the page.
    std::vector<ItemInShop*> owned;
    for (ItemInShop* item : items) {
      if (item->IsOwned() && !item->IsInUse()) owned.push_back(item);
    }
    if (!owned.empty() && Press(owned[static_cast<size_t>(Random::Range(0, static_cast<int32_t>(owned.size())))]->backgroundButton)) return;
  } else if (roll < 0.55f && skins) {
    Press(Random::Value() < 0.5f ? "ColorLeftButton" : "ColorRightButton",
          [&]() -> GameObject* {
            for (ItemInShop* item : items) {
              if (item->IsInUse()) return &item->gameObject();
            }
            return nullptr;
          }());
    return;
  } else if (roll < 0.8f) {
    const char* arrow = skins ? (Random::Value() < 0.5f ? "SkinsLeftArrow" : "SkinsRightArrow")
                              : (Random::Value() < 0.5f ? "FontsLeftArrow" : "FontsRightArrow");
    Press(arrow);
    return;
  }
  Press(exit);
}

}  // namespace orb
