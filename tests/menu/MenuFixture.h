#pragma once
// The real game scene with its menu, headless, on a fresh profile; a clock
// the test sets (the daily bonus reads the local date); the language tables
// of data/ with labels bound to them. Buttons are pressed as a player would.
#include <string>

#include "../game/GameFixture.h"
#include "hud/InGameUIManager.h"
#include "menu/DailyBonusItem.h"
#include "menu/ItemInShop.h"
#include "menu/MenuUIManager.h"
#include "menu/ProfileKeys.h"
#include "platform/services/LocalClock.h"
#include "platform/services/Localization.h"
#include "platform/services/LocalizedText.h"
#include "platform/store/ColorPrefs.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace orb::test {

class MenuFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    now_ = {2026, 12, 24, 10, 0, 0};
    LocalClock::SetNowForTests([this] { return now_; });
    Localization::Reset();
    Localization::StartWith({"en_US"});
    binding_ = ui::BindTextsToLocalization();
  }
  void TearDown() override {
    Localization::Reset();
    LocalClock::SetNowForTests({});
    GameFixture::TearDown();
  }

  // Builds the scene; its first frame initialises the menu.
  void BuildMenu() {
    Build();
    menu_ = MenuUIManager::instance;
    ASSERT_NE(menu_, nullptr);
  }
  // The fresh profile's day 1 collected and the loading display over: the main view.
  void ToMainView() {
    ASSERT_TRUE(menu_->dailyBonusPanel->activeSelf());
    ASSERT_TRUE(Press("Day1/CollectButton"));
    Seconds(1.1f);
    ASSERT_TRUE(MainViewShown());
  }

  GameObject* Object(const std::string& path) {
    const size_t slash = path.find('/');
    GameObject* first = engine_->Find(path.substr(0, slash), true);
    if (!first || slash == std::string::npos) return first;
    return first->Find(path.substr(slash + 1));
  }
  ui::Button* ButtonAt(const std::string& path) {
    GameObject* o = Object(path);
    return o ? o->GetComponent<ui::Button>() : nullptr;
  }
  // Presses a button as a click would: only when shown and interactable.
  bool Press(const std::string& path) {
    ui::Button* b = ButtonAt(path);
    return b && b->Press();
  }
  std::string LabelOf(const std::string& path) {
    GameObject* o = Object(path);
    ui::Text* t = o ? o->GetComponentInChildren<ui::Text>(true) : nullptr;
    return t ? t->text : std::string("<none>");
  }
  bool MainViewShown() const { return menu_->centerGameObjects.front()->activeInHierarchy(); }
  bool Open(const GameObject* panel) const { return panel->activeSelf(); }

  ItemInShop* Item(const std::string& name) {
    GameObject* o = engine_->Find(name, true);
    return o ? o->GetComponent<ItemInShop>() : nullptr;
  }
  DailyBonusItem* ActiveDay() const {
    for (DailyBonusItem* d : menu_->spawnedDailyBonusItems) {
      if (d->active) return d;
    }
    return nullptr;
  }
  // Quits and starts again on the same profile: a new engine, the language
  // service started afresh, the scene built and its first frame run.
  void Restart() {
    game_->Restart();
    engine_ = &game_->engine();
    Localization::Reset();
    Localization::StartWith({"en_US"});
    binding_ = ui::BindTextsToLocalization();
    BuildMenu();
  }
  // The menu comes back as after a match (the statistics panel's exit).
  void BackFromMatch() {
    gm_->currentGameState = GameManager::GameState::Menu;
    menu_->gameObject().SetActive(true);
    menu_->Initialize();
  }

  LocalDateTime now_;
  MenuUIManager* menu_ = nullptr;
  int binding_ = 0;
};

inline LocalDateTime Plus(LocalDateTime t, int64_t seconds) { return LocalDateTime::FromSeconds(t.Seconds() + seconds); }
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;

}  // namespace orb::test
