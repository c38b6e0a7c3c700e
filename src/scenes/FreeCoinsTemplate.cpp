/*
 * Builds the two free-coin screens under the given canvas: a card with room for a row of offers,
 * and a message about coins earned. The layout is made first, then pointers to its parts go into a
 * FreeCoinPanel component, which also gets the offer builder as a function. The buttons call that
 * component's methods, and both screens are hidden once everything is linked.
 */
#include "scenes/FreeCoinsTemplate.h"

#include "menu/FreeCoins.h"
#include "platform/ui/UiBuilder.h"

namespace orb {
namespace {

using namespace ui;

// One offer: a card with the icon, the title, the coins and the claim button;
// the card itself is the body button.
FreeCoinItem& BuildItem(GameObject& parent) {
  Button& body = CreateButton(parent, "Item", RectDef::At({0.5f, 0.5f}, {0, 0}, {340, 440}), "ui/panel_dark");
  // The cast does no check at run time: it holds only as long as CreateButton gives the button an
  // Image as its target graphic. The same goes for the claim button below.
  auto* bodyImage = static_cast<ui::Image*>(body.targetGraphic);
  bodyImage->type = ui::Image::Type::Sliced;
  bodyImage->sliceCorner = 80.0f;
  GameObject& item = body.gameObject();
  ui::Image& icon = CreateImage(item, "Icon", RectDef::At({0.5f, 1}, {0, -40}, {180, 180}), "ui/play");
  icon.preserveAspect = true;
  Text& name = CreateLabel(item, "Name", RectDef::At({0.5f, 0.5f}, {0, -20}, {310, 70}), "", 36.0f);
  Text& coins = CreateLabel(item, "Coins", RectDef::At({0.5f, 0}, {-20, 130}, {200, 60}), "", 40.0f,
                            Color{1.0f, 0.85f, 0.3f, 1.0f});
  ui::Image& coin = CreateImage(item, "CoinIcon", RectDef::At({0.5f, 0}, {100, 130}, {50, 50}), "ui/coin");
  coin.preserveAspect = true;
  Button& claim = CreateButton(item, "ClaimButton", RectDef::At({0.5f, 0}, {0, 30}, {240, 90}), "ui/button_green");
  static_cast<ui::Image*>(claim.targetGraphic)->type = ui::Image::Type::Sliced;
  static_cast<ui::Image*>(claim.targetGraphic)->sliceCorner = 80.0f;
  ui::Image& play = CreateImage(claim.gameObject(), "Icon", RectDef::At({0.5f, 0.5f}, {0, 2}, {60, 60}), "ui/play");
  play.preserveAspect = true;
  // The component sits on the card's own object and keeps plain pointers to its children, so those
  // parts must live as long as it uses them.
  auto& component = item.AddComponent<FreeCoinItem>();
  component.itemImage = &icon;
  component.itemNameText = &name;
  component.coinText = &coins;
  component.priceButton = &claim;
  component.backgroundButton = &body;
  return component;
}

}  // namespace

FreeCoinPanel& BuildFreeCoinScreens(GameObject& canvas) {
  // Black at 0.6 opacity, stretched over the canvas, dims what lies behind. The card, arrows and
  // exit are all below this object, so switching it off hides them together.
  GameObject& panelObject = CreatePanel(canvas, "FreeCoinPanel", RectDef::Stretched(), "", Color{0, 0, 0, 0.6f});
  ui::Image& card = CreateCard(panelObject, "Card", RectDef::At({0.5f, 0.5f}, {0, 0}, {1500, 820}));
  Text& title = CreateLabel(card.gameObject(), "Title", RectDef::At({0.5f, 1}, {0, -70}, {1300, 100}), "", 64.0f, kInk);
  title.bold = true;
  title.SetPhrase("FREE COINS");
  // At 1200 by 460 the row takes an offer's height of 440, and three offers of 340 need 1020 of
  // the width, which leaves 180 for gaps.
  GameObject& content = CreateRect(card.gameObject(), "Content", RectDef::At({0.5f, 0.5f}, {0, -10}, {1200, 460})).gameObject();
  Button& left = CreateButton(card.gameObject(), "FreeCoinLeftArrow", RectDef::At({0, 0.5f}, {70, -10}, {90, 90}),
                              "ui/arrow_left");
  Button& right = CreateButton(card.gameObject(), "FreeCoinRightArrow", RectDef::At({1, 0.5f}, {-70, -10}, {90, 90}),
                               "ui/arrow_right");
  Button& exit = CreateButton(card.gameObject(), "FreeCoinExitButton", RectDef::At({1, 1}, {-50, -50}, {100, 100}),
                              "ui/close");

  GameObject& earn = CreatePanel(canvas, "EarnCoinPanel", RectDef::Stretched(), "", Color{0, 0, 0, 0.6f});
  ui::Image& earnCard = CreateCard(earn, "Card", RectDef::At({0.5f, 0.5f}, {0, 0}, {900, 480}));
  ui::Image& earnCoin = CreateImage(earnCard.gameObject(), "CoinIcon", RectDef::At({0.5f, 1}, {0, -60}, {120, 120}), "ui/coin");
  earnCoin.preserveAspect = true;
  Text& earnText = CreateLabel(earnCard.gameObject(), "Text", RectDef::At({0.5f, 0.5f}, {0, 0}, {800, 100}), "", 60.0f, kInk);
  Button& ok = CreateLabelButton(earnCard.gameObject(), "EarnCoinOkButton", RectDef::At({0.5f, 0}, {0, 60}, {320, 110}),
                                 "ui/button_green", "OK", 50.0f);

  // On an object of its own that stays active, so its first frame comes.
  auto& panel = CreateRect(canvas, "FreeCoins").gameObject().AddComponent<FreeCoinPanel>();
  panel.freeCoinPanel = &panelObject;
  panel.freeCoinPanelContent = &content;
  // Stores the function, not a finished card: each call builds a new offer under the parent it is
  // given.
  panel.freeCoinItemTemplate = BuildItem;
  panel.earnCoinPanel = &earn;
  panel.earnCoinText = &earnText;
  // Capturing the reference binds to the component itself, not to the local name, so the handlers
  // stay valid after this function returns, for as long as the component lives. The argument is
  // the page direction: -1 for the left arrow, 1 for the right.
  left.onClick.AddListener([&panel] { panel.ClickFreeCoinPanelArrow(-1); });
  right.onClick.AddListener([&panel] { panel.ClickFreeCoinPanelArrow(1); });
  exit.onClick.AddListener([&panel] { panel.ClickFreeCoinPanelExit(); });
  ok.onClick.AddListener([&panel] { panel.ClickEarnCoinPanelExit(); });
  panelObject.SetActive(false);
  earn.SetActive(false);
  return panel;
}

}  // namespace orb
