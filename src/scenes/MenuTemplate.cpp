/*
 * Builds the main menu as a tree of UI objects under one canvas and connects it to MenuUIManager.
 * BuildMenu creates the manager first, then passes it to one builder per screen part; the builders
 * store pointers and copied data in it and add listeners that call back into it. Shop items and
 * bonus days are not made with the screen: the manager gets template functions that make them on
 * demand and own copies of the data they need. Creation order is stacking order, and hiding the
 * panels comes last because it reads pointers the builders have set.
 */
#include "scenes/MenuTemplate.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

#include "menu/DailyBonusItem.h"
#include "menu/ItemInShop.h"
#include "menu/MenuUIManager.h"
#include "platform/core/Engine.h"
#include "platform/services/Localization.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/UiBuilder.h"

// Sections: look · layout helpers · item templates · main view · panels · the screen.
namespace orb {
namespace {

using ui::Button;
using ui::RectDef;
using ui::Text;
using ui::TextAnchor;

// ---------------------------------------------------------------- look

constexpr Color kInk{0.17f, 0.2f, 0.36f, 1.0f};      // text on light panels
constexpr Color kMuted{0.42f, 0.46f, 0.6f, 1.0f};    // secondary text
constexpr Color kItemBody{0.45f, 0.7f, 1.0f, 1.0f};  // shop item body; its alpha marks the item in use
constexpr Color kDayBody{1.0f, 0.84f, 0.35f, 1.0f};  // a daily-bonus day
constexpr Color kBackdrop{0.04f, 0.06f, 0.14f, 0.6f};
constexpr float kSlice = 80.0f;  // 20-unit corners on the 9-slice sprites
const glm::vec2 kHidden(0.0f, -1080.0f);

RectDef At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) { return RectDef::At(anchor, position, size); }
RectDef Centre(glm::vec2 position, glm::vec2 size) { return RectDef::At({0.5f, 0.5f}, position, size); }

void Sliced(ui::Image& image) {
  image.type = ui::Image::Type::Sliced;
  image.sliceCorner = kSlice;
}

// Decorations let clicks through to the control under them.
template <typename T>
T& Passive(T& graphic) {
  // The same reference comes back, so a Create call can be wrapped and its result still stored or
  // changed in one expression.
  graphic.raycastTarget = false;
  return graphic;
}

Text& Label(GameObject& parent, std::string name, const RectDef& rect, const std::string& phrase, float size,
            Color color = kInk) {
  Text& t = ui::CreateLabel(parent, std::move(name), rect, "", size, color);
  // An empty phrase leaves the label blank, for numbers, prices or names that are written straight
  // into its text.
  if (!phrase.empty()) t.SetPhrase(phrase);
  t.raycastTarget = false;
  return t;
}

// A 9-slice button with a translated caption.
Button& TextButton(GameObject& parent, std::string name, const RectDef& rect, const std::string& sprite,
                   const std::string& phrase, float size) {
  Button& b = ui::CreateButton(parent, std::move(name), rect, sprite);
  Sliced(*static_cast<ui::Image*>(b.targetGraphic));
  // The caption area is 24 units narrower than the button and raised by 4; a caption that is still
  // too long shrinks on one line instead of wrapping.
  RectDef inner = RectDef::Stretched();
  inner.position = {0, 4};
  inner.size = {-24, 0};
  Text& t = Label(b.gameObject(), "Label", inner, phrase, size, Color::White());
  t.bold = true;
  t.wrap = false;
  t.shrinkToFit = true;  // French "RÉCUPÉRER" touched the collect button's edges
  t.fitMargin = 4.0f;
  return b;
}

// A round icon button with a caption under it.
Button& IconButton(GameObject& parent, std::string name, const RectDef& rect, const std::string& icon,
                   const std::string& phrase = "") {
  Button& b = ui::CreateButton(parent, std::move(name), rect, "ui/button_blue");
  Sliced(*static_cast<ui::Image*>(b.targetGraphic));
  // The icon follows the shorter side, so it also fits a button that is not square: a 120 by 120
  // button gets an icon of 74.4 units.
  const float side = std::min(rect.size.x, rect.size.y);
  Passive(ui::CreateImage(b.gameObject(), "Icon", Centre({0, 3}, glm::vec2(side * 0.62f)), icon)).preserveAspect = true;
  if (!phrase.empty()) {
    // The line hangs clear of the button's rim, accents of capitals included.
    Text& caption = Label(b.gameObject(), "Caption", At({0.5f, 0.0f}, {0, -42}, {rect.size.x + 130, 40}), phrase, 24);
    // The caption may be 130 units wider than its button. With 120-unit buttons that is 250, which
    // just fits the 260 units between the centres of the settings and tutorial buttons, so moving
    // those closer would make the captions meet.
    caption.bold = true;
    caption.wrap = false;
  }
  return b;
}

// A bare icon that is a button (arrows, close).
Button& Icon(GameObject& parent, std::string name, const RectDef& rect, const std::string& icon) {
  // The icon is the button's own target graphic, so no child image is needed; the aspect is kept
  // because the rect need not be square, such as 90 by 110 for the shop arrows.
  Button& b = ui::CreateButton(parent, std::move(name), rect, icon);
  static_cast<ui::Image*>(b.targetGraphic)->preserveAspect = true;
  return b;
}

// A full-screen panel (it takes the clicks meant for what lies under it)
// with a centred card and a title. Returns the card.
struct PanelParts {
  GameObject* panel;
  GameObject* card;
};
PanelParts Panel(GameObject& canvas, std::string name, glm::vec2 cardSize, const std::string& title) {
  // The panel covers the canvas with a clear image and the card is its child, so moving or hiding
  // the panel takes everything on it along.
  GameObject& panel = ui::CreatePanel(canvas, std::move(name), RectDef::Stretched(), "", Color::Clear());
  ui::Image& card = ui::CreateImage(panel, "Card", Centre({0, 0}, cardSize), "ui/panel");
  Sliced(card);
  // The title keeps 130 units free on each side of the card: 840 units remain on the 1100-unit
  // rating card. An empty title adds no label, which the connection notice uses.
  if (!title.empty()) {
    Text& t = Label(card.gameObject(), "Title", At({0.5f, 1.0f}, {0, -75}, {cardSize.x - 260, 90}), title, 64);
    t.bold = true;
    t.wrap = false;
  }
  return {&panel, &card.gameObject()};
}

// ---------------------------------------------------------------- layout helpers

// A blob as the shop draws it: thorn and teeth behind the body, the face on
// top, all at the body's size. Returns body, thorn and teeth images.
struct BlobImages {
  ui::Image* face;
  ui::Image* body;
  ui::Image* thorn;
  std::vector<ui::Image*> teeth;
};
BlobImages BuildBlob(GameObject& parent, const SceneArt& art, glm::vec2 at, float diameter) {
  // Creation order puts thorn, teeth, body and face one above the other. The images ignore clicks,
  // so a button that holds the blob still gets them, and the callers store the returned pointers
  // in the shop item or the menu.
  BlobImages b{};
  GameObject& root = ui::CreateRect(parent, "Blob", Centre(at, glm::vec2(diameter))).gameObject();
  // Raised by 0.42 of the diameter, so the thorn shows above the body: 67.2 units for a blob of
  // 160.
  b.thorn = &Passive(ui::CreateImage(root, "Thorn", Centre({0, 0.42f * diameter}, glm::vec2(diameter)), art.thorn));
  // Teeth fanned around the heading (to the right), each turned to its angle.
  for (int i = 0; i < 5; ++i) {
    // The five teeth take -36, -18, 0, 18 and 36 degrees. They are placed on the body's rim: the
    // middle one of a 160-unit blob is at (80, 0) and 27.2 units wide.
    const float angle = -36.0f + 18.0f * static_cast<float>(i);
    const float r = glm::radians(angle);
    ui::Image& tooth = Passive(ui::CreateImage(root, "Tooth", Centre(glm::vec2(std::cos(r), std::sin(r)) * (0.5f * diameter),
                                                                       glm::vec2(0.17f * diameter)),
                                               art.tooth));
    // The rotation gets the angle in degrees, while the sine and cosine above need it in radians.
    tooth.gameObject().transform.SetLocalAngle(angle);
    b.teeth.push_back(&tooth);
  }
  b.body = &Passive(ui::CreateImage(root, "Body", Centre({0, 0}, glm::vec2(diameter)), art.body));
  b.face = &Passive(ui::CreateImage(root, "Face", Centre({0, 0}, glm::vec2(diameter)), ""));
  return b;
}

// ---------------------------------------------------------------- item templates

constexpr glm::vec2 kSkinCell{300.0f, 330.0f};
constexpr glm::vec2 kFontCell{380.0f, 300.0f};
// A day of the daily bonus: wide enough for the longest collect caption
// (French "RÉCUPÉRER") at its full size, narrower when so many days share the
// panel that it would leave the reference width (1920 units).
constexpr glm::vec2 kDayCell{216.0f, 300.0f};
constexpr float kDayGap = 22.0f;
glm::vec2 DayCell(size_t days) {
  // Seven days give a share of about 229 units, so the full 216 stand; eight give 198, and the
  // panel is then exactly 1880 units wide. The maximum with 1 avoids dividing by zero when the
  // bonus list is empty.
  const float share = (1880.0f - 120.0f) / static_cast<float>(std::max<size_t>(days, 1)) - kDayGap;
  return {std::min(kDayCell.x, share), kDayCell.y};
}

// The parts every shop item has: body button, number, lock, buy button
// with coin and price, and the hidden social button.
ItemInShop& BuildItemBase(GameObject& parent, glm::vec2 size, const MenuData& data) {
  Engine& engine = parent.engine();
  // The scope closes when this function returns, so callers that add more parts open their own.
  // The listeners capture the item by reference; it sits on the root object of the very buttons
  // that call it.
  Engine::BuildScope scope(engine);
  GameObject& root = ui::CreateRect(parent, "Item", Centre({0, 0}, size)).gameObject();
  auto& item = root.AddComponent<ItemInShop>();
  Button& body = ui::CreateButton(root, "Body", RectDef::Stretched(), "ui/panel", kItemBody);
  Sliced(*static_cast<ui::Image*>(body.targetGraphic));
  body.onClick.AddListener([&item] { item.ClickItemButton(); });
  item.backgroundButton = &body;
  item.numberText = &Label(body.gameObject(), "Number", At({0, 1}, {40, -34}, {60, 44}), "", 30, kMuted);
  item.lockImage = &Passive(ui::CreateImage(root, "Lock", At({1, 1}, {-40, -40}, {56, 56}), "ui/lock"));
  Button& buy = ui::CreateButton(root, "BuyButton", At({0.5f, 0}, {0, 52}, {size.x - 70, 78}), "ui/button_green");
  Sliced(*static_cast<ui::Image*>(buy.targetGraphic));
  buy.onClick.AddListener([&item] { item.ClickBuyButton(static_cast<int>(ItemInShop::PurchaseType::Coin)); });
  Passive(ui::CreateImage(buy.gameObject(), "Coin", At({0, 0.5f}, {28, 3}, {48, 48}), "ui/coin")).preserveAspect = true;
  // The price leaves room for the coin: on a 230-unit button it is 120 wide and shifted 40 to the
  // right, so it runs from 95 to 215.
  Text& price = Label(buy.gameObject(), "Price", RectDef{{0, 0}, {1, 1}, {0.5f, 0.5f}, {40, 3}, {-110, 0}}, "", 38,
                      Color::White());
  price.bold = true;
  price.wrap = false;
  item.coinText = &price;
  item.buyButton = &buy;
  // Shares its place with the buy button, so showing both at once would make them overlap.
  Button& social = ui::CreateButton(root, "CustomBuyButton", At({0.5f, 0}, {0, 52}, {78, 78}), "");
  social.gameObject().SetActive(false);
  item.customBuyButton = &social;
  item.buyDefaultColor = data.buyDefaultColor;
  item.buyErrorColor = data.buyErrorColor;
  return item;
}

ItemInShop& BuildSkinItem(GameObject& parent, const MenuData& data, const SceneArt& art) {
  // This scope outlasts the one inside BuildItemBase, so the blob and the colour controls are also
  // built within a scope when the template runs later.
  Engine::BuildScope scope(parent.engine());
  ItemInShop& item = BuildItemBase(parent, kSkinCell, data);
  item.itemType = ItemInShop::ItemType::Skin;
  // Parented to the body button and raised by 40, which leaves the lower part of the cell to the
  // buy button or the colour controls.
  const BlobImages blob = BuildBlob(item.backgroundButton->gameObject(), art, {0, 40}, 160.0f);
  item.skinImage = blob.face;
  item.playerBodyImage = blob.body;
  item.thornImage = blob.thorn;
  item.teethImages = blob.teeth;
  // The colour arrows and swatch, on the skin in use only.
  GameObject& colors = ui::CreateRect(item.gameObject(), "ColorPanel", At({0.5f, 0}, {0, 52}, {260, 78})).gameObject();
  // Both arrows call one handler with the direction as -1 or +1. The colour panel lies where the
  // buy button is, so just one of them can be shown at a time without overlap.
  Button& left = Icon(colors, "ColorLeftButton", Centre({-90, 0}, {70, 70}), "ui/arrow_left");
  Button& right = Icon(colors, "ColorRightButton", Centre({90, 0}, {70, 70}), "ui/arrow_right");
  left.onClick.AddListener([&item] { item.ClickColorArrow(-1); });
  right.onClick.AddListener([&item] { item.ClickColorArrow(+1); });
  item.colorPreview = &Passive(ui::CreateImage(colors, "Swatch", Centre({0, 0}, {68, 68}), "ui/swatch"));
  item.colorPanel = &colors;
  return item;
}

ItemInShop& BuildFontItem(GameObject& parent, const MenuData& data) {
  Engine::BuildScope scope(parent.engine());
  ItemInShop& item = BuildItemBase(parent, kFontCell, data);
  item.itemType = ItemInShop::ItemType::Font;
  Text& sample = Label(item.backgroundButton->gameObject(), "FontText", Centre({0, 38}, {kFontCell.x - 40, 130}), "",
                       84);
  // Written as plain text, not as a phrase, so the sample does not change with the language; the
  // menu's fonts button shows the same sample.
  sample.text = data.fontSampleText;
  sample.wrap = false;
  item.fontText = &sample;
  return item;
}

DailyBonusItem& BuildDayItem(GameObject& parent, glm::vec2 cell) {
  Engine::BuildScope scope(parent.engine());
  GameObject& root = ui::CreateRect(parent, "Day", Centre({0, 0}, cell)).gameObject();
  ui::Image& background = ui::CreateImage(root, "Background", RectDef::Stretched(), "ui/panel", kDayBody);
  Sliced(background);
  auto& day = root.AddComponent<DailyBonusItem>();
  day.background = &background;
  Text& header = Label(root, "Header", At({0.5f, 1}, {0, -22}, {cell.x - 16, 50}), "", 34);
  header.bold = true;
  header.wrap = false;
  day.dayHeaderText = &header;
  Passive(ui::CreateImage(root, "Coin", Centre({0, 28}, {80, 80}), "ui/coin")).preserveAspect = true;
  Text& coins = Label(root, "Coins", Centre({0, -48}, {cell.x - 16, 50}), "", 38);
  coins.bold = true;
  day.coinText = &coins;
  // On a full 216-unit cell the button is 192 wide and its caption area 168; in a narrower cell
  // the caption shrinks as TextButton allows.
  Button& collect = TextButton(root, "CollectButton", At({0.5f, 0}, {0, 14}, {cell.x - 24, 68}), "ui/button_green",
                               "COLLECT", 24);
  collect.onClick.AddListener([&day] { day.ClickCollectButton(); });
  day.collectButton = &collect;
  return day;
}

// ---------------------------------------------------------------- main view

void BuildMainView(MenuUIManager& menu, GameObject& canvas, const MenuData& data, const SceneArt& art) {
  GameObject& view = ui::CreateRect(canvas, "MainView", RectDef::Stretched()).gameObject();
  // The whole main view is the one entry, so the manager can show and hide it as a single object.
  menu.centerGameObjects = {&view};

  // The title card: nickname, mode and Play.
  ui::Image& card = ui::CreateImage(view, "TitleCard", Centre({0, -20}, {880, 760}), "ui/panel");
  Sliced(card);
  GameObject& c = card.gameObject();
  Text& title = Label(c, "Title", At({0.5f, 1}, {0, -45}, {800, 140}), "", 112, kInk);
  title.text = "ORBIVORE";
  title.bold = true;
  ui::InputField& name = ui::CreateInputField(c, "NameInputField", Centre({0, 130}, {640, 100}), "", 44, "ui/panel");
  Sliced(*static_cast<ui::Image*>(name.targetGraphic));
  name.targetGraphic->color = Color{0.93f, 0.95f, 0.99f, 1.0f};
  // The cast gives null when the placeholder is missing or is not a Text, and the hint is then
  // left out.
  if (auto* hint = dynamic_cast<Text*>(name.placeholder)) hint->SetPhrase("Enter your nickname");
  name.characterLimit = data.nicknameCharacterLimit;
  name.SetText(data.nicknameInitialText);
  menu.nameInputField = &name;

  Button& modeLeft = Icon(c, "ModeLeftButton", Centre({-370, -10}, {80, 90}), "ui/arrow_left");
  Button& modeRight = Icon(c, "ModeRightButton", Centre({370, -10}, {80, 90}), "ui/arrow_right");
  modeLeft.onClick.AddListener([&menu] { menu.ClickGameModeLeftArrowButton(); });
  modeRight.onClick.AddListener([&menu] { menu.ClickGameModeRightArrowButton(); });
  // Long mode names take a second line.
  Text& mode = Label(c, "GameModeText", Centre({0, -10}, {640, 110}), "", 38);
  mode.bold = true;
  menu.gameModeText = &mode;

  Button& play = TextButton(c, "PlayButton", Centre({0, -190}, {520, 170}), "ui/button_green", "PLAY", 84);
  play.onClick.AddListener([&menu] { menu.ClickPlayButton(); });

  // Top left: settings and tutorial; top right: the balance.
  IconButton(view, "SettingsButton", At({0, 1}, {100, -85}, {120, 120}), "ui/settings", "SETTINGS")
      .onClick.AddListener([&menu] { menu.ClickSettingsButton(); });
  // The menu keeps no pointer to this button or the settings button; the listener is their link to
  // it.
  IconButton(view, "TutorialButton", At({0, 1}, {360, -85}, {120, 120}), "ui/hand", "TUTORIAL")
      .onClick.AddListener([&menu] { menu.ClickTutorialButton(); });
  ui::Image& coinBar = ui::CreateImage(view, "CoinBar", At({1, 1}, {-210, -80}, {340, 100}), "ui/panel");
  Sliced(coinBar);
  Passive(ui::CreateImage(coinBar.gameObject(), "CoinIcon", At({0, 0.5f}, {55, 0}, {72, 72}), "ui/coin")).preserveAspect =
      true;
  // In the 340-unit bar the text spans 100 to 320, right of the coin; aligned to the right, a
  // longer balance grows towards the coin.
  Text& coins = Label(coinBar.gameObject(), "CoinText", RectDef{{0, 0}, {1, 1}, {0.5f, 0.5f}, {40, 0}, {-120, 0}}, "", 54);
  coins.bold = true;
  coins.alignment = TextAnchor::MiddleRight;
  coins.wrap = false;
  menu.coinText = &coins;

  // Left: the skins and fonts buttons, each previewing what is in use.
  Button& skins = ui::CreateButton(view, "SkinsButton", At({0, 0.5f}, {220, 130}, {280, 300}), "ui/panel");
  Sliced(*static_cast<ui::Image*>(skins.targetGraphic));
  // The same builder as in the shop, so the preview and the shop items share one layout, here at
  // 150 instead of 160 units.
  const BlobImages preview = BuildBlob(skins.gameObject(), art, {0, 25}, 150.0f);
  menu.skinsButtonImage = preview.face;
  menu.skinsPlayerBodyImage = preview.body;
  menu.skinsButtonThornImage = preview.thorn;
  menu.skinsButtonTeethImages = preview.teeth;
  Text& skinsCaption = Label(skins.gameObject(), "Caption", At({0.5f, 0}, {0, 40}, {270, 54}), "SKINS", 32);
  skinsCaption.bold = true;
  skinsCaption.wrap = false;
  skinsCaption.shrinkToFit = true;
  skinsCaption.fitMargin = 15.0f;
  skins.onClick.AddListener([&menu] { menu.ClickSkinsPanel(); });

  Button& fonts = ui::CreateButton(view, "FontsButton", At({0, 0.5f}, {220, -200}, {280, 250}), "ui/panel");
  Sliced(*static_cast<ui::Image*>(fonts.targetGraphic));
  Text& sample = Label(fonts.gameObject(), "FontText", Centre({0, 25}, {250, 120}), "", 78);
  sample.text = data.fontSampleText;
  sample.wrap = false;
  menu.fontsButtonText = &sample;
  Text& fontsCaption = Label(fonts.gameObject(), "Caption", At({0.5f, 0}, {0, 40}, {270, 54}), "FONTS", 32);
  fontsCaption.bold = true;
  fontsCaption.wrap = false;
  fontsCaption.shrinkToFit = true;
  fontsCaption.fitMargin = 15.0f;
  fonts.onClick.AddListener([&menu] { menu.ClickFontsPanel(); });

  // Right: leaderboard and other games.
  IconButton(view, "LeaderboardButton", At({1, 0.5f}, {-170, 70}, {140, 140}), "ui/trophy", "LEADERBOARD")
      .onClick.AddListener([&menu] { menu.ClickLeaderBoardButton(); });
  IconButton(view, "OtherGamesButton", At({1, 0.5f}, {-170, -160}, {140, 140}), "ui/play", "MORE GAMES")
      .onClick.AddListener([&menu] { menu.ClickMoreGamesButton(); });
  // Free coins: a rewarded video, through the free-coins screen.
  IconButton(view, "FreeCoinsButton", At({1, 1}, {-150, -215}, {120, 120}), "ui/video", "FREE COINS")
      .onClick.AddListener([&menu] { menu.ClickFreeCoinsButton(); });
  // Hidden until the first loading display has run.
  view.SetActive(false);
}

// ---------------------------------------------------------------- panels

Button& CloseButton(GameObject& card, std::string name) {
  // The listener is left to the caller, since each panel closes with its own ExitType value.
  return Icon(card, std::move(name), At({1, 1}, {-70, -70}, {90, 90}), "ui/close");
}

// A shop panel: the page grid, the arrows, the page number and the exit.
struct ShopParts {
  GameObject* panel;
  GameObject* content;
  Button* exit;
  Button* left;
  Button* right;
  Text* page;
};
ShopParts BuildShopPanel(GameObject& canvas, std::string name, const std::string& title, int columns, glm::vec2 cell,
                         std::string prefix) {
  // Builds the frame only and knows nothing of the menu; BuildShops adds the listeners and stores
  // the parts. The prefix keeps the button names of the two shops apart.
  const PanelParts p = Panel(canvas, std::move(name), {1560, 940}, title);
  GameObject& content = ui::CreateRect(*p.card, "Content", Centre({0, -20}, {1300, 720})).gameObject();
  auto& grid = content.AddComponent<ui::GridLayout>();
  // Four skin cells take 1200 of the 1300 units across and three font cells 1140. Two rows fit
  // into the 720 units of height, three would not (990 for skins, 900 for fonts), so the item
  // counts on view in the menu data have to stay within 8 skins and 6 fonts.
  grid.columns = columns;
  grid.cell = cell;
  ShopParts s{};
  s.panel = p.panel;
  s.content = &content;
  s.exit = &CloseButton(*p.card, prefix + "ExitButton");
  s.left = &Icon(*p.card, prefix + "LeftArrow", At({0, 0.5f}, {60, -20}, {90, 110}), "ui/arrow_left");
  s.right = &Icon(*p.card, prefix + "RightArrow", At({1, 0.5f}, {-60, -20}, {90, 110}), "ui/arrow_right");
  s.page = &Label(*p.card, "PageText", At({0.5f, 0}, {0, 38}, {300, 50}), "", 34, kMuted);
  return s;
}

void BuildShops(MenuUIManager& menu, GameObject& canvas, const MenuData& data, const SceneArt& art) {
  const ShopParts skins = BuildShopPanel(canvas, "SkinsPanel", "SKINS", 4, kSkinCell, "Skins");
  // The enum is passed as an int and tells ClickExitButton which panel to close.
  skins.exit->onClick.AddListener([&menu] { menu.ClickExitButton(static_cast<int>(MenuUIManager::ExitType::SkinsPanel)); });
  skins.left->onClick.AddListener([&menu] { menu.ClickSkinsPanelArrow(-1); });
  skins.right->onClick.AddListener([&menu] { menu.ClickSkinsPanelArrow(+1); });
  menu.skinsPanel = skins.panel;
  menu.skinsPanelContent = skins.content;
  menu.skinsPanelExitButton = skins.exit;
  menu.skinsPageText = skins.page;
  menu.skinsPanelItemCountOnView = data.skinsPanelItemCountOnView;

  const ShopParts fonts = BuildShopPanel(canvas, "FontsPanel", "FONTS", 3, kFontCell, "Fonts");
  fonts.exit->onClick.AddListener([&menu] { menu.ClickExitButton(static_cast<int>(MenuUIManager::ExitType::FontsPanel)); });
  fonts.left->onClick.AddListener([&menu] { menu.ClickFontsPanelArrow(-1); });
  fonts.right->onClick.AddListener([&menu] { menu.ClickFontsPanelArrow(+1); });
  menu.fontsPanel = fonts.panel;
  menu.fontsPanelContent = fonts.content;
  menu.fontPanelExitButton = fonts.exit;
  menu.fontsPageText = fonts.page;
  menu.fontsPanelItemCountOnView = data.fontsPanelItemCountOnView;

  // The catalogues: art data for names and pictures, menu data for prices.
  for (size_t i = 0; i < art.skins.size(); ++i) {
    // The position in the art list is passed on as the item's number and also picks its price.
    // at() throws std::out_of_range when there are fewer prices than skins, instead of reading
    // past the end; extra prices are not used.
    menu.skinItemDatas.push_back({art.skins[i].skinName, static_cast<int32_t>(i), data.skinPrices.at(i), art.skins[i].sprite});
  }
  for (size_t i = 0; i < art.fonts.size(); ++i) {
    menu.fontItemDatas.push_back({art.fonts[i].fontName, static_cast<int32_t>(i), data.fontPrices.at(i), art.fonts[i].family});
  }
  // The templates can be called after this function has returned, when the references to data and
  // art may no longer hold. Both lambdas therefore share one copy of the pair, which is freed when
  // the last holder is destroyed.
  auto shared = std::make_shared<std::pair<MenuData, SceneArt>>(data, art);
  menu.skinItemTemplate = [shared](GameObject& parent) -> ItemInShop& {
    return BuildSkinItem(parent, shared->first, shared->second);
  };
  menu.fontItemTemplate = [shared](GameObject& parent) -> ItemInShop& { return BuildFontItem(parent, shared->first); };
  menu.facebookSprite = "ui/star";
  menu.youtubeSprite = "ui/video";
  menu.instagramSprite = "ui/star";
  menu.twitterSprite = "ui/star";
}

// A row of the settings: caption on the left, controls to its right.
Text& RowCaption(GameObject& card, std::string name, float y, const std::string& phrase) {
  // The caption spans x from -520 to -100, so the controls of a row must start to the right of
  // that; the leftmost of them begins at -35.
  Text& t = Label(card, std::move(name), Centre({-310, y}, {420, 70}), phrase, 38);
  t.bold = true;
  t.alignment = TextAnchor::MiddleLeft;
  t.wrap = false;
  return t;
}

void BuildSettings(MenuUIManager& menu, GameObject& canvas, const MenuData& data) {
  const PanelParts p = Panel(canvas, "SettingsPanel", {1220, 880}, "SETTINGS");
  GameObject& card = *p.card;
  CloseButton(card, "SettingsExitButton").onClick.AddListener([&menu] {
    menu.ClickExitButton(static_cast<int>(MenuUIManager::ExitType::SettingsPanel));
  });

  RowCaption(card, "LanguageCaption", 150, "LANGUAGE");
  Icon(card, "LanguageLeftButton", Centre({40, 165}, {80, 80}), "ui/arrow_left").onClick.AddListener([&menu] {
    menu.ClickLanguageArrowButton(-1);
  });
  Icon(card, "LanguageRightButton", Centre({400, 165}, {80, 80}), "ui/arrow_right").onClick.AddListener([&menu] {
    menu.ClickLanguageArrowButton(+1);
  });
  ui::Image& flag = Passive(ui::CreateImage(card, "FlagImage", Centre({220, 187}, {120, 80}), "flags/English"));
  flag.preserveAspect = true;
  menu.flagImage = &flag;
  Text& language = Label(card, "LanguageName", Centre({220, 117}, {260, 50}), "", 34);
  language.wrap = false;
  menu.languageNameText = &language;
  // Each flag path comes from a language name, "English" giving "flags/English", in the order
  // LanguageNames returns them.
  for (const std::string& l : Localization::LanguageNames()) menu.localizationIcons.push_back("flags/" + l);
  menu.languageNames = data.languageNames;

  RowCaption(card, "ButtonsCaption", 0, "BUTTONS");
  // Makes one of the two choices for the button side. Both start in the deactivated colour, and
  // the manager receives both colours below. The value is captured by copy because the parameter
  // is gone once this lambda returns.
  auto layout = [&](std::string name, float x, const std::string& icon, const std::string& phrase, int value) {
    Button& b = ui::CreateButton(card, std::move(name), Centre({x, 0}, {250, 100}), "ui/panel", data.deactivatedButtonColor);
    Sliced(*static_cast<ui::Image*>(b.targetGraphic));
    Passive(ui::CreateImage(b.gameObject(), "Icon", At({0, 0.5f}, {18, 0}, {60, 60}), icon)).preserveAspect = true;
    // On the 250-unit button the label spans 86 to 240, clear of the icon on the left.
    Text& t = Label(b.gameObject(), "Label", RectDef{{0, 0}, {1, 1}, {0.5f, 0.5f}, {38, 0}, {-96, 0}}, phrase, 30,
                    Color::White());
    t.bold = true;
    t.wrap = false;
    t.shrinkToFit = true;  // "IZQUIERDA" would reach under the icon
    b.onClick.AddListener([&menu, value] { menu.ClickButtonPositionsButton(value); });
    return &b;
  };
  // The buttons reach from -35 to 215 and from 230 to 480, so 15 units separate them.
  menu.buttonPositionLeftButton = layout("ButtonsLeftButton", 90, "ui/layout_left", "LEFT", -1);
  menu.buttonPositionRightButton = layout("ButtonsRightButton", 355, "ui/layout_right", "RIGHT", 1);
  menu.activatedButtonColor = data.activatedButtonColor;
  menu.deactivatedButtonColor = data.deactivatedButtonColor;

  // Music and effects: volume down, level, up, and the mute switch.
  auto soundRow = [&](const std::string& prefix, float y, const std::string& phrase, auto down, auto up, auto mute,
                      ui::Text*& level, ui::Image*& muteImage) {
    // level and muteImage are references to the manager's own pointer fields, so assigning them
    // here fills the manager directly. The handlers are generic parameters because each lambda has
    // its own type.
    RowCaption(card, prefix + "Caption", y, phrase);
    Icon(card, prefix + "DownButton", Centre({40, y}, {80, 80}), "ui/arrow_left").onClick.AddListener(down);
    Icon(card, prefix + "UpButton", Centre({270, y}, {80, 80}), "ui/arrow_right").onClick.AddListener(up);
    Text& t = Label(card, prefix + "VolumeText", Centre({155, y}, {150, 60}), "", 38);
    t.wrap = false;
    level = &t;
    Button& m = IconButton(card, prefix + "MuteButton", Centre({400, y}, {96, 96}), "ui/sound_on");
    m.onClick.AddListener(mute);
    // Relies on IconButton naming its picture "Icon"; with another name there, this lookup would
    // not find it.
    muteImage = m.gameObject().Find("Icon")->GetComponent<ui::Image>();
  };
  soundRow("Music", -140, "MUSIC", [&menu] { menu.ClickMusicVolumeButton(-1); }, [&menu] { menu.ClickMusicVolumeButton(+1); },
           [&menu] { menu.ClickMusicMuteButton(); }, menu.musicVolumeText, menu.musicMuteImage);
  soundRow("Effects", -280, "SOUND EFFECTS", [&menu] { menu.ClickEffectsVolumeButton(-1); },
           [&menu] { menu.ClickEffectsVolumeButton(+1); }, [&menu] { menu.ClickEffectsMuteButton(); },
           menu.effectsVolumeText, menu.effectsMuteImage);
  menu.volumeStep = data.volumeStep;
  menu.settingsPanel = p.panel;
}

void BuildTutorial(MenuUIManager& menu, GameObject& canvas) {
  const PanelParts p = Panel(canvas, "TutorialPanel", {1700, 960}, "How to play");
  GameObject& card = *p.card;
  // One listener serves both the close icon and the OK button.
  auto close = [&menu] { menu.ClickExitButton(static_cast<int>(MenuUIManager::ExitType::TutorialPanel)); };
  CloseButton(card, "TutorialExitButton").onClick.AddListener(close);
  struct Row {
    const char* icon;
    const char* phrase;
  };
  static const Row kRows[] = {
      {"ui/hand", "Drag to move, eat smaller blobs and flee bigger ones."},
      {"ui/boost", "BOOST (Z): a quick dash that costs a little of your mass."},
      {"ui/bomb", "BOMB (X): eating a rival earns a bomb; its blast slows the ghosts that hunt you."},
      {"arena/ghost_bonus", "GHOST: grab a ghost bonus to become a ghost for a while: you cannot eat, but you drain your foes."},
      {"ui/check", "SHIELD: every new life starts behind a short shield."},
      {"blob/crown", "CROWN: the heaviest blob wears the crown."},
      {"ui/clock", "When the arena grows rich it closes: after a three-second countdown every blob still alive dies."},
      {"ui/trophy", "FREE FOR ALL: everyone for themselves. TEAMS: blue against red. TAG: a caught blob comes back in the "
                    "catcher's colour; one colour must hold every blob."},
  };
  // The bound equals the number of entries in kRows and must change with it.
  for (int i = 0; i < 8; ++i) {
    const int column = i / 4, row = i % 4;
    // Two columns of four: the sixth tip, i = 5, has column 1 and row 1 and lies at (400, 108).
    // Lines of 150 units on a step of 160 leave 10 between them.
    const glm::vec2 at(-400.0f + 800.0f * static_cast<float>(column), 268.0f - 160.0f * static_cast<float>(row));
    GameObject& line = ui::CreateRect(card, std::string("Tip") + std::to_string(i + 1), Centre(at, {780, 150})).gameObject();
    Passive(ui::CreateImage(line, "Icon", At({0, 0.5f}, {20, 0}, {90, 90}), kRows[i].icon)).preserveAspect = true;
    Text& t = Label(line, "Text", RectDef{{0, 0}, {1, 1}, {0.5f, 0.5f}, {70, 0}, {-150, 0}}, kRows[i].phrase, 25);
    t.alignment = TextAnchor::MiddleLeft;
  }
  TextButton(card, "TutorialOkButton", At({0.5f, 0}, {0, 36}, {360, 96}), "ui/button_green", "OK", 48)
      .onClick.AddListener(close);
  menu.tutorialPanel = p.panel;
}

void BuildRateUs(MenuUIManager& menu, GameObject& canvas) {
  // Wide enough for the Turkish title "BİZİ DEĞERLENDİR" to keep clear of the close button.
  const PanelParts p = Panel(canvas, "RateUsPanel", {1100, 640}, "RATE US");
  GameObject& card = *p.card;
  CloseButton(card, "RateUsExitButton").onClick.AddListener([&menu] {
    menu.ClickExitButton(static_cast<int>(MenuUIManager::ExitType::RateUsPanel));
  });
  // One line in every language: Japanese has no space to wrap at, and broken
  // anywhere it left its last two characters alone under the title.
  Label(card, "Question", Centre({0, 110}, {960, 110}), "Do you enjoy the game? Rate us!", 40).shrinkToFit = true;
  // Low ratings close the panel; four and five stars go to the store page.
  for (int i = 0; i < 5; ++i) {
    // The flag is captured by copy, as it ends with each pass of the loop. The stars stand 120
    // units apart from -240 to 240 and are 105 wide, which leaves 15 between neighbours.
    const bool goStore = i >= 3;
    Icon(card, "RateStar" + std::to_string(i + 1), Centre({-240.0f + 120.0f * static_cast<float>(i), -20}, {105, 105}),
         "ui/star")
        .onClick.AddListener([&menu, goStore] { menu.ClickRateStarButton(goStore); });
  }
  // Wide enough for the Turkish "DEĞERLENDİR" at nearly its full size.
  TextButton(card, "RateButton", At({0.5f, 0}, {0, 95}, {440, 110}), "ui/button_green", "RATE", 54)
      .onClick.AddListener([&menu] { menu.ClickRateUsButton(); });
  menu.rateUsPanel = p.panel;
}

void BuildNotice(MenuUIManager& menu, GameObject& canvas) {
  // The empty title makes Panel leave out the title label; the message below is the card's text.
  const PanelParts p = Panel(canvas, "InternetConnectionNotification", {900, 460}, "");
  Label(*p.card, "Message", Centre({0, 60}, {800, 120}), "No internet connection", 46).bold = true;
  TextButton(*p.card, "InternetOkButton", At({0.5f, 0}, {0, 90}, {320, 110}), "ui/button_green", "OK", 54)
      .onClick.AddListener([&menu] {
        menu.ClickExitButton(static_cast<int>(MenuUIManager::ExitType::InternetConnectionNotification));
      });
  menu.internetConnectionNotification = p.panel;
}

void BuildDailyBonus(MenuUIManager& menu, GameObject& canvas, const MenuData& data) {
  const size_t days = data.dailyBonusPrices.size();
  const glm::vec2 cell = DayCell(days);
  // Seven days need 7 * (216 + 22) + 120 = 1786 units; three would need 834 and get the minimum of
  // 900, which leaves 640 for the title.
  const float width = std::max(900.0f, static_cast<float>(days) * (cell.x + kDayGap) + 120.0f);
  const PanelParts p = Panel(canvas, "DailyBonusPanel", {width, 560}, "DAILY BONUS");
  GameObject& content = ui::CreateRect(*p.card, "Content", Centre({0, -40}, {width - 80, cell.y})).gameObject();
  auto& grid = content.AddComponent<ui::GridLayout>();
  grid.columns = static_cast<int>(days);
  grid.cell = cell;
  grid.spacing = {kDayGap, 0.0f};
  menu.dailyBonusContent = &content;
  menu.dailyBonusPrices = data.dailyBonusPrices;
  // The cell is captured by value because the template can run after this function has ended. It
  // has the same size as the grid's cell, so a day fills its place.
  menu.dailyBonusItemTemplate = [cell](GameObject& parent) -> DailyBonusItem& { return BuildDayItem(parent, cell); };
  menu.dailyBonusPanel = p.panel;
}

void BuildDisplays(MenuUIManager& menu, GameObject& canvas) {
  // This text and the connecting one stand at the same place under the spinner, so showing them
  // together would make them overlap.
  Text& loading = Label(canvas, "LoadingText", Centre({0, -130}, {700, 80}), "loading", 56);
  loading.bold = true;
  Text& connecting = Label(canvas, "ConnectionText", Centre({0, -130}, {700, 80}), "connecting", 56);
  connecting.bold = true;
  ui::Image& spinner = Passive(ui::CreateImage(canvas, "LoadingImage", Centre({0, 0}, {140, 140}), "ui/loading"));
  spinner.preserveAspect = true;
  menu.loadingText = &loading.gameObject();
  menu.connectionText = &connecting.gameObject();
  menu.loadingImage = &spinner.gameObject();
  for (GameObject* o : {menu.loadingText, menu.connectionText, menu.loadingImage}) o->SetActive(false);
}

}  // namespace

