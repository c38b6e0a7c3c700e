#pragma once
// The main menu: one per game scene, reached through MenuUIManager::instance.
// It is shown while no match runs for the user (the arena keeps running
// behind it): the coin balance, the nickname, the mode selector and Play;
// the tutorial, settings, rate-us and daily-bonus panels; the skins and fonts
// shops (ItemInShop.h). The menu template (scenes/MenuTemplate.h) builds the
// screen and fills the fields marked "screen" below; code never sets them.
//
// Sections: enumerations · screen · run-time state · life cycle · play ·
// settings and language · rate-us · panels · shop · daily bonus.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "menu/MenuData.h"
#include "menu/ShopItems.h"
#include "platform/core/Color.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace orb {

namespace ui {
class Button;
class Image;
class InputField;
class Text;
}  // namespace ui

class ItemInShop;
class DailyBonusItem;
class FreeCoinPanel;

// One page of a shop: its items in shop order.
struct SkinsPanelContentData {
  std::vector<ItemInShop*> skinItems;
};
struct FontsPanelContentData {
  std::vector<ItemInShop*> fontItems;
};

class MenuUIManager : public Component, public SingleInstance<MenuUIManager> {
 public:
  MenuUIManager() : SingleInstance(this) {}
  // Also when the engine goes without destroying its objects one by one.
  ~MenuUIManager() override;

  // ---------------------------------------------------------------- enumerations
  // Which panel an exit button closes.
  enum class ExitType : int32_t {
    InternetConnectionNotification = 0,
    SkinsPanel = 1,
    FreeCoinPanel = 2,
    SettingsPanel = 3,
    EarnCoinPanel = 4,
    FontsPanel = 5,
    TutorialPanel = 6,
    RateUsPanel = 7,
  };
  // The identifier of a value is the language's name for the localization service.
  enum class Languages : int32_t {
    English = 0, Chinese, Spanish, German, Korean, French, Russian, Japanese, Italian, Turkish, Portuguese, Max
  };
  static const char* LanguageName(Languages language);

  // Builds a shop item or a daily-bonus day under a parent.
  using ShopItemTemplate = std::function<ItemInShop&(GameObject& parent)>;
  using DailyBonusItemTemplate = std::function<DailyBonusItem&(GameObject& parent)>;

  // ---------------------------------------------------------------- screen
  int32_t skinsPanelItemCountOnView = 8;
  int32_t fontsPanelItemCountOnView = 6;
  ShopItemTemplate skinItemTemplate;
  ShopItemTemplate fontItemTemplate;
  DailyBonusItemTemplate dailyBonusItemTemplate;
  GameObject* skinsPanelContent = nullptr;
  GameObject* fontsPanelContent = nullptr;
  GameObject* dailyBonusContent = nullptr;
  ui::Text* coinText = nullptr;
  ui::Text* gameModeText = nullptr;
  GameObject* skinsPanel = nullptr;
  GameObject* fontsPanel = nullptr;
  GameObject* settingsPanel = nullptr;
  GameObject* tutorialPanel = nullptr;
  GameObject* blackPanel = nullptr;
  GameObject* ignoreRaycastPanel = nullptr;
  GameObject* internetConnectionNotification = nullptr;
  GameObject* loadingText = nullptr;
  GameObject* connectionText = nullptr;
  GameObject* loadingImage = nullptr;
  std::vector<GameObject*> centerGameObjects;
  std::vector<int32_t> dailyBonusPrices;
  std::vector<std::string> localizationIcons;  // flag sprite of each language
  std::vector<SkinItemData> skinItemDatas;
  std::vector<FontItemData> fontItemDatas;
  ui::InputField* nameInputField = nullptr;
  ui::Button* skinsPanelExitButton = nullptr;
  ui::Button* fontPanelExitButton = nullptr;
  ui::Image* skinsButtonImage = nullptr;
  ui::Image* skinsPlayerBodyImage = nullptr;
  ui::Image* skinsButtonThornImage = nullptr;
  std::vector<ui::Image*> skinsButtonTeethImages;
  ui::Text* fontsButtonText = nullptr;
  GameObject* dailyBonusPanel = nullptr;
  GameObject* rateUsPanel = nullptr;
  // The free-coins screen's panels (FreeCoins.h), found when the menu wakes.
  GameObject* freeCoinPanel = nullptr;
  GameObject* earnCoinPanel = nullptr;
  // Icons of the social purchase types 1 to 4.
  std::string facebookSprite, youtubeSprite, instagramSprite, twitterSprite;
  ui::Image* flagImage = nullptr;
  ui::Button* buttonPositionLeftButton = nullptr;
  ui::Button* buttonPositionRightButton = nullptr;
  Color activatedButtonColor;
  Color deactivatedButtonColor;
  // Settings: the language's own name, and the sound rows.
  ui::Text* languageNameText = nullptr;
  std::vector<std::string> languageNames;  // each language in its own script
  ui::Text* musicVolumeText = nullptr;
  ui::Text* effectsVolumeText = nullptr;
  ui::Image* musicMuteImage = nullptr;
  ui::Image* effectsMuteImage = nullptr;
  float volumeStep = 0.1f;
  // Shop pages: the page number and its arrows.
  ui::Text* skinsPageText = nullptr;
  ui::Text* fontsPageText = nullptr;

