/*
 * Reads the start-up values from startup.json and builds the start-up scene from them in code.
 * RegisterStartupScene keeps one copy of the values for the game scene and gives another to the
 * scene's builder. BuildStartupScene adds the persistent ad layer if it is not there yet, then the
 * camera, the health notice and the agreement panel, and finally wires these to an AgreementHealth
 * component. Button clicks reach AdStandIn and AgreementHealth through captured references, so
 * those components must live as long as their buttons can be clicked.
 */
#include "adglue/StartupScene.h"

#include "adglue/AdStandIn.h"
#include "adglue/AgreementHealth.h"
#include "adglue/AutoAdSettings.h"
#include "adglue/EyeManager.h"
#include "platform/core/Data.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiBuilder.h"

namespace orb {
namespace {

using namespace ui;

// Dark text that starts at the upper left, for longer passages on the light cards. It is created
// empty: the caller sets a phrase or hands it to a component.
Text& Body(GameObject& parent, const std::string& name, const RectDef& rect, float fontSize) {
  Text& text = CreateLabel(parent, name, rect, "", fontSize, kInk);
  text.alignment = TextAnchor::UpperLeft;
  return text;
}

// The persistent ad layer, built once per run.
void BuildAdLayer(Engine& engine, const StartupSceneData& data) {
  AdService::SetVideoSeconds(data.videoSeconds);
  GameObject& canvas = CreateCanvas(engine, "AdCanvas", 100);
  // The canvas has to outlast the scene, because BuildStartupScene looks for it by name to decide
  // whether the ad layer exists.
  engine.MarkPersistent(canvas);
  auto& standIn = canvas.AddComponent<AdStandIn>();
  standIn.moreGamesUrl = data.moreGamesUrl;

  // The rewarded video: a dark screen, a bar, the countdown and a close button.
  GameObject& video = CreatePanel(canvas, "VideoAdPanel", RectDef::Stretched(), "", Color{0.02f, 0.02f, 0.05f, 0.92f});
  CreateLabel(video, "Title", RectDef::At({0.5f, 0.5f}, {0, 260}, {1400, 140}), "", 96.0f).SetPhrase("Video Ad");
  ui::Image& spinner = CreateImage(video, "Picture", RectDef::At({0.5f, 0.5f}, {0, 40}, {220, 220}), "ui/play");
  spinner.preserveAspect = true;
  CreateImage(video, "BarBack", RectDef::At({0.5f, 0.5f}, {0, -150}, {900, 36}), "", Color{1, 1, 1, 0.2f});
  // The bar starts with width 0 and its pivot on the left edge, so it grows to the right only.
  // BarBack is 900 wide around the centre and so begins at -450; at half width the bar covers -450
  // to 0.
  RectDef barRect = RectDef::At({0.5f, 0.5f}, {-450, -150}, {0, 36});
  barRect.pivot = {0.0f, 0.5f};
  ui::Image& bar = CreateImage(video, "Bar", barRect, "", Color{1.0f, 0.78f, 0.2f, 1.0f});
  Text& countdown = CreateLabel(video, "Countdown", RectDef::At({0.5f, 0.5f}, {0, -240}, {1400, 90}), "", 56.0f);
  Button& closeVideo = CreateButton(video, "CloseVideoButton", RectDef::At({1, 1}, {-90, -90}, {110, 110}), "ui/close");
  closeVideo.onClick.AddListener([&standIn] { standIn.ClickCloseVideo(); });
  video.SetActive(false);
  standIn.videoPanel = &video;
  standIn.videoCountdown = &countdown;
  standIn.videoBar = bar.rectTransform();
  // Must equal the width of BarBack, or a full bar would end short of its background or run past
  // it.
  standIn.videoBarWidth = 900.0f;

  // Our own pages: the privacy policy and customer service.
  auto page = [&](const std::string& name, const std::string& title) -> GameObject& {
    // The shade is what gets shown and hidden, and the card with its title and close button goes
    // with it. It is returned so that the caller can add the page's own text.
    GameObject& shade = CreatePanel(canvas, name, RectDef::Stretched(), "", Color{0, 0, 0, 0.6f});
    ui::Image& card = CreateCard(shade, "Card", RectDef::At({0.5f, 0.5f}, {0, 0}, {1500, 1040}));
    CreateLabel(card.gameObject(), "Title", RectDef::At({0.5f, 1}, {0, -90}, {1300, 100}), "", 64.0f, kInk)
        .SetPhrase(title);
    Button& close = CreateLabelButton(card.gameObject(), "CloseButton", RectDef::At({0.5f, 0}, {0, 90}, {360, 110}),
                                      "ui/button_red", "EXIT");
    close.onClick.AddListener([&standIn] { standIn.ClickClosePage(); });
    shade.SetActive(false);
    return shade;
  };
  GameObject& privacy = page("PrivacyPolicyPage", "Privacy Policy");
  standIn.privacyPage = &privacy;
  // "Card" is the name that page() gives its card, so a rename there has to be repeated here. The
  // text stays empty in this function and is handed to standIn, unlike the customer service text,
  // whose phrase is set below.
  standIn.privacyText =
      &Body(*privacy.Find("Card"), "Text", RectDef::At({0.5f, 0.5f}, {0, 20}, {1340, 600}), 27.0f);
  GameObject& service = page("CustomerServicePage", "Customer Service");
  Body(*service.Find("Card"), "Text", RectDef::At({0.5f, 0.5f}, {0, 20}, {1300, 560}), 40.0f)
      .SetPhrase(
          "Orbivore has no accounts and no server, so there is nothing to recover or restore. If something does not "
          "work, leave a review on the game's store page and tell us what happened; we read every one.");
  standIn.servicePage = &service;

  // Asked before the package data is cleaned.
  GameObject& clean = CreatePanel(canvas, "CleanConfirmPanel", RectDef::Stretched(), "", Color{0, 0, 0, 0.6f});
  ui::Image& cleanCard = CreateCard(clean, "Card", RectDef::At({0.5f, 0.5f}, {0, 0}, {1200, 600}));
  CreateLabel(cleanCard.gameObject(), "Text", RectDef::At({0.5f, 0.5f}, {0, 80}, {1050, 300}), "", 44.0f, kInk)
      .SetPhrase("Delete every coin, skin, font, score and setting and start the game again?");
  Button& yes = CreateLabelButton(cleanCard.gameObject(), "CleanYesButton", RectDef::At({0.5f, 0}, {-220, 100}, {380, 120}),
                                  "ui/button_red", "Delete");
  Button& no = CreateLabelButton(cleanCard.gameObject(), "CleanNoButton", RectDef::At({0.5f, 0}, {220, 100}, {380, 120}),
                                 "ui/button_green", "Cancel");
  // Both buttons share one handler and differ only in the answer they pass: true for delete, false
  // for cancel.
  yes.onClick.AddListener([&standIn] { standIn.ClickCleanAnswer(true); });
  no.onClick.AddListener([&standIn] { standIn.ClickCleanAnswer(false); });
  clean.SetActive(false);
  standIn.cleanConfirm = &clean;

  // The ad eye's panel, top centre; its close button hides it.
  ui::Image& eyeCard = CreateCard(canvas, "EyePanel", RectDef::At({0.5f, 1}, {0, -16}, {700, 120}));
  ui::Image& eyeIcon = CreateImage(eyeCard.gameObject(), "Icon", RectDef::At({0, 0.5f}, {60, 0}, {80, 80}), "ui/star");
  eyeIcon.preserveAspect = true;
  CreateLabel(eyeCard.gameObject(), "Text", RectDef::At({0.5f, 0.5f}, {0, 0}, {480, 110}), "", 40.0f, kInk)
      .SetPhrase("Ad break");
  Button& hideEye = CreateButton(eyeCard.gameObject(), "HideEyeButton", RectDef::At({1, 0.5f}, {-50, 0}, {76, 76}),
                                 "ui/close");
  // Hidden at once, so the panel does not depend on EyeManager::Start, which hides it too.
  eyeCard.gameObject().SetActive(false);

  GameObject& eyeObject = engine.CreateObject("EyeManager");
  auto& eye = eyeObject.AddComponent<EyeManager>();
  // The panel sits on the persistent canvas and EyeManager marks its own object persistent, so
  // this pointer stays usable across scene changes.
  eye.eyePanel = &eyeCard.gameObject();
  // EyeManager::Start reads both times once, when it sets up the repeating call; values written
  // after that would not change the running timer.
  eye.firstTime = data.eyeFirstTime;
  eye.repeatTime = data.eyeRepeatTime;
  // Looks the manager up at the click instead of capturing eye, since a later EyeManager may have
  // become the instance. With none alive the click does nothing.
  hideEye.onClick.AddListener([] {
    if (EyeManager* current = EyeManager::Instance()) current->HideEye();
  });

  GameObject& settingsObject = engine.CreateObject("AutoAdSettings");
  auto& settings = settingsObject.AddComponent<AutoAdSettings>();
  // These are only the first values: a SetPlatform command can replace them while the program
  // runs.
  settings.platform = data.platform;
  settings.isRongYao = data.isRongYao;
  // The same panel that EyeManager uses, so an EyePanel command and the ad eye's timer switch one
  // and the same object.
  settings.eyePanel = &eyeCard.gameObject();
}

}  // namespace

namespace {
// Holds the struct's default values until RegisterStartupScene fills it.
StartupSceneData& GameSceneValues() {
  static StartupSceneData values;
  return values;
}
}  // namespace

StartupSceneData LoadStartupSceneData() {
  DataObject d = LoadData("startup.json");
  StartupSceneData s;
  s.backgroundColor = d.ColorValue("backgroundColor");
  s.musicClip = d.String("musicClip", true);
  s.adTimerSeconds = d.Float("adTimerSeconds", Above(0));
  s.minimumNoticeSeconds = d.Float("minimumNoticeSeconds", Between(0, 10));
  s.healthTitle = d.String("healthTitle");
  s.healthNotice = d.String("healthNotice");
  s.videoSeconds = d.Float("videoSeconds", Between(1, 60));
  s.eyeFirstTime = d.Float("eyeFirstTime", AtLeast(0));
  s.eyeRepeatTime = d.Float("eyeRepeatTime", Above(0));
  const std::string platform = d.String("platform");
  const auto parsed = ParseAdPlatform(platform);
  // Fail must not return here, because the next line dereferences parsed.
  if (!parsed) d.Fail("platform", "must be a store platform's name or number");
  s.platform = *parsed;
  s.isRongYao = d.Bool("isRongYao");
  s.moreGamesUrl = d.String("moreGamesUrl", true);
  DataObject free = d.Object("freeCoins");
  s.myGamesFile = free.String("myGamesFile", true);
  // Only a bare file name passes: "games.json" is accepted, while "sub/games.json" and
  // "../games.json" are refused. An empty name gets through this check as well.
  if (s.myGamesFile.find('/') != std::string::npos || s.myGamesFile.find("..") != std::string::npos) {
    free.Fail("myGamesFile", "must be a file name in the data folder");
  }
  s.videoAdsPrice = free.Int("videoAdsPrice", AtLeast(0));
  s.freeCoinItemsPerPage = free.Int("itemsPerPage", Between(1, 8));
  d.Finish();
  return s;
}

void BuildStartupScene(Engine& engine, const StartupSceneData& data, const StartupSceneOptions& options) {
  Engine::BuildScope scope(engine);
  // On a later visit to this scene the first ad layer is kept, with the values it was built from.
  // Building another would add a second EyeManager with a timer of its own.
  if (!engine.Find("AdCanvas", true)) BuildAdLayer(engine, data);

  GameObject& cameraObject = engine.CreateObject("StartupCamera");
  // The same colour as the Background panel below, so camera and canvas show no seam.
  cameraObject.AddComponent<Camera>().backgroundColor = data.backgroundColor;

  GameObject& canvas = CreateCanvas(engine, "StartupCanvas");
  CreatePanel(canvas, "Background", RectDef::Stretched(), "", data.backgroundColor);

  // The health notice with the loading display.
  GameObject& health = CreatePanel(canvas, "HealthNotice", RectDef::Stretched());
  ui::Image& card = CreateCard(health, "Card", RectDef::At({0.5f, 0.5f}, {0, 80}, {1300, 560}));
  Text& title = CreateLabel(card.gameObject(), "Title", RectDef::At({0.5f, 1}, {0, -100}, {1150, 110}), "", 68.0f, kInk);
  title.bold = true;
  title.SetPhrase(data.healthTitle);
  CreateLabel(card.gameObject(), "Text", RectDef::At({0.5f, 0.5f}, {0, -50}, {1120, 300}), "", 44.0f, kInk)
      .SetPhrase(data.healthNotice);
  CreateImage(health, "ProgressBack", RectDef::At({0.5f, 0}, {0, 170}, {1000, 34}), "", Color{1, 1, 1, 0.18f});
  // The left edge lies at -500, where the 1000 wide ProgressBack begins, and the width starts at
  // 0. At a progress of 0.25 the fill is 250 wide and reaches from -500 to -250.
  RectDef fillRect = RectDef::At({0.5f, 0}, {-500, 170}, {0, 34});
  fillRect.pivot = {0.0f, 0.0f};
  ui::Image& fill = CreateImage(health, "ProgressFill", fillRect, "", Color{0.35f, 0.85f, 0.5f, 1.0f});
  Text& percent = CreateLabel(health, "ProgressText", RectDef::At({0.5f, 0}, {0, 100}, {1000, 70}), "", 40.0f);

  // The agreement panel: the privacy policy with agree and decline.
  GameObject& agree = CreatePanel(canvas, "AgreementPanel", RectDef::Stretched(), "", Color{0, 0, 0, 0.6f});
  ui::Image& agreeCard = CreateCard(agree, "Card", RectDef::At({0.5f, 0.5f}, {0, 0}, {1500, 980}));
  Text& privacyText = Body(agreeCard.gameObject(), "PrivacyText", RectDef::At({0.5f, 0.5f}, {0, 90}, {1340, 700}), 27.0f);
  Button& agreeButton = CreateLabelButton(agreeCard.gameObject(), "AgreeButton",
                                          RectDef::At({0.5f, 0}, {220, 90}, {380, 110}), "ui/button_green", "Agree");
  Button& declineButton = CreateLabelButton(agreeCard.gameObject(), "DeclineButton",
                                            RectDef::At({0.5f, 0}, {-220, 90}, {380, 110}), "ui/button_grey", "Decline");

  GameObject& root = engine.CreateObject("AgreementHealth");
  auto& ah = root.AddComponent<AgreementHealth>();
  // Neither panel is switched off in this function, unlike those of the ad layer; AgreementHealth
  // gets both.
  ah.m_agreeGo = &agree;
  ah.m_healthGo = &health;
  ah.c_privacyText = &privacyText;
  ah.bGmusicClip = data.musicClip;
  ah.progressFill = fill.rectTransform();
  // Has to match the width of ProgressBack, so that full progress fills it exactly.
  ah.progressFullWidth = 1000.0f;
  ah.progressText = &percent;
  ah.adTimerSeconds = data.adTimerSeconds;
  // Without a window the minimum is 0, so the notice adds no waiting time of its own there.
  ah.minimumNoticeSeconds = options.windowed ? data.minimumNoticeSeconds : 0.0f;
  agreeButton.onClick.AddListener([&ah] { ah.Onclick_Agree(); });
  declineButton.onClick.AddListener([&ah] { ah.Onclick_Decline(); });
}

// Returns a reference to the stored values, not a copy, so a later RegisterStartupScene shows
// through it.
const StartupSceneData& AdGlueGameSceneValues() { return GameSceneValues(); }

void RegisterStartupScene(Engine& engine, StartupSceneData data, StartupSceneOptions options) {
  // This copy has to come first, because data is moved into the builder below. The builder keeps
  // its own values and can build the scene again from them.
  GameSceneValues() = data;
  engine.RegisterScene(kStartupSceneBuildIndex, "Startup",
                       [data = std::move(data), options](Engine& e) { BuildStartupScene(e, data, options); });
}

}  // namespace orb