// ---------------------------------------------------------------- the screen

MenuUIManager& BuildMenu(Engine& engine, const GameSceneData& scene) {
  Engine::BuildScope scope(engine);
  const MenuData& data = scene.menu;
  const SceneArt& art = scene.art;
  GameObject& canvas = ui::CreateCanvas(engine, "MenuUI", 10);
  // The builders below write into this component and capture it by reference in their listeners,
  // so it is created first and must live as long as the buttons on the canvas.
  auto& menu = canvas.AddComponent<MenuUIManager>();

  BuildMainView(menu, canvas, data, art);
  // Made between the main view and the panels, so it dims the one and stays behind the others.
  GameObject& backdrop = ui::CreatePanel(canvas, "BlackPanel", RectDef::Stretched(), "", kBackdrop);
  menu.blackPanel = &backdrop;
  BuildDailyBonus(menu, canvas, data);
  BuildShops(menu, canvas, data, art);
  BuildSettings(menu, canvas, data);
  BuildTutorial(menu, canvas);
  BuildRateUs(menu, canvas);
  BuildNotice(menu, canvas);
  BuildDisplays(menu, canvas);
  GameObject& blocker = ui::CreatePanel(canvas, "IgnoreRaycastPanel", RectDef::Stretched(), "", Color::Clear());
  // Created last, so while active it takes presses ahead of the rest of this canvas, including an
  // open panel and the loading displays.
  menu.ignoreRaycastPanel = &blocker;

  // Panels wait below the screen; the daily bonus opens in place.
  for (GameObject* panel : {menu.skinsPanel, menu.fontsPanel, menu.settingsPanel, menu.tutorialPanel, menu.rateUsPanel,
                            menu.internetConnectionNotification}) {
    // Moving and hiding have to wait until the builders have filled these pointers; earlier they
    // would not yet point to a panel. The panel is moved down by 1080 units as a whole, and its
    // card goes with it.
    panel->transform.SetLocalPosition(glm::vec3(kHidden, 0.0f));
    panel->SetActive(false);
  }
  for (GameObject* o : {menu.dailyBonusPanel, menu.blackPanel, menu.ignoreRaycastPanel}) o->SetActive(false);
  return menu;
}

}  // namespace orb
