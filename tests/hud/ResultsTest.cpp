// A death to the statistics panel and back: the death camera, the results
// booked in the profile, the panel's texts and its exit.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "HudFixture.h"
#include "menu/MenuUIManager.h"
#include "menu/ProfileKeys.h"
#include "platform/services/LocalClock.h"
#include "platform/store/SettingsStore.h"
#include "platform/core/Stats.h"
#include "platform/render/Camera.h"
#include "platform/render/Input.h"
#include "platform/services/AdService.h"

namespace orb::test {

class Results : public HudFixture {
 protected:
  // The user dies with these values of its life; the results settle.
  void Die(int32_t score, int32_t kills, float timeAlive) {
    // The running match changes these values too, so they are set right before the hit, with no
    // frame in between.
    PlayerController& user = User();
    user.maxScore = score;
    user.totalKill = kills;
    user.timeAlive = timeAlive;
    user.TakingDamage();
    Seconds(1.4f);  // the zoom, then the booking
  }
};

TEST_F(Results, CoinsSkillAndRatingAtTheirBoundaries) {
  struct Case {
    int32_t score, kills;
    float timeAlive;
    int32_t coins, skill, rateUs;
  };
  // The coins fit a sixth of the score, cut to a whole number, plus 50 a kill: 2501 gives 416, and
  // one kill makes 466. Skill and rating turn only in the last row, where score, kills and time
  // all step up from the row before.
  const Case cases[] = {
      {5, 0, 10.0f, 0, 0, 0},        {600, 2, 10.0f, 200, 0, 0},   {2500, 0, 150.0f, 416, 0, 0},
      {2501, 1, 150.5f, 466, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    TearDown();
    SetUp();
    StartMatch();
    // A balance other than zero shows that the booking adds to it and does not overwrite it.
    Prefs::SetInt("Coin", 1000);
    Die(c.score, c.kills, c.timeAlive);
    EXPECT_EQ(Prefs::GetInt("Coin"), 1000 + c.coins);
    EXPECT_EQ(Prefs::GetInt("Skill"), c.skill);
    EXPECT_EQ(MenuUIManager::instance->isShowRateUsPanel, c.rateUs == 1);
    EXPECT_EQ(hud_->playerStatisticPanelEarnedCoinText->text, "Earned Coin : " + std::to_string(c.coins));
  }
  // Skill never goes back, and an answered rating request is not asked again.
  Prefs::SetInt("PopupRated", 1);
  // Still in the last case's fixture, with its skill of 1 and the flag it raised. The flag is
  // cleared by hand so that only the next death could raise it again.
  MenuUIManager::instance->isShowRateUsPanel = false;
  gm_->StartGame();
  Die(10, 0, 500.0f);
  EXPECT_EQ(Prefs::GetInt("Skill"), 1);
  EXPECT_FALSE(MenuUIManager::instance->isShowRateUsPanel);
}

TEST_F(Results, HighScoresByModeAndNoneInTag) {
  struct Case {
    GameManager::GameMode mode;
    const char* key;
  };
  for (const Case c : {Case{GameManager::GameMode::自由, "FFAGameModeHighScore"},
                       Case{GameManager::GameMode::团队, "TeamsGameModeHighScore"},
                       Case{GameManager::GameMode::标记, nullptr}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // The fresh fixture also has to come with an empty profile: the tag case expects zero under
    // both keys after the earlier cases stored 700 there.
    TearDown();
    SetUp();
    StartMatch(c.mode);
    Die(700, 0, 5.0f);
    gm_->StartGame();
    Die(650, 0, 5.0f);  // lower: kept
    if (c.key) {
      EXPECT_EQ(Prefs::GetInt(c.key), 700);
    } else {
      EXPECT_EQ(Prefs::GetInt("FFAGameModeHighScore"), 0);
      EXPECT_EQ(Prefs::GetInt("TeamsGameModeHighScore"), 0);
    }
    EXPECT_GT(Prefs::GetInt("Coin"), 0);  // coins in every mode
  }
}

TEST_F(Results, AnEqualHighScoreIsNotWrittenAgainAHigherOneIs) {
  for (const auto& [mode, key] : {std::pair{GameManager::GameMode::自由, "FFAGameModeHighScore"},
                                  std::pair{GameManager::GameMode::团队, "TeamsGameModeHighScore"}}) {
    SCOPED_TRACE(key);
    TearDown();
    SetUp();
    StartMatch(mode);
    // Stored before the observer is attached, so this write is not counted.
    Prefs::SetInt(key, 700);
    std::vector<std::string> written;
    // The lambda holds a reference to written, so the observer has to be replaced before the
    // vector goes out of scope at the end of the case.
    Prefs::Store()->SetWriteObserver([&written](std::string_view k) { written.emplace_back(k); });
    Die(700, 0, 5.0f);
    EXPECT_EQ(std::count(written.begin(), written.end(), key), 0);
    EXPECT_EQ(std::count(written.begin(), written.end(), "Coin"), 1);  // the booking did run
    written.clear();
    gm_->StartGame();
    Die(701, 0, 5.0f);
    EXPECT_EQ(std::count(written.begin(), written.end(), key), 1);
    EXPECT_EQ(Prefs::GetInt(key), 701);
    Prefs::Store()->SetWriteObserver({});
  }
}

TEST_F(Results, TheDeathCameraZoomsInOnThePlaceOfDeath) {
  StartMatch();
  Camera& camera = *gm_->mainCamera;
  Seconds(0.5f);
  const float alive = camera.orthographicSize;
  ASSERT_GE(alive, 37.0f);
  const long breaks = AdService::GetCounts().interstitials2;
  User().TakingDamage();
  EXPECT_EQ(AdService::GetCounts().interstitials2, breaks + 1);  // the ad break, not waited for
  // The two waits, 0.6 and 0.8, add up to the 1.4 seconds that Die allows. Partway the view size
  // lies between 20 and the living one, which is at least 37; at the end it is below 20.5.
  Seconds(0.6f);
  EXPECT_LT(camera.orthographicSize, alive);
  EXPECT_GT(camera.orthographicSize, 20.0f);
  EXPECT_FALSE(hud_->playerStatisticPanel->activeSelf());  // not before the zoom ends
  Seconds(0.8f);
  EXPECT_TRUE(hud_->playerStatisticPanel->activeSelf());
  EXPECT_LT(camera.orthographicSize, 20.5f);
  EXPECT_FALSE(gm_->IsInvoking("CheckInternetConnectionInGame"));
}

TEST_F(Results, TimeAliveReadsHoursMinutesSecondsInTwoDigits) {
  const std::string format = "{0}:{1}:{2}";
  struct Case {
    float seconds;
    const char* text;
  };
  // Parts of a second are cut, not rounded: 3725.9 is one hour, two minutes and 5.9 seconds and
  // reads 05. Hours wrap after a day: 25 hours and 61 seconds read 01:01:01.
  for (const Case c : {Case{3725.9f, "01:02:05"}, Case{59.99f, "00:00:59"}, Case{0.0f, "00:00:00"},
                       Case{25.0f * 3600.0f + 61.0f, "01:01:01"}}) {
    EXPECT_EQ(InGameUIManager::TimeAliveText(format, c.seconds), c.text) << c.seconds;
  }
}

TEST_F(Results, ExitYesDiesIntoTheStatisticsWhoseExitEndsTheMatch) {
  StartMatch();
  PlayerController& user = User();
  user.isHaveShield = false;
  user.EatFood(300);
  Seconds(2.0f);
  // Read before the death, so the panel's texts are checked against the life that ended.
  const int32_t best = user.maxScore;
  const int32_t kills = user.totalKill;
  hud_->ClickPauseButton();
  Seconds(0.5f);  // the death comes while the question is still on screen
  hud_->ClickExitPanelAnswer(true);
  EXPECT_FALSE(user.gameObject().activeSelf());
  EXPECT_EQ(RunStats::Get("userDeaths"), 1);
  // A second yes on a dead blob books nothing twice.
  hud_->exitPanel->SetActive(true);
  hud_->ClickExitPanelAnswer(true);
  EXPECT_EQ(RunStats::Get("userDeaths"), 1);
  Seconds(1.4f);
  ASSERT_TRUE(hud_->playerStatisticPanel->activeSelf());
  EXPECT_FALSE(hud_->exitPanel->activeSelf());
  EXPECT_EQ(hud_->playerStatisticPanelScoreText->text, "Highest Score : " + std::to_string(best));
  EXPECT_EQ(hud_->playerStatisticPanelTotalKillsText->text, "Total Kills : " + std::to_string(kills));
  // Two seconds of play and half a second under the question stay below three, so the cut seconds
  // read 02; longer waits above would change this text.
  EXPECT_EQ(hud_->playerStatisticPanelTimeAliveText->text, "Time Alive : 00:00:02");
  EXPECT_FALSE(hud_->playerStatisticPanelVideoAdsButton->activeSelf());
  EXPECT_EQ(gm_->currentGameState, GameManager::GameState::Game);  // until the exit
  // Escape behind the statistics opens no question.
  Input::InjectKey(Key::Escape, true);
  Frames(1);
  Input::InjectKey(Key::Escape, false);
  EXPECT_FALSE(hud_->exitPanel->activeSelf());

  hud_->playerStatisticPanelExitButton->Press();
  EXPECT_EQ(gm_->currentGameState, GameManager::GameState::Menu);
  EXPECT_FALSE(hud_->gameObject().activeSelf());
  // Both repeating refreshes must have stopped with the match, or they would go on working on a
  // hidden HUD.
  EXPECT_FALSE(hud_->IsInvoking("CheckScoreBoard"));
  EXPECT_FALSE(hud_->IsInvoking("CheckPlayerUI"));
  EXPECT_FALSE(hud_->playerStatisticPanel->activeSelf());
  // Compared exactly and without a wait: the panel is put at its hidden place at once instead of
  // sliding there.
  EXPECT_EQ(glm::vec2(hud_->playerStatisticPanel->transform.localPosition()), InGameUIManager::kPanelHiddenPlace);
}

TEST_F(Results, LeavingDuringTheCountdownFinishesTheClosing) {
  StartMatch();
  gm_->CloseArena();
  Seconds(1.0f);
  User().TakingDamage();  // dies during the countdown
  // One second before the death and 1.4 after it make 2.4, short of the three-second countdown, so
  // the arena is still closing when the exit is clicked.
  Seconds(1.4f);
  ASSERT_TRUE(hud_->playerStatisticPanel->activeSelf());
  int alive = 0;
  for (const PlayerController* p : gm_->playerList) alive += p->gameObject().activeSelf();
  // Without living blobs here the last loop would pass without proving that the exit finished the
  // closing.
  ASSERT_GT(alive, 0);
  hud_->ClickPlayerStatisticPanelExitButton();
  EXPECT_FALSE(hud_->closingArenaPanel->activeSelf());
  for (const PlayerController* p : gm_->playerList) EXPECT_FALSE(p->gameObject().activeSelf()) << p->playerIndex;
}

TEST_F(Results, TheExitHandsTheScreenBackToTheMenuAndOnlyPlayStartsTheNextMatch) {
  // Calls Build directly, since StartMatch would start the game itself; hud_ therefore has to be
  // fetched here.
  Build(/*autoStart=*/true);
  Frames(1);
  hud_ = InGameUIManager::instance;
  MenuUIManager& menu = *MenuUIManager::instance;
  menu.isFirstInit = false;  // a later menu of the run: its main view comes back at once
  Prefs::SetString(profile::kLastPlayedTime, LocalClock::ToText(LocalClock::Now()));  // no bonus due
  User().TakingDamage();
  Seconds(1.4f);
  EXPECT_EQ(gm_->currentGameState, GameManager::GameState::Game);
  hud_->ClickPlayerStatisticPanelExitButton();
  EXPECT_EQ(gm_->currentGameState, GameManager::GameState::Menu);
  EXPECT_TRUE(menu.gameObject().activeSelf());
  EXPECT_FALSE(hud_->gameObject().activeSelf());
  EXPECT_TRUE(menu.centerGameObjects.front()->activeSelf());
  // Long enough to show that the automatic start applies once and does not fire again from the
  // menu.
  Seconds(5.0f);
  EXPECT_EQ(gm_->currentGameState, GameManager::GameState::Menu);
  EXPECT_FALSE(User().gameObject().activeSelf());
  Prefs::SetInt(profile::kFirstPlay, 1);
  menu.ClickPlayButton();
  Seconds(1.1f);
  EXPECT_EQ(gm_->currentGameState, GameManager::GameState::Game);
  EXPECT_TRUE(User().gameObject().activeSelf());
  EXPECT_TRUE(hud_->gameObject().activeSelf());
  EXPECT_FALSE(menu.gameObject().activeSelf());
}

}  // namespace orb::test
