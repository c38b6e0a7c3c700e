// The my-games list: any text is read to a list of entries or refused with a
// log line; what is kept has a name of its own that is no other key of the
// profile, a price that is not negative and a plain icon name, writes back to
// the same list through the JSON helper, and builds a free-coin panel whose
// pages and claims work and touch only the balance, which never falls, and
// the entries' own flags.
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "FuzzTarget.h"
#include "menu/FreeCoins.h"
#include "menu/ProfileKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Application.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/UiBuilder.h"

namespace {

using namespace orb;

bool Same(const MyGamesData& a, const MyGamesData& b) {
  return a.Name == b.Name && a.IndexNo == b.IndexNo && a.Price == b.Price && a.IconUrl == b.IconUrl &&
         a.FileName == b.FileName && a.AndroidMarketUrl == b.AndroidMarketUrl && a.AppleId == b.AppleId &&
         a.Visible == b.Visible && a.AppleCoin == b.AppleCoin;
}

bool SameList(const std::vector<MyGamesData>& a, const std::vector<MyGamesData>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!Same(a[i], b[i])) return false;
  }
  return true;
}

FreeCoinItem& BuildItem(GameObject& parent) {
  GameObject& object = ui::CreateRect(parent, "Item").gameObject();
  ui::Button& body = ui::CreateButton(object, "Body", ui::RectDef::Stretched());
  auto& item = object.AddComponent<FreeCoinItem>();
  item.itemImage = &ui::CreateImage(object, "Icon", {});
  item.itemNameText = &ui::CreateLabel(object, "Name", {});
  item.coinText = &ui::CreateLabel(object, "Coins", {});
  item.priceButton = &ui::CreateButton(object, "Claim", {});
  item.backgroundButton = &body;
  return item;
}

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    Log::SetLevel(LogLevel::Error);
    auto f = std::filesystem::temp_directory_path() / ("orbivore-fuzz-mygames-" + std::to_string(getpid()));
    std::filesystem::create_directories(f);
    Application::SetPersistentDataPath(f);
    Application::SetUrlHandler([](const std::string&) { return true; });
    return std::filesystem::weakly_canonical(f);
  }();
  return folder;
}

// Builds a panel of the list, turns its pages both ways and claims every entry.
void BuildAndClaim(const std::vector<MyGamesData>& list) {
  SettingsStore store(":memory:");
  Prefs::Use(&store);
  {
    Engine engine;
    FreeCoinPanel* panel = nullptr;
    {
      Engine::BuildScope scope(engine);
      GameObject& canvas = ui::CreateCanvas(engine, "MenuCanvas");
      GameObject& root = ui::CreatePanel(canvas, "FreeCoinPanel");
      panel = &root.AddComponent<FreeCoinPanel>();
      panel->freeCoinPanel = &root;
      panel->freeCoinPanelContent = &ui::CreateRect(root, "Content").gameObject();
      panel->earnCoinPanel = &ui::CreatePanel(canvas, "EarnCoinPanel");
      panel->earnCoinText = &ui::CreateLabel(*panel->earnCoinPanel, "Text", {});
      panel->freeCoinItemTemplate = BuildItem;
      panel->freeCoinPanelItemCountOnView = 2;
    }
    Prefs::SetInt(profile::kCoin, 100);
    panel->spawnedMyGamesData = list;
    panel->InitFreeCoinPanel();
    // The builder pages the video item alone.
    if (!panel->isFreeCoinPanelInit || panel->spawnedFreeCoinItem.size() != 1) std::abort();
    for (int d : {1, -1, -1, 1}) panel->ClickFreeCoinPanelArrow(d);
    for (GameObject* child : panel->freeCoinPanelContent->Children()) {
      if (auto* item = child->GetComponent<FreeCoinItem>()) {
        item->ClickPriceButton();
        item->ClickPriceButton();  // a second claim pays nothing
        item->ClickBackgroundButton();
      }
    }
    engine.RunFrame(1.0f / 60.0f);
  }
  if (Prefs::GetInt(profile::kCoin) < 100) std::abort();
  for (const ProfileValue& v : store.Values()) {
    const bool entry = std::any_of(list.begin(), list.end(), [&v](const MyGamesData& d) { return d.Name == v.key; });
    if (v.key != profile::kCoin && !entry) std::abort();
  }
  Prefs::Use(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& folder = Folder();
  const std::vector<MyGamesData> list = ParseMyGames(std::string(fuzz::Text(data, size)), "fuzz");
  std::set<std::string> names;
  for (const MyGamesData& d : list) {
    if (d.Name.empty() || (!d.FileName.empty() && !IsPlainIconName(d.FileName))) std::abort();
    if (d.Price < 0 || !names.insert(d.Name).second) std::abort();
    if (std::find(profile::kFixedKeys.begin(), profile::kFixedKeys.end(), d.Name) != profile::kFixedKeys.end()) {
      std::abort();
    }
    if (const auto icon = MyGameIconPath(d.FileName); icon && icon->parent_path() != folder) std::abort();
  }
  // What was kept writes back to the same list, plain and indented.
  for (bool pretty : {false, true}) {
    if (!SameList(ParseMyGames(JsonHelper::ToJson(list, pretty), "fuzz round trip"), list)) std::abort();
  }
  if (list.size() <= 16) BuildAndClaim(list);
  return 0;
}
