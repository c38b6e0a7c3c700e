/*
 * Runs the main menu: start-up, Play, mode choice, settings, and the sliding panels with their
 * exits. Lasting choices go to the profile through Prefs, while volumes, language and game mode
 * are held by their services and GameManager; the Check methods copy that state back onto the
 * controls, so a handler changes the state first and then calls one. Panels are activated, then
 * slid in by a routine, and slid out before being deactivated. The input blocker shown during a
 * slide also tells CloseTopPanel to wait, and slides_ lets OnDisable finish slides that are still
 * running.
 */
#include "menu/MenuUIManager.h"

#include <algorithm>
#include <cmath>
#include <fmt/args.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "menu/DailyBonusItem.h"
#include "menu/FreeCoins.h"
#include "menu/ItemInShop.h"
#include "menu/ProfileKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/services/Application.h"
#include "platform/services/Audio.h"
#include "platform/services/Automation.h"
#include "platform/services/Localization.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace orb {
namespace {

constexpr float kSpinnerPeriod = 0.07f;   // seconds per spinner step
constexpr float kSpinnerStep = 20.0f;     // degrees, clockwise
constexpr float kDisplaySeconds = 1.0f;   // the loading and connecting displays
const glm::vec2 kShownPlace(0.0f, 0.0f);
const glm::vec2 kHiddenPlace(0.0f, -1080.0f);
// With this translation of "Game Mode : {0}", the tag mode is not offered.
constexpr std::string_view kHiddenTagModeText = "游戏模式 : 标记";

void Show(GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

bool Shown(const GameObject* object) { return object && object->activeSelf(); }

// Falls back to the phrase itself, so an untranslated text still shows something readable and
// keeps its {0} placeholder for FormatPhrase.
std::string TranslationOr(std::string_view phrase) {
  if (auto text = Localization::GetTranslation(phrase)) return *text;
  return std::string(phrase);
}

void TintImage(ui::Button* button, const Color& color) {
  if (!button) return;
  if (ui::Graphic* g = button->TargetGraphic()) g->color = color;
}

// Volumes step on a grid of step, so repeated presses land on round values.
float SteppedVolume(float volume, int direction, float step) {
  // Rounding to the nearest grid step comes before the move: 0.34 with step 0.1 and direction +1
  // gives 3 + 1 = 4 steps, so 0.4. The step must not be zero; the menu data allows 0.01 to 0.5.
  const float steps = std::round(volume / step) + static_cast<float>(direction);
  return std::clamp(steps * step, 0.0f, 1.0f);
}

// Rounds instead of truncating, because a float such as 0.7 may be stored slightly low and would
// then show one percent less.
std::string Percent(float volume) { return fmt::format("{}%", static_cast<int>(std::lround(volume * 100.0f))); }

}  // namespace

// Formats come from translations, so a malformed one, or one asking for an argument beyond {0},
// must not throw into the menu. It is shown unformatted instead.
std::string FormatPhrase(const std::string& format, const std::string& value) {
  try {
    fmt::dynamic_format_arg_store<fmt::format_context> args;
    args.push_back(value);
    return fmt::vformat(format, args);
  } catch (const fmt::format_error&) {
    return format;
  }
}

const char* MenuUIManager::LanguageName(Languages language) {
  // The order must match the Languages enum, whose value is the index. These names are also what
  // ChangeCurrentLanguage hands to the localization service, so they are identifiers and not
  // display texts.
  static const char* const kNames[] = {"English", "Chinese",  "Spanish", "German",  "Korean",    "French",
                                       "Russian", "Japanese", "Italian", "Turkish", "Portuguese"};
  const int i = static_cast<int>(language);
  return i >= 0 && i < static_cast<int>(Languages::Max) ? kNames[i] : "English";
}

std::string MenuUIManager::NickName() const { return nameInputField ? nameInputField->text : std::string(); }

// ---------------------------------------------------------------- life cycle

void MenuUIManager::Awake() {
  // The callback captures this and reads live members, so the handle is kept for OnDestroy to
  // unregister it before the menu goes away.
  provider_ = Automation::AddStateProvider("menu", [this]() -> nlohmann::json {
    nlohmann::json out;
    const GameObject* open = OpenPanel();
    out["shown"] = gameObject().activeInHierarchy();
    out["panel"] = open ? nlohmann::json(open->name) : nlohmann::json(nullptr);
    out["mainView"] = !centerGameObjects.empty() && centerGameObjects.front()->activeSelf();
    out["loading"] = Shown(loadingText);
    out["connecting"] = Shown(connectionText);
    out["coinText"] = coinText ? coinText->text : std::string();
    out["gameModeText"] = gameModeText ? gameModeText->text : std::string();
    out["mode"] = GameManager::instance ? static_cast<int>(GameManager::instance->currentGameMode) : 0;
    out["language"] = LanguageName(currentLanguage);
    out["nickname"] = NickName();
    out["buttonPositions"] = Prefs::GetInt(profile::kButtonPositions);
    out["firstPlay"] = Prefs::GetInt(profile::kFirstPlay);
    out["playTutorial"] = playTutorial;
    // Lists the items of one page. The pointer to member lets the same code serve skin and font
    // pages, whose content structs name their vectors differently; a page index outside the vector
    // gives an empty list.
    auto items = [](auto& pages, auto member, int32_t page) {
      nlohmann::json list = nlohmann::json::array();
      if (page < 0 || page >= static_cast<int32_t>(pages.size())) return list;
      for (const ItemInShop* item : pages[static_cast<size_t>(page)].*member) {
        const bool skin = item->itemType == ItemInShop::ItemType::Skin;
        nlohmann::json entry = {{"name", item->Name()},
                                {"owned", item->IsOwned()},
                                {"inUse", item->IsInUse()},
                                {"price", skin ? item->skinItemData.skinPrice : item->fontItemData.fontPrice}};
        if (skin) entry["colorIndex"] = item->currentColorIndex;
        list.push_back(entry);
      }
      return list;
    };
    out["skins"] = {{"page", skinPanelShowingCurrentIndex},
                    {"pages", spawnedSkinItems.size()},
                    {"items", items(spawnedSkinItems, &SkinsPanelContentData::skinItems, skinPanelShowingCurrentIndex)},
                    {"inUse", Prefs::GetString(profile::kUsedSkin)}};
    out["fonts"] = {{"page", fontPanelShowingCurrentIndex},
                    {"pages", spawnedFontItems.size()},
                    {"items", items(spawnedFontItems, &FontsPanelContentData::fontItems, fontPanelShowingCurrentIndex)},
                    {"inUse", Prefs::GetString(profile::kUsedFont)}};
    nlohmann::json days = nlohmann::json::array();
    int activeDay = 0;
    for (const DailyBonusItem* day : spawnedDailyBonusItems) {
      days.push_back({{"day", day->index}, {"price", day->price}, {"active", day->active}});
      // Reports the index of the active day, or 0 when none is active; if several were active, the
      // last one would win.
      if (day->active) activeDay = day->index;
    }
    out["dailyBonus"] = {{"shown", Shown(dailyBonusPanel)},
                         {"activeDay", activeDay},
                         {"currentDayValue", Prefs::GetInt(profile::kCurrentDayValue)},
                         {"lastPlayedTime", Prefs::GetString(profile::kLastPlayedTime)},
                         {"days", days}};
    // What the user's blob wears (set at each match start).
    if (const GameManager* gm = GameManager::instance; gm && gm->playerInGame) {
      const PlayerController& user = *gm->playerInGame;
      out["wearing"] = {{"face", user.eyeRenderer ? user.eyeRenderer->sprite : std::string()},
                        {"font", user.nickNameTextMesh ? user.nickNameTextMesh->fontFamily : std::string()}};
    }
    out["sound"] = {{"musicVolume", Audio::MusicVolume()},
                    {"effectsVolume", Audio::EffectsVolume()},
                    {"musicMuted", Audio::MusicMuted()},
                    {"effectsMuted", Audio::EffectsMuted()}};
    return out;
  });
  // Texts the menu builds from translations follow a language change made anywhere.
  languageListener_ = Localization::AddChangeListener([this] {
    CheckLocalizationTextFormat();
    CheckGameModeText();
    RefreshDayCaptions();
    CheckSettingsPanel();
  });
  // Copies the two panel pointers so that OpenPanel and ClickExitButton can treat these screens
  // like the menu's own. They are taken once, so the free-coin component must have its panels set
  // by now.
  if (const FreeCoinPanel* coins = FreeCoins()) {
    freeCoinPanel = coins->freeCoinPanel;
    earnCoinPanel = coins->earnCoinPanel;
  }
  if (ui::EventSystem* events = ui::EventSystem::Current()) {
    events->SetCancelHandler([this] {
      // The handler stays registered while the menu is hidden, for instance during a match, so a
      // cancel press is ignored then.
      if (gameObject().activeInHierarchy()) CloseTopPanel();
    });
  }
}

MenuUIManager::~MenuUIManager() { OnDestroy(); }

// Also called by the destructor, so it may run twice; zeroing each handle makes the second run do
// nothing.
void MenuUIManager::OnDestroy() {
  if (provider_) Automation::RemoveStateProvider(provider_);
  provider_ = 0;
  if (languageListener_) Localization::RemoveChangeListener(languageListener_);
  languageListener_ = 0;
}

// May run again whenever the menu comes back: the panels are built once, while the checks at the
// end refresh what is shown from the profile on each call.
void MenuUIManager::Initialize() {
  CheckLocalizationTextFormat();
  // isFirstInit drops only when LoadingAnimation ends, about a second after it starts. The two
  // empty checks keep a second call within that time from building the shop pages twice.
  if (isFirstInit && spawnedSkinItems.empty() && spawnedFontItems.empty()) {
    InitSkinsPanel();
    InitFontsPanel();
    InitDailyBonusPanel();
    // The list of the maker's other games comes with the free-coins screen.
    const auto& names = Localization::LanguageNames();
    // The position in the service's list is cast straight to Languages, so both must have the same
    // order. A language not in the list falls back to English.
    const auto it = std::find(names.begin(), names.end(), Localization::CurrentLanguage());
    currentLanguage = it == names.end() ? Languages::English : static_cast<Languages>(it - names.begin());
  }
  CheckDailyBonus();
  UpdateCoinText();
  CheckGameModeText();
  CheckSkinItems();
  CheckFontItems();
  CheckSettingsPanel();
  // A request to show the rate-us panel is used up here: ClickRateUsPanel clears the flag once it
  // has opened the panel.
  if (isShowRateUsPanel) ClickRateUsPanel();
}

void MenuUIManager::UpdateCoinText() {
  if (coinText) coinText->text = std::to_string(Prefs::GetInt(profile::kCoin));
}

void MenuUIManager::CheckLocalizationTextFormat() {
  earnCoinTextFormat = TranslationOr("Earn {0}");
  dailyBonusDayTextFormat = TranslationOr("Day {0}");
  gameModeTextFormat = TranslationOr("Game Mode : {0}");
}

void MenuUIManager::CheckGameModeText() {
  if (!gameModeText || !GameManager::instance) return;
  static const char* const kModes[] = {"自由", "团队", "标记"};
  // Clamped because the value indexes a table of three; a mode outside the range shows the nearest
  // entry.
  const int mode = std::clamp(static_cast<int>(GameManager::instance->currentGameMode), 0, 2);
  // The mode's identifier, in the current language where the table names it.
  gameModeText->text = FormatPhrase(gameModeTextFormat, TranslationOr(kModes[mode]));
}

void MenuUIManager::ChangeCenterGameObjectStatus(bool status) {
  for (GameObject* object : centerGameObjects) Show(object, status);
}

void MenuUIManager::LoadingImageAnimation() {
  if (loadingImage) loadingImage->transform.SetLocalAngle(loadingImage->transform.LocalAngle() - kSpinnerStep);
}

// Shows the loading display for a fixed second; it does not wait for any work to finish. The
// spinner runs as a separate repeating call, about 14 steps of 20 degrees in that time, and has to
// be cancelled by the same name it was started with.
Routine MenuUIManager::LoadingAnimation() {
  Show(loadingText, true);
  Show(loadingImage, true);
  InvokeRepeating("LoadingImageAnimation", kSpinnerPeriod, kSpinnerPeriod, [this] { LoadingImageAnimation(); });
  co_await WaitSeconds{kDisplaySeconds};
  Show(loadingText, false);
  Show(loadingImage, false);
  CancelInvoke("LoadingImageAnimation");
  ChangeCenterGameObjectStatus(true);
  isFirstInit = false;
}

// ---------------------------------------------------------------- play

void MenuUIManager::AdCallNative() {
  if (adCallNative) {
    adCallNative();
  } else {
    Log::Debug("menu: advert call (no ad glue)");
  }
}

// On a profile's first Play this opens the tutorial instead of a match. Leaving the tutorial
// through ClickExitButton calls this method again, which then finds kFirstPlay set and goes on to
// the connecting display.
void MenuUIManager::ClickPlayButton() {
  AdCallNative();
  if (Prefs::GetInt(profile::kFirstPlay) == 1) {
    StartRoutine(ConnectionAnimation());
    return;
  }
  // The very first Play teaches first; closing the tutorial plays.
  ClickTutorialButton();
  Prefs::SetInt(profile::kFirstPlay, 1);
  // Marks the tutorial as opened by Play, so that its exit starts a match. A tutorial opened from
  // its own button leaves this false and just closes.
  playTutorial = true;
  if (showBoxAdvert) {
    showBoxAdvert();
  } else {
    Log::Debug("menu: box advert (no ad glue)");
  }
}

void MenuUIManager::ClickTutorialButton() {
  AdCallNative();
  if (!tutorialPanel) return;
  tutorialPanel->SetActive(true);
  StartRoutine(PanelAnimationIn(tutorialPanel));
}

// Hides the centre controls, shows the connecting display for a fixed second and then starts the
// match. The wait does not depend on any network result.
Routine MenuUIManager::ConnectionAnimation() {
  Log::Info("链接");
  ChangeCenterGameObjectStatus(false);
  Show(connectionText, true);
  Show(loadingImage, true);
  InvokeRepeating("LoadingImageAnimation", kSpinnerPeriod, kSpinnerPeriod, [this] { LoadingImageAnimation(); });
  co_await WaitSeconds{kDisplaySeconds};
  Show(connectionText, false);
  Show(loadingImage, false);
  CancelInvoke("LoadingImageAnimation");
  if (GameManager::instance) GameManager::instance->StartGame();
}

void MenuUIManager::StepGameMode(int step) {
  GameManager* gm = GameManager::instance;
  if (!gm) return;
  // At most once round the three modes, whatever the translation.
  for (int tries = 0; tries < 3; ++tries) {
    // Adding 3 before the remainder keeps it from going negative: from mode 0 with step -1 it is
    // (0 - 1 + 3) % 3 = 2.
    const int mode = (static_cast<int>(gm->currentGameMode) + step + 3) % 3;
    gm->currentGameMode = static_cast<GameManager::GameMode>(mode);
    CheckGameModeText();
    // The text just rebuilt decides whether the mode is offered, so the mode has to be set and its
    // text refreshed before this test. If mode 2 is hidden, stepping right from 1 passes over it
    // to 0. Without a text control the first step is accepted.
    if (!gameModeText || gameModeText->text != kHiddenTagModeText) return;
  }
}

void MenuUIManager::ClickGameModeLeftArrowButton() { StepGameMode(-1); }
void MenuUIManager::ClickGameModeRightArrowButton() { StepGameMode(+1); }

// Looks the holder up by name on each call and returns null when the scene has no such object or
// it lacks the component, so callers must check.
FreeCoinPanel* MenuUIManager::FreeCoins() const {
  GameObject* holder = gameObject().engine().Find("FreeCoins", true);
  return holder ? holder->GetComponent<FreeCoinPanel>() : nullptr;
}

void MenuUIManager::ClickFreeCoinsButton() {
  if (FreeCoinPanel* coins = FreeCoins()) {
    coins->ClickFreeCoinPanel();
  } else {
    Log::Warn("menu: no free-coins screen in this scene");
  }
}

void MenuUIManager::ClickMoreGamesButton() {
  if (GameManager::instance) Application::OpenURL(GameManager::instance->androidJointSoftURL);
}

// ---------------------------------------------------------------- settings and language

void MenuUIManager::ClickSettingsButton() {
  if (!settingsPanel) return;
  settingsPanel->SetActive(true);
  StartRoutine(PanelAnimationIn(settingsPanel));
  CheckSettingsPanel();
}

void MenuUIManager::ClickLanguageArrowButton(int value) {
  const int last = static_cast<int>(Languages::Max) - 1;
  // Stops at both ends instead of wrapping: the left arrow on English leaves English selected.
  currentLanguage = static_cast<Languages>(std::clamp(static_cast<int>(currentLanguage) + value, 0, last));
  CheckSettingsPanel();
  ChangeCurrentLanguage();
}

void MenuUIManager::ClickButtonPositionsButton(int value) {
  Prefs::SetInt(profile::kButtonPositions, value);
  CheckSettingsPanel();
}

// Redraws the whole settings panel from current state, so any handler can call it after a change.
// Controls that are not set are skipped, which lets the language listener call it while the panel
// is closed.
void MenuUIManager::CheckSettingsPanel() {
  const int32_t side = Prefs::GetInt(profile::kButtonPositions);
  // Both buttons are reset before one is highlighted, so the earlier choice does not stay lit. A
  // stored side of 1 lights the right button, -1 the left, and another value, such as 0, neither.
  TintImage(buttonPositionLeftButton, deactivatedButtonColor);
  TintImage(buttonPositionRightButton, deactivatedButtonColor);
  if (side == 1) TintImage(buttonPositionRightButton, activatedButtonColor);
  if (side == -1) TintImage(buttonPositionLeftButton, activatedButtonColor);
  const size_t language = static_cast<size_t>(currentLanguage);
  // Icons and names are separate lists indexed by language, so each is checked against its own
  // size; a list that is too short leaves the old picture or name in place.
  if (flagImage && language < localizationIcons.size()) flagImage->sprite = localizationIcons[language];
  if (languageNameText && language < languageNames.size()) languageNameText->text = languageNames[language];
  if (musicVolumeText) musicVolumeText->text = Percent(Audio::MusicVolume());
  if (effectsVolumeText) effectsVolumeText->text = Percent(Audio::EffectsVolume());
  if (musicMuteImage) musicMuteImage->sprite = Audio::MusicMuted() ? "ui/sound_off" : "ui/sound_on";
  if (effectsMuteImage) effectsMuteImage->sprite = Audio::EffectsMuted() ? "ui/sound_off" : "ui/sound_on";
}

void MenuUIManager::ChangeCurrentLanguage() {
  // The service relabels every text that follows a phrase, on every screen.
  Localization::SetCurrentLanguage(LanguageName(currentLanguage));
  CheckLocalizationTextFormat();
  CheckGameModeText();
}

void MenuUIManager::ClickMusicVolumeButton(int direction) {
  Audio::SetMusicVolume(SteppedVolume(Audio::MusicVolume(), direction, volumeStep));
  // Turning the volume up is asking to hear it.
  if (direction > 0 && Audio::MusicMuted()) Audio::SetMusicMuted(false);
  CheckSettingsPanel();
}

void MenuUIManager::ClickEffectsVolumeButton(int direction) {
  Audio::SetEffectsVolume(SteppedVolume(Audio::EffectsVolume(), direction, volumeStep));
  if (direction > 0 && Audio::EffectsMuted()) Audio::SetEffectsMuted(false);
  CheckSettingsPanel();
}

void MenuUIManager::ClickMusicMuteButton() {
  Audio::SetMusicMuted(!Audio::MusicMuted());
  CheckSettingsPanel();
}

void MenuUIManager::ClickEffectsMuteButton() {
  Audio::SetEffectsMuted(!Audio::EffectsMuted());
  CheckSettingsPanel();
}

// ---------------------------------------------------------------- rate-us

void MenuUIManager::ClickRateUsPanel() {
  if (!rateUsPanel) return;
  rateUsPanel->SetActive(true);
  StartRoutine(PanelAnimationIn(rateUsPanel));
  // Cleared only after the panel has opened, so that later Initialize calls do not bring it up
  // again.
  isShowRateUsPanel = false;
}

void MenuUIManager::ClickRateStarButton(bool goStore) {
  if (goStore && GameManager::instance) Application::OpenURL(GameManager::instance->androidURL);
  if (rateUsPanel) StartRoutine(PanelAnimationOut(rateUsPanel));
  // Recorded whether or not the store was opened, so a low rating counts as an answer too, as does
  // leaving through the panel's exit.
  Prefs::SetInt(profile::kPopupRated, 1);
}

void MenuUIManager::ClickRateUsButton() {
  if (GameManager::instance) Application::OpenURL(GameManager::instance->androidURL);
  Prefs::SetInt(profile::kPopupRated, 1);
}

// ---------------------------------------------------------------- panels

void MenuUIManager::ClickExitButton(int exitTypeIndex) {
  auto slideOut = [this](GameObject* panel) {
    // Skipping a panel that is already inactive avoids a needless slide that would raise the input
    // blocker.
    if (panel && panel->activeSelf()) StartRoutine(PanelAnimationOut(panel));
  };
  // Leaving the free-coin screen also returns to the main view: the shops beneath it jump to the
  // hidden place without a slide. Their depth is kept and their active state is not touched.
  auto closeFreeCoins = [&] {
    slideOut(freeCoinPanel);
    for (GameObject* shop : {skinsPanel, fontsPanel}) {
      if (shop) shop->transform.SetLocalPosition(glm::vec3(kHiddenPlace, shop->transform.localPosition().z));
    }
  };
  switch (static_cast<ExitType>(exitTypeIndex)) {
    case ExitType::InternetConnectionNotification:
      slideOut(internetConnectionNotification);
      ChangeCenterGameObjectStatus(true);
      break;
    case ExitType::SkinsPanel:
      slideOut(skinsPanel);
      break;
    case ExitType::FreeCoinPanel:
      closeFreeCoins();
      break;
    case ExitType::SettingsPanel:
      slideOut(settingsPanel);
      break;
    case ExitType::EarnCoinPanel:
      // The free-coin screen closes along with this one, so both slides can run at the same time,
      // each with its own entry in slides_.
      slideOut(earnCoinPanel);
      closeFreeCoins();
      break;
    case ExitType::FontsPanel:
      slideOut(fontsPanel);
      break;
    case ExitType::TutorialPanel:
      slideOut(tutorialPanel);
      if (playTutorial) {
        // kFirstPlay was set when the tutorial opened, so this call takes the connecting branch
        // and does not open the tutorial again. Clearing the flag afterwards makes later visits to
        // the tutorial close without starting a match.
        ClickPlayButton();
        playTutorial = false;
      }
      break;
    case ExitType::RateUsPanel:
      slideOut(rateUsPanel);
      Prefs::SetInt(profile::kPopupRated, 1);
      break;
    default:
      break;
  }
}

namespace {

// One slide toward target: every frame the panel moves the share t of the
// way left, t growing with game time; so it eases in and lasts at most 1 s.
Routine Slide(GameObject* panel, glm::vec2 target) {
  float t = 0.0f;
  while (true) {
    // Checked on each pass, because the panel can be destroyed while the routine is suspended
    // between frames.
    if (!panel || panel->IsDestroyed()) co_return;
    const glm::vec3 local = panel->transform.localPosition();
    // The share applies to the distance still left, not to the whole path. With frames of 0.1 s
    // the first pass moves nothing, then 90%, 72% and 50.4% of the distance remain.
    const glm::vec2 now = glm::mix(glm::vec2(local), target, std::clamp(t, 0.0f, 1.0f));
    panel->transform.SetLocalPosition(glm::vec3(now, local.z));
    // A panel already in place ends the routine on the first pass, without waiting a frame.
    if (glm::length(now - target) <= 0.00001f) co_return;
    co_await NextFrame{};
    t += Time::deltaTime();
    if (t >= 1.0f) co_return;
  }
}

}  // namespace

// Slides a panel in from wherever it stands; a finished PanelAnimationOut has left it near the
// hidden place. The caller must activate the panel first, since only the position changes here.
Routine MenuUIManager::PanelAnimationIn(GameObject* panel) {
  Show(ignoreRaycastPanel, true);
  Show(blackPanel, true);
  // Recorded before the first wait, so that OnDisable can find the slide if the menu is switched
  // off midway.
  slides_.push_back({panel, true});
  co_await Slide(panel, kShownPlace);
  // Matches the direction as well as the panel, so an entry for the same panel sliding the other
  // way is kept.
  std::erase_if(slides_, [panel](const SlideState& s) { return s.panel == panel && s.in; });
  Show(ignoreRaycastPanel, false);
}

Routine MenuUIManager::PanelAnimationOut(GameObject* panel) {
  Show(ignoreRaycastPanel, true);
  Show(blackPanel, false);
  slides_.push_back({panel, false});
  co_await Slide(panel, kHiddenPlace);
  std::erase_if(slides_, [panel](const SlideState& s) { return s.panel == panel && !s.in; });
  // Deactivated only after the slide, since it would vanish at once otherwise. OpenPanel goes by
  // the active state, so until then the panel still counts as open.
  if (panel) panel->SetActive(false);
  Show(ignoreRaycastPanel, false);
}

// Brings each unfinished slide to its end state at once: panels coming in land at the shown place,
// panels going out are hidden and deactivated. Otherwise one could be left halfway, with the input
// blocker still up when the menu returns.
void MenuUIManager::OnDisable() {
  for (const SlideState& s : slides_) {
    if (!s.panel) continue;
    const glm::vec2 place = s.in ? kShownPlace : kHiddenPlace;
    s.panel->transform.SetLocalPosition(glm::vec3(place, s.panel->transform.localPosition().z));
    if (!s.in) s.panel->SetActive(false);
  }
  slides_.clear();
  Show(ignoreRaycastPanel, false);
}

GameObject* MenuUIManager::OpenPanel() const {
  // Later panels open over earlier ones.
  for (GameObject* panel : {rateUsPanel, earnCoinPanel, freeCoinPanel, tutorialPanel, settingsPanel, fontsPanel,
                            skinsPanel, dailyBonusPanel, internetConnectionNotification}) {
    if (Shown(panel)) return panel;
  }
  return nullptr;
}

void MenuUIManager::CloseTopPanel() {
  // Nothing while a slide runs (the input blocker is up).
  if (Shown(ignoreRaycastPanel)) return;
  const GameObject* open = OpenPanel();
  if (!open) return;
  // Pairs each panel with its exit type, so a cancel press follows the same path as the panel's
  // own exit button, side effects included. Panels that are null cannot match, because open is not
  // null here.
  const std::pair<GameObject*, ExitType> exits[] = {
      {rateUsPanel, ExitType::RateUsPanel},     {earnCoinPanel, ExitType::EarnCoinPanel},
      {freeCoinPanel, ExitType::FreeCoinPanel}, {tutorialPanel, ExitType::TutorialPanel},
      {settingsPanel, ExitType::SettingsPanel}, {fontsPanel, ExitType::FontsPanel},
      {skinsPanel, ExitType::SkinsPanel},       {internetConnectionNotification, ExitType::InternetConnectionNotification}};
  for (const auto& [panel, type] : exits) {
    if (panel == open) {
      // A shop's exit waits while its buy error shows.
      if (type == ExitType::SkinsPanel && skinsPanelExitButton && !skinsPanelExitButton->interactable) return;
      if (type == ExitType::FontsPanel && fontPanelExitButton && !fontPanelExitButton->interactable) return;
      ClickExitButton(static_cast<int>(type));
      return;
    }
  }
  // The daily bonus closes only by collecting.
}

}  // namespace orb
