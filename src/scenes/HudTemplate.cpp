/*
 * Turns the HUD and control data into a tree of UI objects under one canvas and hands
 * InGameUIManager pointers to the parts it has to drive. Data flows one way, from the data structs
 * into positions, sprites, colours and copied settings; presses flow back through listeners that
 * call the manager. The order of creation is also the stacking order: the touch area comes first,
 * then the controls, the backdrop, the two sliding panels and last the input blocker. Helpers in
 * the unnamed namespace give labels, boxes and click sounds one common shape.
 */
#include "scenes/HudTemplate.h"

#include <string>

#include "controls/VirtualJoystick.h"
#include "hud/InGameUIManager.h"
#include "hud/JoystickArea.h"
#include "platform/core/Engine.h"
#include "platform/ui/UiBuilder.h"
#include "sound/Sound.h"

namespace orb {
namespace {

using namespace ui;

// Takes just anchor, position and size from the data; an element that needs its own pivot sets it
// on the result, as the buttons panel does.
RectDef At(const HudPlace& p) { return RectDef::At(p.anchor, p.position, p.size); }

// A label that lets presses through to what lies under it.
Text& HudLabel(GameObject& parent, std::string name, const RectDef& rect, float fontSize, Color color = Color::White()) {
  Text& text = CreateLabel(parent, std::move(name), rect, "", fontSize, color);
  text.raycastTarget = false;
  text.bold = true;
  return text;
}

Button& TextButton(GameObject& parent, std::string name, const RectDef& rect, const std::string& sprite,
                   const std::string& phrase, float fontSize) {
  Button& button = CreateButton(parent, std::move(name), rect, sprite);
  // The unchecked cast relies on CreateButton making an Image its target graphic.
  auto* image = static_cast<ui::Image*>(button.targetGraphic);
  image->type = ui::Image::Type::Sliced;
  image->sliceCorner = 96.0f;
  // The stretched rect follows the button's size, and a negative size shrinks it: on a 340-unit
  // button the caption gets 308 units, lifted by 4.
  RectDef inner = RectDef::Stretched();
  inner.position = {0, 4};
  inner.size = {-32, 0};
  Text& label = HudLabel(button.gameObject(), "Label", inner, fontSize);
  label.SetPhrase(phrase);
  label.shrinkToFit = true;
  label.fitMargin = 10.0f;
  return button;
}

// The panel itself is transparent, so this centred box is what the player sees of it; contents are
// parented to the box and slide along with the panel.
ui::Image& Box(GameObject& panel, glm::vec2 size, const std::string& sprite) {
  ui::Image& box = CreateImage(panel, "Box", RectDef::At({0.5f, 0.5f}, {0, 0}, size), sprite);
  box.type = ui::Image::Type::Sliced;
  box.sliceCorner = 120.0f;
  return box;
}

// A screen-covering panel resting at its hidden place above the screen.
GameObject& SlidingPanel(GameObject& canvas, std::string name) {
  GameObject& panel = CreatePanel(canvas, std::move(name), RectDef::Stretched(), "", Color::Clear());
  panel.transform.SetLocalPosition(glm::vec3(InGameUIManager::kPanelHiddenPlace, 0.0f));
  return panel;
}

// The action is moved into the listener, so the button owns it. The effect plays before the
// action, so it also sounds when the action hides the panel. Boost, bomb and the video button add
// their listeners directly and get no click effect from here.
void Click(Button& button, std::function<void()> action) {
  button.onClick.AddListener([action = std::move(action)] {
    sound::PlayGameEffect(sound::Sfx::Click);
    action();
  });
}

}  // namespace

HudScreen BuildHud(Engine& engine, const GameSceneData& data) {
  Engine::BuildScope scope(engine);
  const HudData& d = data.hud;
  const ControlsData& controls = data.controls;
  GameObject& canvas = CreateCanvas(engine, "InGameUI");
  // The listeners below capture this manager by reference, so it must live as long as the buttons;
  // both belong to the same canvas.
  auto& hud = canvas.AddComponent<InGameUIManager>();
  const HudData::Sprites& sp = d.sprites;

  // The joystick's touch area covers the screen under every other control.
  GameObject& area = CreatePanel(canvas, "MoveArea", RectDef::Stretched(), "", Color::Clear());
  area.AddComponent<JoystickArea>();
  hud.moveArea = &area;
  {
    // Anchored to the bottom left corner at a distance equal to its own size, so a 200 by 200 base
    // is placed at (200, 200) and a larger one moves further in.
    ui::Image& base = CreateImage(canvas, "MoveJoystick",
                                  {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .position = controls.baseSize,
                                   .size = controls.baseSize},
                                  sp.joystickBase);
    ui::Image& knob = CreateImage(base.gameObject(), "Knob", {.size = controls.knobSize}, sp.joystickKnob);
    auto& joystick = base.gameObject().AddComponent<VirtualJoystick>();
    joystick.bgImg = &base;
    joystick.jsImg = &knob;
    // Assigning through the JoystickLooks base copies the look values from the controls data in
    // one step and leaves members outside that base untouched.
    static_cast<JoystickLooks&>(joystick) = controls;
    hud.moveJoystick = &joystick;
  }

  // The user's mass, top centre.
  ui::Image& scoreBacking = CreateImage(canvas, "ScoreBacking", At(d.scoreText), "", d.scoreBacking);
  scoreBacking.type = ui::Image::Type::Sliced;
  scoreBacking.raycastTarget = false;
  hud.scoreText = &HudLabel(scoreBacking.gameObject(), "ScoreText", RectDef::Stretched(), d.scoreFontSize);

  // The scoreboard, one background per row with its text.
  RectTransform& board = CreateRect(canvas, "ScoreBoard", RectDef::Stretched());
  for (int i = 0; i < d.scoreBarCount; ++i) {
    HudPlace place = d.firstRow;
    // Rows run downwards from the first: with a first y of -40 and a step of 50, the third row
    // lies at -140.
    place.position.y -= d.rowStep * static_cast<float>(i);
    ui::Image& background =
        CreateImage(board.gameObject(), "ScoreBar" + std::to_string(i + 1), At(place), "", d.scoreBoardDefaultColor);
    background.raycastTarget = false;
    RectDef inner = RectDef::Stretched();
    inner.size = {-28, 0};
    Text& text = HudLabel(background.gameObject(), "Text", inner, d.rowFontSize);
    text.alignment = TextAnchor::MiddleLeft;
    text.wrap = false;
    // Both lists grow together, so one index gives a row's background and its text.
    hud.scoreBarBackgrounds.push_back(&background);
    hud.scoreBarTexts.push_back(&text);
  }
  hud.scoreBarCount = d.scoreBarCount;
  hud.closingMass = d.closingMass;
  hud.scoreBoardTextFormat = d.scoreBoardTextFormat;
  hud.scoreBoardDefaultColor = d.scoreBoardDefaultColor;
  hud.scoreBoardRedColor = d.scoreBoardRedColor;
  hud.scoreBoardBlueColor = d.scoreBoardBlueColor;
  hud.scoreBoardGreenColor = d.scoreBoardGreenColor;
  hud.scoreBoardPurpleColor = d.scoreBoardPurpleColor;

  // The banner.
  ui::Image& banner = CreateImage(canvas, "CustomNotification", At(d.notification), sp.banner, d.scoreBoardDefaultColor);
  banner.type = ui::Image::Type::Sliced;
  banner.raycastTarget = false;
  RectDef bannerText = RectDef::Stretched();
  bannerText.size = {-60, 0};
  hud.customNotificationText = &HudLabel(banner.gameObject(), "Text", bannerText, d.notificationFontSize);
  hud.customNotification = &banner;
  banner.gameObject().SetActive(false);

  // Boost and bomb, on the side the settings choose.
  // Centred on its place, so the 305-unit inset of either side keeps it on screen.
  RectDef buttonsRect = At(d.buttonsPanel);
  buttonsRect.pivot = {0.5f, 0.5f};
  // Both buttons are children of this rect, so moving it alone switches the side for the pair.
  RectTransform& buttons = CreateRect(canvas, "ButtonsPanel", buttonsRect);
  hud.buttonsPanel = &buttons;
  // Makes a round button with an icon that ignores presses, writes the icon to the manager's field
  // through iconOut and returns the button's address for the caller to store.
  auto actionButton = [&](const char* name, const HudPlace& place, const std::string& icon, ui::Image*& iconOut) {
    Button& button = CreateButton(buttons.gameObject(), name, At(place), sp.roundButton);
    ui::Image& image = CreateImage(button.gameObject(), "Icon", RectDef::At({0.5f, 0.5f}, {0, 0}, d.iconSize), icon);
    image.preserveAspect = true;
    image.raycastTarget = false;
    iconOut = &image;
    return &button;
  };
  hud.boostButton = actionButton("BoostButton", d.boostButton, sp.boost, hud.boostImage);
  hud.bombButton = actionButton("BombButton", d.bombButton, sp.bomb, hud.bombImage);
  hud.boostButton->onClick.AddListener([&hud] { hud.ClickBoostButton(); });
  hud.bombButton->onClick.AddListener([&hud] { hud.ClickBombButton(); });
  ui::Image& countBadge = CreateImage(hud.bombButton->gameObject(), "BombCountBadge", At(d.bombCount), sp.roundButton,
                                      Color{0.86f, 0.24f, 0.26f, 1.0f});
  // A press on the badge has to reach the bomb button it sits on.
  countBadge.raycastTarget = false;
  hud.bombCountText = &HudLabel(countBadge.gameObject(), "BombCountText", RectDef::Stretched(), d.bombCountFontSize);

  Button& pause = CreateButton(canvas, "PauseButton", At(d.pauseButton), sp.pause);
  static_cast<ui::Image*>(pause.targetGraphic)->preserveAspect = true;
  Click(pause, [&hud] { hud.ClickPauseButton(); });
  hud.pauseButton = &pause;

  // The closing countdown.
  GameObject& closing = CreateRect(canvas, "ClosingArenaPanel", At(d.closingArena)).gameObject();
  // The caption along the top, the digit filling the rest below it.
  const float captionHeight = 1.6f * d.closingCaptionFontSize;
  // Caption and digit share the panel's height without overlap: a caption font of 50 takes 80
  // units, so a 300-unit panel leaves 220 for the digit. The panel must be higher than 1.6 caption
  // font sizes, or the digit's height turns negative.
  HudLabel(closing, "Caption", RectDef::At({0.5f, 1}, {0, 0}, {d.closingArena.size.x, captionHeight}),
           d.closingCaptionFontSize, d.closingColor)
      .SetPhrase("The arena is closing!");
  hud.closingArenaRemainingTimeText =
      &HudLabel(closing, "RemainingTime",
                RectDef::At({0.5f, 0}, {0, 0}, {d.closingArena.size.x, d.closingArena.size.y - captionHeight}),
                d.closingDigitFontSize, d.closingColor);
  hud.closingArenaPanel = &closing;
  closing.SetActive(false);

  // The backdrop behind an open panel.
  GameObject& black = CreatePanel(canvas, "BlackPanel", RectDef::Stretched(), "", d.blackPanelColor);
  // Made after the playing controls and before the panels, so it covers the former and stays
  // behind the latter.
  hud.blackPanel = &black;
  black.SetActive(false);

  // The exit question of the pause button.
  GameObject& exit = SlidingPanel(canvas, "ExitPanel");
  {
    ui::Image& box = Box(exit, d.exitBox, sp.panel);
    CreateLabel(box.gameObject(), "Question", RectDef::At({0.5f, 1}, {0, -60}, {d.exitBox.x - 120, 220}), "",
                d.panelTitleFontSize, d.panelTextColor)
        .SetPhrase("Do you want to leave the match?");
    // Centres at -200 and 200 with a width of 340 leave 60 units between the two buttons.
    const glm::vec2 size(340, 130);
    Button& yes = TextButton(box.gameObject(), "YesButton", RectDef::At({0.5f, 0}, {-200, 60}, size), sp.yesButton,
                             "YES", d.panelButtonFontSize);
    Button& no = TextButton(box.gameObject(), "NoButton", RectDef::At({0.5f, 0}, {200, 60}, size), sp.noButton, "NO",
                            d.panelButtonFontSize);
    Click(yes, [&hud] { hud.ClickExitPanelAnswer(true); });
    Click(no, [&hud] { hud.ClickExitPanelAnswer(false); });
  }
  hud.exitPanel = &exit;
  exit.SetActive(false);

  // The statistics of the life that ended.
  GameObject& stats = SlidingPanel(canvas, "PlayerStatisticPanel");
  {
    ui::Image& box = Box(stats, d.statisticsBox, sp.panel);
    GameObject& b = box.gameObject();
    Text& title = CreateLabel(b, "Title", RectDef::At({0.5f, 1}, {0, -50}, {d.statisticsBox.x - 100, 110}), "",
                              d.panelTitleFontSize, d.panelTextColor);
    title.bold = true;
    title.SetPhrase("GAME OVER");
    // Lines are 80 units high on a step of 88: index 0 is placed at -180 and index 3 at -444,
    // measured from the box's top edge.
    auto line = [&](const char* name, int index) {
      Text& t = CreateLabel(b, name, RectDef::At({0.5f, 1}, {0, -180.0f - 88.0f * static_cast<float>(index)},
                                                 {d.statisticsBox.x - 140, 80}),
                            "", d.panelFontSize, d.panelTextColor);
      t.wrap = false;
      return &t;
    };
    hud.playerStatisticPanelScoreText = line("ScoreText", 0);
    hud.playerStatisticPanelTotalKillsText = line("TotalKillsText", 1);
    hud.playerStatisticPanelTimeAliveText = line("TimeAliveText", 2);
    hud.playerStatisticPanelEarnedCoinText = line("EarnedCoinText", 3);
    Button& leave = TextButton(b, "ExitButton", RectDef::At({0.5f, 0}, {0, 60}, {420, 130}), sp.exitButton, "CONTINUE",
                               d.panelButtonFontSize);
    Click(leave, [&hud] { hud.ClickPlayerStatisticPanelExitButton(); });
    hud.playerStatisticPanelExitButton = &leave;
    Button& video = CreateButton(b, "VideoAdsButton", RectDef::At({1, 0}, {-60, 60}, {120, 120}), sp.videoAds);
    video.onClick.AddListener([&hud] { hud.ClickPlayerStatisticPanelVideoAdsButton(); });
    hud.playerStatisticPanelVideoAdsButton = &video.gameObject();
    video.gameObject().SetActive(false);
  }
  hud.playerStatisticPanel = &stats;
  stats.SetActive(false);

  // Blocks every press while a panel slides.
  GameObject& blocker = CreatePanel(canvas, "IgnoreRaycastPanel", RectDef::Stretched(), "", Color::Clear());
  // Made last, so it lies over an open panel too; its clear colour keeps it invisible, yet it
  // takes presses while active.
  hud.ignoreRaycastPanel = &blocker;
  blocker.SetActive(false);

  canvas.SetActive(false);
  return {canvas, *hud.moveJoystick};
}

}  // namespace orb
