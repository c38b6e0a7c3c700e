/*
 * Builds one menu-like screen on a canvas and attaches a director component that holds its state.
 * Button listeners call the director or switch the settings panel directly. A language step goes
 * through Localization first, and the flag and name are then redrawn from what it reports. The
 * director also publishes click count, panel state and nickname to Automation, so its widget
 * pointers have to be filled in once the widgets exist.
 */
#include "app/SampleUi.h"

#include <algorithm>
#include <string>

#include "platform/core/Engine.h"
#include "platform/services/Automation.h"
#include "platform/services/Localization.h"
#include "platform/ui/UiBuilder.h"

namespace orb {
namespace {

using namespace ui;

// Owns the sample's state and its state provider.
class SampleUiDirector : public Component {
 public:
  int playClicks = 0;
  // These pointers are null until BuildSampleUi sets them. The state provider copes with a null
  // panel or nickname; ShowLanguage needs both flag and languageName.
  GameObject* settingsPanel = nullptr;
  ui::Image* flag = nullptr;
  Text* languageName = nullptr;
  InputField* nickname = nullptr;

  void Awake() override {
    provider_ = Automation::AddStateProvider("sample", [this] {
      return nlohmann::json{{"playClicks", playClicks},
                            {"settingsOpen", settingsPanel && settingsPanel->activeSelf()},
                            {"nickname", nickname ? nickname->text : std::string()}};
    });
  }
  // The provider's lambda captures this, so it must be removed before the component goes, or a
  // later state query would reach a destroyed object.
  void OnDestroy() override { Automation::RemoveStateProvider(provider_); }

  // Moves through the language list and stops at both ends instead of wrapping: a step of -1 on
  // the first language stays there. A current language missing from the list counts as index 0, so
  // +1 then selects the second name.
  void StepLanguage(int step) {
    const auto& names = Localization::LanguageNames();
    const auto it = std::find(names.begin(), names.end(), Localization::CurrentLanguage());
    const int current = it == names.end() ? 0 : static_cast<int>(it - names.begin());
    const int next = std::clamp(current + step, 0, static_cast<int>(names.size()) - 1);
    Localization::SetCurrentLanguage(names[static_cast<size_t>(next)]);
    ShowLanguage();
  }
  // The language name doubles as the sprite name, so "English" shows "flags/English", and a new
  // language needs a flag sprite of the same name.
  void ShowLanguage() {
    flag->sprite = "flags/" + Localization::CurrentLanguage();
    languageName->text = Localization::CurrentLanguage();
  }

 private:
  int provider_ = 0;
};

}  // namespace

void BuildSampleUi(Engine& engine) {
  Engine::BuildScope scope(engine);
  GameObject& canvas = CreateCanvas(engine, "SampleCanvas");
  // Holds only the director and is created apart from the canvas.
  GameObject& root = engine.CreateObject("SampleUi");
  auto& director = root.AddComponent<SampleUiDirector>();

  CreatePanel(canvas, "Background", RectDef::Stretched(), "", Color{0.13f, 0.16f, 0.27f, 1.0f});
  ui::Image& card = CreateCard(canvas, "Card", RectDef::At({0.5f, 0.5f}, {0, -20}, {1100, 860}));

  Text& title = CreateLabel(card.gameObject(), "Title", RectDef::At({0.5f, 1}, {0, -110}, {1000, 140}), "ORBIVORE",
                            110.0f, kInk);
  title.bold = true;

  // Coins, top right.
  ui::Image& coin = CreateImage(canvas, "CoinIcon", RectDef::At({1, 1}, {-300, -60}, {80, 80}), "ui/coin");
  coin.preserveAspect = true;
  Text& coins = CreateLabel(canvas, "CoinText", RectDef::At({1, 1}, {-60, -60}, {240, 80}), "1250", 60.0f);
  coins.alignment = TextAnchor::MiddleRight;

  Button& play = CreateLabelButton(card.gameObject(), "PlayButton", RectDef::At({0.5f, 0.5f}, {0, 40}, {520, 170}),
                                   "ui/button_green", "PLAY", 80.0f);
  // Capturing a reference by reference binds to the component itself, not to this function's
  // local, so the listener still works after the function returns, for as long as the component
  // lives.
  play.onClick.AddListener([&director] { ++director.playClicks; });

  InputField& nickname = CreateInputField(card.gameObject(), "NameInputField",
                                          RectDef::At({0.5f, 0.5f}, {0, -120}, {640, 100}), "Enter your nickname", 44.0f,
                                          "ui/panel");
  // The cast is unchecked and relies on the field's target graphic being an Image. Slicing keeps
  // the panel's corners in shape while the middle stretches to the field's width.
  static_cast<ui::Image*>(nickname.targetGraphic)->type = ui::Image::Type::Sliced;
  static_cast<ui::Image*>(nickname.targetGraphic)->sliceCorner = 60.0f;
  nickname.characterLimit = 16;

  // Language selector: arrows around the flag.
  ui::Image& flag = CreateImage(card.gameObject(), "FlagImage", RectDef::At({0.5f, 0}, {0, 150}, {150, 100}), "flags/English");
  flag.preserveAspect = true;
  Text& languageName = CreateLabel(card.gameObject(), "LanguageText", RectDef::At({0.5f, 0}, {0, 60}, {500, 60}),
                                   "English", 40.0f, kInk);
  Button& left = CreateButton(card.gameObject(), "LanguageLeftButton", RectDef::At({0.5f, 0}, {-170, 150}, {90, 90}),
                              "ui/arrow_left");
  Button& right = CreateButton(card.gameObject(), "LanguageRightButton", RectDef::At({0.5f, 0}, {170, 150}, {90, 90}),
                               "ui/arrow_right");
  left.onClick.AddListener([&director] { director.StepLanguage(-1); });
  right.onClick.AddListener([&director] { director.StepLanguage(+1); });

  Button& settings = CreateButton(canvas, "SettingsButton", RectDef::At({0, 1}, {60, -60}, {110, 110}), "ui/settings");

  // The settings panel covers the screen; it opens over everything else.
  GameObject& panel = CreatePanel(canvas, "SettingsPanel", RectDef::Stretched(), "", Color{0, 0, 0, 0.6f});
  ui::Image& box = CreateCard(panel, "Box", RectDef::At({0.5f, 0.5f}, {0, 0}, {800, 500}));
  CreateLabel(box.gameObject(), "Title", RectDef::At({0.5f, 1}, {0, -90}, {700, 100}), "", 64.0f, kInk)
      .SetPhrase("SETTINGS");
  Button& close = CreateLabelButton(box.gameObject(), "CloseButton", RectDef::At({0.5f, 0}, {0, 110}, {360, 120}),
                                    "ui/button_red", "EXIT", 54.0f);
  // Hidden only after its box, title and button are in place; as its children, they appear and
  // vanish with it.
  panel.SetActive(false);

  director.settingsPanel = &panel;
  director.flag = &flag;
  director.languageName = &languageName;
  director.nickname = &nickname;
  // Must follow the assignments above, since it writes through flag and languageName.
  director.ShowLanguage();

  settings.onClick.AddListener([&panel] { panel.SetActive(true); });
  close.onClick.AddListener([&panel] { panel.SetActive(false); });
  // Without an event system the cancel key is not hooked up, and the close button remains the way
  // out.
  if (EventSystem* events = EventSystem::Current()) {
    events->SetCancelHandler([&panel] { panel.SetActive(false); });
  }
}

}  // namespace orb