  // The ad glue's entry points: the general advert call made before Play and
  // on opening a panel, and the SDK's box advert of the first Play. Unset,
  // they only log.
  std::function<void()> adCallNative;
  std::function<void()> showBoxAdvert;

  // ---------------------------------------------------------------- run-time state
  bool isFirstInit = true;
  bool playTutorial = false;
  int32_t skinPanelShowingCurrentIndex = 0;
  int32_t fontPanelShowingCurrentIndex = 0;
  int32_t freeCoinPanelShowingCurrentIndex = 0;
  Languages currentLanguage = Languages::English;
  std::string earnCoinTextFormat;
  std::string gameModeTextFormat;
  std::string dailyBonusDayTextFormat;
  std::vector<SkinsPanelContentData> spawnedSkinItems;
  std::vector<FontsPanelContentData> spawnedFontItems;
  std::vector<DailyBonusItem*> spawnedDailyBonusItems;
  bool isShowRateUsPanel = false;

  // The nickname typed in the menu, read at each match start.
  std::string NickName() const;

  // ---------------------------------------------------------------- life cycle
  void Awake() override;      // automation state "menu"; Escape closes the open panel
  void OnDestroy() override;
  // The match hid the menu: its routines ended, so slides still running
  // finish at once (no panel left half-way, no input blocker left up).
  void OnDisable() override;
  // First frame of the match manager, and each return from a match.
  void Initialize();
  void UpdateCoinText();
  void CheckLocalizationTextFormat();
  void CheckGameModeText();
  void ChangeCenterGameObjectStatus(bool status);
  void LoadingImageAnimation();
  Routine LoadingAnimation();

  // ---------------------------------------------------------------- play
  void ClickPlayButton();
  void ClickTutorialButton();
  void ClickLeaderBoardButton() {}
  void ClickGameModeLeftArrowButton();
  void ClickGameModeRightArrowButton();
  void ClickMoreGamesButton();
  // The free-coins button: the free-coins screen's rewarded video.
  void ClickFreeCoinsButton();
  Routine ConnectionAnimation();

  // ---------------------------------------------------------------- settings and language
  void ClickSettingsButton();
  void ClickLanguageArrowButton(int value);
  void ClickButtonPositionsButton(int value);
  void CheckSettingsPanel();
  void ChangeCurrentLanguage();
  // Sound rows: a step of the volume (-1, +1) and the mute switch.
  void ClickMusicVolumeButton(int direction);
  void ClickEffectsVolumeButton(int direction);
  void ClickMusicMuteButton();
  void ClickEffectsMuteButton();

  // ---------------------------------------------------------------- rate-us
  void ClickRateUsPanel();
  void ClickRateStarButton(bool goStore);
  void ClickRateUsButton();

  // ---------------------------------------------------------------- panels
  void ClickExitButton(int exitTypeIndex);
  Routine PanelAnimationIn(GameObject* panel);
  Routine PanelAnimationOut(GameObject* panel);
  // The top-most open panel is closed as its exit button would (Escape).
  void CloseTopPanel();
  // The panel shown over the main view, or null ("Skins", "Tutorial", ...).
  GameObject* OpenPanel() const;

  // ---------------------------------------------------------------- shop
  void InitSkinsPanel();
  void InitFontsPanel();
  void CheckSkinsPanel();
  void CheckFontsPanel();
  int32_t FindItemPanelShowingIndex(int32_t itemType);
  void ClickSkinsPanel();
  void ClickFontsPanel();
  void ClickSkinsPanelArrow(int direction);
  void ClickFontsPanelArrow(int direction);
  void CheckSkinItems();
  void CheckFontItems();
  void CheckSkinsButtonImage();
  void CheckFontsButtonText();

  // ---------------------------------------------------------------- daily bonus
  void InitDailyBonusPanel();
  void CheckDailyBonus();
  void ExitDailyBonusPanel();

 private:
  void AdCallNative();
  void StepGameMode(int step);
  void RefreshDayCaptions();
  struct SlideState {
    GameObject* panel;
    bool in;
  };
  std::vector<SlideState> slides_;  // slides running now
  FreeCoinPanel* FreeCoins() const;
  int provider_ = 0;
  int languageListener_ = 0;
};

// A translated format with its {0} filled in; the format itself when it does
// not fit (tables are checked at load, so that means a broken table).
std::string FormatPhrase(const std::string& format, const std::string& value);

}  // namespace orb
