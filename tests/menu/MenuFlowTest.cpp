// The main menu as a player meets it: the first loading display, Play with
// the first-play tutorial and the connecting display, the mode selector,
// settings, languages, rate-us and the panels' exits.
#include "MenuFixture.h"
#include "platform/services/AdService.h"
#include "platform/services/Application.h"
#include "platform/services/Audio.h"
#include "platform/ui/RectTransform.h"

namespace orb::test {

using Mode = GameManager::GameMode;
using State = GameManager::GameState;

class MenuFlow : public MenuFixture {};

TEST_F(MenuFlow, FreshProfileOpensOnTheMenuWithTheDailyBonusThenTheLoadingDisplay) {
  BuildMenu();
  EXPECT_EQ(gm_->currentGameState, State::Menu);
  EXPECT_FALSE(User().gameObject().activeSelf());
  EXPECT_TRUE(menu_->gameObject().activeSelf());
  // The bonus first; the main view waits for it.
  EXPECT_TRUE(Open(menu_->dailyBonusPanel));
  EXPECT_FALSE(MainViewShown());
  EXPECT_TRUE(menu_->isFirstInit);
  ASSERT_TRUE(Press("Day1/CollectButton"));
  EXPECT_FALSE(Open(menu_->dailyBonusPanel));
  EXPECT_TRUE(menu_->loadingText->activeSelf());
  EXPECT_TRUE(menu_->loadingImage->activeSelf());
  const float angle = menu_->loadingImage->transform.LocalAngle();
  Seconds(0.5f);
  EXPECT_NE(menu_->loadingImage->transform.LocalAngle(), angle);  // the spinner turns
  Seconds(0.6f);
  EXPECT_FALSE(menu_->loadingText->activeSelf());
  EXPECT_FALSE(menu_->loadingImage->activeSelf());
  EXPECT_TRUE(MainViewShown());
  EXPECT_FALSE(menu_->isFirstInit);
  EXPECT_EQ(LabelOf("CoinText"), "100");
  EXPECT_EQ(menu_->coinText->text, std::to_string(Prefs::GetInt(profile::kCoin)));
}

TEST_F(MenuFlow, FirstPlayTeachesAndClosingTheTutorialPlaysTheSecondPlayGoesStraightIn) {
  BuildMenu();
  ToMainView();
  ASSERT_TRUE(Press("PlayButton"));
  // The tutorial instead of a match.
  EXPECT_TRUE(Open(menu_->tutorialPanel));
  EXPECT_TRUE(menu_->playTutorial);
  EXPECT_EQ(Prefs::GetInt(profile::kFirstPlay), 1);
  Seconds(1.2f);
  EXPECT_EQ(gm_->currentGameState, State::Menu);
  EXPECT_NEAR(menu_->tutorialPanel->transform.localPosition().y, 0.0f, 1e-4f);
  // Closing it plays: the connecting display, then the match.
  ASSERT_TRUE(Press("TutorialOkButton"));
  EXPECT_FALSE(menu_->playTutorial);
  EXPECT_TRUE(menu_->connectionText->activeSelf());
  EXPECT_FALSE(MainViewShown());
  Seconds(0.9f);
  EXPECT_EQ(gm_->currentGameState, State::Menu);
  Seconds(0.2f);
  EXPECT_EQ(gm_->currentGameState, State::Game);
  EXPECT_FALSE(menu_->gameObject().activeSelf());
  EXPECT_TRUE(User().gameObject().activeSelf());
  EXPECT_FALSE(Open(menu_->tutorialPanel));

  // Back from the match: nothing rebuilt, the main view at once.
  const size_t pages = menu_->spawnedSkinItems.size();
  User().gameObject().SetActive(false);
  BackFromMatch();
  EXPECT_EQ(menu_->spawnedSkinItems.size(), pages);
  EXPECT_TRUE(MainViewShown());
  // The second Play: straight to the connecting display.
  ASSERT_TRUE(Press("PlayButton"));
  EXPECT_FALSE(Open(menu_->tutorialPanel));
  EXPECT_TRUE(menu_->connectionText->activeSelf());
  Seconds(1.1f);
  EXPECT_EQ(gm_->currentGameState, State::Game);
}

TEST_F(MenuFlow, TheTutorialButtonNeverStartsAMatch) {
  BuildMenu();
  ToMainView();
  ASSERT_TRUE(Press("TutorialButton"));
  Seconds(1.1f);
  ASSERT_TRUE(Press("TutorialExitButton"));
  Seconds(1.1f);
  EXPECT_FALSE(Open(menu_->tutorialPanel));
  EXPECT_EQ(gm_->currentGameState, State::Menu);
  EXPECT_EQ(Prefs::GetInt(profile::kFirstPlay), 0);
  // So the first Play still teaches.
  ASSERT_TRUE(Press("PlayButton"));
  EXPECT_TRUE(Open(menu_->tutorialPanel));
}

TEST_F(MenuFlow, PanelsSlideInBehindABlockerAndOutBelowTheScreen) {
  BuildMenu();
  ToMainView();
  ASSERT_TRUE(Press("SettingsButton"));
  EXPECT_TRUE(Open(menu_->settingsPanel));
  EXPECT_TRUE(menu_->ignoreRaycastPanel->activeSelf());
  EXPECT_TRUE(menu_->blackPanel->activeSelf());
  Frames(5);
  const float y = menu_->settingsPanel->transform.localPosition().y;
  EXPECT_GT(y, -1080.0f);
  EXPECT_LT(y, 0.0f);
  Seconds(1.0f);
  EXPECT_NEAR(menu_->settingsPanel->transform.localPosition().y, 0.0f, 1e-4f);
  EXPECT_FALSE(menu_->ignoreRaycastPanel->activeSelf());
  ASSERT_TRUE(Press("SettingsExitButton"));
  EXPECT_FALSE(menu_->blackPanel->activeSelf());
  Seconds(1.0f);
  EXPECT_FALSE(Open(menu_->settingsPanel));
  EXPECT_FLOAT_EQ(menu_->settingsPanel->transform.localPosition().y, -1080.0f);
  EXPECT_FALSE(menu_->ignoreRaycastPanel->activeSelf());
  // Escape closes the panel on top as its exit would.
  ASSERT_TRUE(Press("SkinsButton"));
  Seconds(1.0f);
  menu_->CloseTopPanel();
  Seconds(1.0f);
  EXPECT_FALSE(Open(menu_->skinsPanel));
}

TEST_F(MenuFlow, AMatchStartingDuringASlideLeavesNoPanelHalfWayAndNoBlockerUp) {
  BuildMenu();
  ToMainView();
  Prefs::SetInt(profile::kFirstPlay, 1);
  ASSERT_TRUE(Press("SettingsButton"));
  Seconds(1.0f);
  menu_->ClickPlayButton();  // the connecting display runs for a second
  Frames(20);
  ASSERT_TRUE(Press("SettingsExitButton"));  // its slide would end after the match started
  Seconds(1.0f);
  ASSERT_EQ(gm_->currentGameState, State::Game);
  User().gameObject().SetActive(false);
  BackFromMatch();
  EXPECT_FALSE(Open(menu_->settingsPanel));
  EXPECT_FLOAT_EQ(menu_->settingsPanel->transform.localPosition().y, -1080.0f);
  EXPECT_FALSE(menu_->ignoreRaycastPanel->activeSelf());
  EXPECT_TRUE(Press("SkinsButton"));
}

TEST_F(MenuFlow, ModeArrowsWrapAndTheChineseTextHidesTag) {
  BuildMenu();
  ToMainView();
  struct Case {
    const char* language;
    std::vector<Mode> right;  // modes after each press of the right arrow, from free-for-all
  };
  const Case cases[] = {
      {"English", {Mode::团队, Mode::标记, Mode::自由}},
      {"German", {Mode::团队, Mode::标记, Mode::自由}},
      {"Chinese", {Mode::团队, Mode::自由, Mode::团队}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Localization::SetCurrentLanguage(c.language);
    gm_->currentGameMode = Mode::自由;
    for (Mode want : c.right) {
      ASSERT_TRUE(Press("ModeRightButton"));
      EXPECT_EQ(gm_->currentGameMode, want);
    }
    gm_->currentGameMode = Mode::自由;
    ASSERT_TRUE(Press("ModeLeftButton"));
    EXPECT_EQ(gm_->currentGameMode, std::string(c.language) == "Chinese" ? Mode::团队 : Mode::标记);
  }
  Localization::SetCurrentLanguage("English");
  gm_->currentGameMode = Mode::团队;
  menu_->CheckGameModeText();
  EXPECT_EQ(menu_->gameModeText->text, "Game Mode : Teams");
  Localization::SetCurrentLanguage("Chinese");
  EXPECT_EQ(menu_->gameModeText->text, "游戏模式 : 团队");
}

TEST_F(MenuFlow, LanguageArrowsStopAtTheEndsRelabelAtOnceAndSurviveARestart) {
  BuildMenu();
  ToMainView();
  ASSERT_TRUE(Press("SettingsButton"));
  EXPECT_EQ(LabelOf("PlayButton"), "PLAY");
  ASSERT_TRUE(Press("LanguageLeftButton"));
  EXPECT_EQ(Localization::CurrentLanguage(), "English");
  ASSERT_TRUE(Press("LanguageRightButton"));
  EXPECT_EQ(Localization::CurrentLanguage(), "Chinese");
  EXPECT_EQ(menu_->currentLanguage, MenuUIManager::Languages::Chinese);
  // Every open screen, at once: the main view, the settings, the formats.
  EXPECT_EQ(LabelOf("PlayButton"), "开始");
  EXPECT_EQ(LabelOf("SettingsPanel/Card/Title"), "设置");
  EXPECT_EQ(menu_->flagImage->sprite, "flags/Chinese");
  EXPECT_EQ(menu_->languageNameText->text, "中文");
  EXPECT_EQ(menu_->gameModeTextFormat, "游戏模式 : {0}");
  EXPECT_EQ(menu_->dailyBonusDayTextFormat, "第 {0} 天");
  EXPECT_EQ(menu_->spawnedDailyBonusItems.front()->dayHeaderText->text, "第 1 天");
  for (int i = 0; i < 12; ++i) Press("LanguageRightButton");
  EXPECT_EQ(Localization::CurrentLanguage(), "Portuguese");
  EXPECT_EQ(LabelOf("PlayButton"), "JOGAR");
  EXPECT_EQ(menu_->languageNameText->text, "Português");

  // A restart: a new engine on the same profile starts in Portuguese.
  Restart();
  EXPECT_EQ(Localization::CurrentLanguage(), "Portuguese");
  EXPECT_EQ(menu_->currentLanguage, MenuUIManager::Languages::Portuguese);
  EXPECT_EQ(LabelOf("PlayButton"), "JOGAR");
}

TEST_F(MenuFlow, ButtonSideAndSoundSettingsAreStored) {
  BuildMenu();
  ToMainView();
  // Never set through the settings: neither layout button is highlighted.
  Prefs::SetInt(profile::kButtonPositions, 0);
  ASSERT_TRUE(Press("SettingsButton"));
  const Color off = menu_->deactivatedButtonColor, on = menu_->activatedButtonColor;
  EXPECT_EQ(menu_->buttonPositionLeftButton->TargetGraphic()->color, off);
  EXPECT_EQ(menu_->buttonPositionRightButton->TargetGraphic()->color, off);
  ASSERT_TRUE(Press("ButtonsLeftButton"));
  EXPECT_EQ(Prefs::GetInt(profile::kButtonPositions), -1);
  EXPECT_EQ(menu_->buttonPositionLeftButton->TargetGraphic()->color, on);
  EXPECT_EQ(menu_->buttonPositionRightButton->TargetGraphic()->color, off);
  ASSERT_TRUE(Press("ButtonsRightButton"));
  EXPECT_EQ(Prefs::GetInt(profile::kButtonPositions), 1);
  EXPECT_EQ(menu_->buttonPositionRightButton->TargetGraphic()->color, on);

  // Volumes step by a tenth and stop at 0 and 100 %; mute keeps the level.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press("MusicDownButton"));
  EXPECT_NEAR(Prefs::GetFloat(Audio::kMusicVolumeKey), 0.7f, 1e-5f);
  EXPECT_EQ(menu_->musicVolumeText->text, "70%");
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(Press("EffectsDownButton"));
  EXPECT_EQ(Audio::EffectsVolume(), 0.0f);
  ASSERT_TRUE(Press("MusicMuteButton"));
  EXPECT_TRUE(Audio::MusicMuted());
  EXPECT_EQ(Prefs::GetInt(Audio::kMusicMutedKey), 1);
  EXPECT_NEAR(Audio::MusicVolume(), 0.7f, 1e-5f);
  EXPECT_EQ(menu_->musicMuteImage->sprite, "ui/sound_off");
  ASSERT_TRUE(Press("MusicUpButton"));  // turning it up unmutes
  EXPECT_FALSE(Audio::MusicMuted());
  EXPECT_NEAR(Audio::MusicVolume(), 0.8f, 1e-5f);
}

TEST_F(MenuFlow, RateUsComesBackArmedAndAnyAnswerEndsItForGood) {
  std::vector<std::string> opened;
  Application::SetUrlHandler([&opened](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  BuildMenu();
  ToMainView();
  menu_->isShowRateUsPanel = true;
  BackFromMatch();
  EXPECT_TRUE(Open(menu_->rateUsPanel));
  EXPECT_FALSE(menu_->isShowRateUsPanel);
  Seconds(1.0f);
  // A low star closes it without the store.
  ASSERT_TRUE(Press("RateStar2"));
  Seconds(1.0f);
  EXPECT_FALSE(Open(menu_->rateUsPanel));
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(Prefs::GetInt(profile::kPopupRated), 1);
  // The rate button opens the store page and keeps the panel; its exit rates too.
  Prefs::SetInt(profile::kPopupRated, 0);
  menu_->ClickRateUsPanel();
  Seconds(1.0f);
  ASSERT_TRUE(Press("RateButton"));
  EXPECT_TRUE(Open(menu_->rateUsPanel));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], gm_->androidURL);
  Prefs::SetInt(profile::kPopupRated, 0);
  ASSERT_TRUE(Press("RateUsExitButton"));
  EXPECT_EQ(Prefs::GetInt(profile::kPopupRated), 1);
  // Other games open their page; the leaderboard does nothing.
  ASSERT_TRUE(Press("OtherGamesButton"));
  EXPECT_EQ(opened.back(), gm_->androidJointSoftURL);
  ASSERT_TRUE(Press("LeaderboardButton"));
  EXPECT_EQ(opened.size(), 2u);
  Application::SetUrlHandler({});
}

TEST_F(MenuFlow, TheNicknameFieldNamesTheUsersBlob) {
  BuildMenu();
  ToMainView();
  menu_->nameInputField->SetText("Blöb 小球");
  Prefs::SetInt(profile::kFirstPlay, 1);
  ASSERT_TRUE(Press("PlayButton"));
  Seconds(1.1f);
  ASSERT_EQ(gm_->currentGameState, State::Game);
  EXPECT_EQ(User().name, "Blöb 小球");
}

// A player who never types still has a name: the field starts with the scene
// data's nickname, and the user's nameplate shows it.
TEST_F(MenuFlow, AnUntouchedNicknameFieldStillNamesTheUsersBlob) {
  BuildMenu();
  ToMainView();
  const std::string initial = menu_->nameInputField->text;
  EXPECT_FALSE(initial.empty());
  Prefs::SetInt(profile::kFirstPlay, 1);
  ASSERT_TRUE(Press("PlayButton"));
  Seconds(1.1f);
  ASSERT_EQ(gm_->currentGameState, State::Game);
  EXPECT_EQ(User().name, initial);
  ASSERT_NE(User().nickNameTextMesh, nullptr);
  EXPECT_EQ(User().nickNameTextMesh->text, initial);
  EXPECT_TRUE(User().nickNameTextMesh->enabled());
}

// Tapping the field and typing replaces the shipped name instead of appending
// to it, and the typed name, not the shipped one, names the next matches.
TEST_F(MenuFlow, TypingIntoTheUntouchedNicknameFieldReplacesTheDefaultName) {
  BuildMenu();
  ToMainView();
  ui::InputField& field = *menu_->nameInputField;
  const std::string initial = field.text;
  ASSERT_FALSE(initial.empty());
  ui::EventSystem events(*engine_);
  const glm::vec2 at = field.gameObject().GetComponent<ui::RectTransform>()->ScreenCenter();
  events.PointerDown(ui::EventSystem::kMousePointer, at);
  events.PointerUp(ui::EventSystem::kMousePointer, at);
  ASSERT_TRUE(field.isFocused());
  events.TextInput("Zed");
  EXPECT_EQ(field.text, "Zed");
  events.Navigate(ui::NavKey::Submit);

  Prefs::SetInt(profile::kFirstPlay, 1);
  ASSERT_TRUE(Press("PlayButton"));
  Seconds(1.1f);
  ASSERT_EQ(gm_->currentGameState, State::Game);
  EXPECT_EQ(User().name, "Zed");
  // Back on the menu after the life, the typed name stays.
  User().gameObject().SetActive(false);
  BackFromMatch();
  EXPECT_EQ(field.text, "Zed");
  ASSERT_TRUE(Press("PlayButton"));
  Seconds(1.1f);
  ASSERT_EQ(gm_->currentGameState, State::Game);
  EXPECT_EQ(User().name, "Zed");
  EXPECT_EQ(User().nickNameTextMesh->text, "Zed");
}

TEST_F(MenuFlow, TheMainViewHasOneFreeCoinsButtonAndItOpensTheVideo) {
  BuildMenu();
  ToMainView();
  GameObject* view = engine_->Find("MainView", true);
  ASSERT_NE(view, nullptr);
  int buttons = 0;
  for (GameObject* child : view->Children()) buttons += child->name == "FreeCoinsButton" ? 1 : 0;
  EXPECT_EQ(buttons, 1);
  const long before = AdService::GetCounts().rewardedVideos;
  ASSERT_TRUE(Press("FreeCoinsButton"));
  EXPECT_EQ(AdService::GetCounts().rewardedVideos, before + 1);
}

}  // namespace orb::test
