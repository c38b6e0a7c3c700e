#include "adglue/APKManager.h"
#include "adglue/AgreementHealth.h"
#include "adglue/StartupScene.h"
#include "menu/FreeCoins.h"
#include "menu/MenuUIManager.h"
#include "platform/core/Engine.h"
#include "platform/services/AdService.h"
#include "platform/ui/UiBuilder.h"
#include "scenes/FreeCoinsTemplate.h"

namespace orb {

using namespace ui;

void BuildGameSceneAdGlue(Engine& engine) {
  Engine::BuildScope scope(engine);
  engine.CreateObject("GameScene").AddComponent<GameScene>();

  // With the main menu the ad layer's controls sit on its main view, so they
  // show with the menu and never over a match.
  MenuUIManager* menu = MenuUIManager::instance;
  GameObject* menuCanvas = engine.Find("MenuUI", true);
  GameObject* view = menuCanvas ? menuCanvas->Find("MainView") : nullptr;
  GameObject& canvas = menuCanvas ? *menuCanvas : ui::CreateCanvas(engine, "ComplianceCanvas", 10);
  GameObject& strip = view ? *view : canvas;

  // The compliance buttons, bottom left; which are shown follows the platform.
  auto button = [&](const std::string& name, const std::string& phrase, float x) -> GameObject& {
    GameObject& holder = CreateRect(strip, name, RectDef::At({0, 0}, {x, 30}, {340, 76})).gameObject();
    Button& b = CreateLabelButton(holder, "Button", RectDef::Stretched(), "ui/button_grey", phrase, 24.0f);
    // Dark ink: white on the light grey button could hardly be read.
    if (auto* label = b.gameObject().Find("Label")->GetComponent<Text>()) {
      label->color = kInk;
      label->bold = true;
    }
    return holder;
  };
  auto& apk = strip.AddComponent<APKManager>();
  apk.privacy = &button("PrivacyPolicyButton", "Privacy Policy", 20);
  apk.service = &button("CustomerServiceButton", "Customer Service", 370);
  apk.more = &button("MoreGamesPageButton", "More Games", 720);
  apk.clean = &button("CleanDataButton", "Clean Package Data", 1070);
  apk.clean->SetActive(false);  // shown only where the platform asks for it

  const StartupSceneData& values = AdGlueGameSceneValues();
  FreeCoinPanel& freeCoins = BuildFreeCoinScreens(canvas);
  freeCoins.myGamesFile = values.myGamesFile;
  freeCoins.videoAdsPrice = values.videoAdsPrice;
  freeCoins.freeCoinPanelItemCountOnView = values.freeCoinItemsPerPage;
  if (menu) {
    for (const SkinItemData& skin : menu->skinItemDatas) freeCoins.catalogueNames.skins.push_back(skin.skinName);
    for (const FontItemData& font : menu->fontItemDatas) freeCoins.catalogueNames.fonts.push_back(font.fontName);
  }
  if (!menu || !view) return;

  menu->adCallNative = &AgreementHealth::ADCallNative;
  menu->showBoxAdvert = [] { AdService::ShowBoxAd(); };
  menu->freeCoinPanel = freeCoins.freeCoinPanel;
  menu->earnCoinPanel = freeCoins.earnCoinPanel;
  freeCoins.onCoinsChanged = [menu] { menu->UpdateCoinText(); };
  freeCoins.closeEarnCoinPanel = [menu] { menu->ClickExitButton(static_cast<int>(MenuUIManager::ExitType::EarnCoinPanel)); };
  freeCoins.closeFreeCoinPanel = [menu] { menu->ClickExitButton(static_cast<int>(MenuUIManager::ExitType::FreeCoinPanel)); };

  // The free-coins button: the menu's own when its view has one (its click
  // already opens these screens), else one of ours, bottom right.
  if (GameObject* own = view->Find("FreeCoinsButton")) {
    if (Button* b = own->GetComponent<Button>()) {
      freeCoins.freeCoinButtons = {b};
      return;
    }
  }
  Button& free = CreateButton(*view, "FreeCoinsButton", RectDef::At({1, 0}, {-40, 40}, {440, 110}), "ui/button_orange");
  static_cast<ui::Image*>(free.targetGraphic)->type = ui::Image::Type::Sliced;
  static_cast<ui::Image*>(free.targetGraphic)->sliceCorner = 96.0f;
  ui::Image& icon = CreateImage(free.gameObject(), "Icon", RectDef::At({0, 0.5f}, {22, 4}, {56, 56}), "ui/play");
  icon.preserveAspect = true;
  icon.raycastTarget = false;
  Text& caption = CreateLabel(free.gameObject(), "Label", RectDef{{0, 0}, {1, 1}, {0.5f, 0.5f}, {34, 4}, {-88, 0}}, "", 28.0f);
  caption.SetPhrase("FREE COINS");
  caption.bold = true;
  caption.raycastTarget = false;
  free.onClick.AddListener([&freeCoins] { freeCoins.ClickFreeCoinPanel(); });
  freeCoins.freeCoinButtons = {&free};
}

}  // namespace orb
