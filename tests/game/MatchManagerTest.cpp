// The match manager: start-up, the same-server rule, continuing a life, the
// focus rule, the developer key; the profile's first-run defaults and the
// one-time coin transfer.
#include <limits>

#include "../platform/store/LegacyPrefsWriter.h"
#include "GameFixture.h"
#include "ai/AiController.h"
#include "controls/FollowCamera.h"
#include "platform/core/Time.h"

namespace orb::test {

using Mode = GameManager::GameMode;

// The fixture adds nothing of its own. Tests that depend on settings or stored values write data_
// or Prefs before Build(), because start-up reads them.
class MatchManager : public GameFixture {};

TEST_F(MatchManager, StartUpCreatesEveryPlayerOnceInactive) {
  Build();
  ASSERT_EQ(static_cast<int>(gm_->playerList.size()), data_.match.playerCount);
  for (size_t i = 0; i < gm_->playerList.size(); ++i) {
    const PlayerController& p = *gm_->playerList[i];
    // playerIndex must equal the position in playerList, with the user at 0 and AI blobs from 1
    // on.
    EXPECT_EQ(p.playerIndex, static_cast<int32_t>(i));
    EXPECT_FALSE(p.gameObject().activeSelf());
    if (i == 0) {
      EXPECT_EQ(p.gameObject().name, "Player");
      EXPECT_EQ(p.playerType, PlayerController::PlayerType::Player);
      EXPECT_EQ(p.aiController, nullptr);
    } else {
      EXPECT_EQ(p.gameObject().name, "AI");
      ASSERT_NE(p.aiController, nullptr);
      EXPECT_EQ(p.aiController->playerController, &p);
      EXPECT_LT(static_cast<int>(p.aiController->skillLevel), 3);
    }
  }
  EXPECT_EQ(gm_->playerInGame, gm_->playerList.front());
  EXPECT_EQ(gm_->camera->target, &User().gameObject());
  EXPECT_EQ(UpdateManager::instance->playerList.size(), gm_->playerList.size());
  EXPECT_TRUE(UpdateManager::instance->isInit);
  EXPECT_EQ(gm_->currentGameState, GameManager::GameState::Menu);
  EXPECT_EQ(gm_->lastGameMode, Mode::Last);
}

// With a limit of 2, the first start regenerates and leaves the count at 0, the next two join and
// raise it to 1 and 2, and the fourth finds the limit reached, regenerates and resets the count to
// 0.
TEST_F(MatchManager, FirstStartRegeneratesThenTheArenaIsJoinedUntilTheLimit) {
  data_.match.joinSameServerMaxCount = 2;
  Build();
  gm_->StartGame();
  EXPECT_EQ(RunStats::Get("regenerations"), 1);
  EXPECT_EQ(gm_->joinSameServerCount, 0);
  EXPECT_EQ(gm_->currentGameState, GameManager::GameState::Game);
  for (size_t i = 1; i < gm_->playerList.size(); ++i) EXPECT_TRUE(gm_->playerList[i]->gameObject().activeSelf());
  EXPECT_TRUE(User().gameObject().activeSelf());
  EXPECT_TRUE(User().isHaveShield);

  // The position is copied before the joins. No frames are run between the starts, so an exact
  // comparison shows whether a start itself moved the blob.
  const glm::vec3 aiSpot = Ai(1).transform().Position();
  gm_->StartGame();
  gm_->StartGame();
  EXPECT_EQ(gm_->joinSameServerCount, 2);
  EXPECT_EQ(RunStats::Get("regenerations"), 1);
  EXPECT_EQ(Ai(1).transform().Position(), aiSpot);  // the same running arena
  gm_->StartGame();  // the limit is reached: regenerate
  EXPECT_EQ(RunStats::Get("regenerations"), 2);
  EXPECT_EQ(gm_->joinSameServerCount, 0);
}

// A count of 0 is far below a million, so the join limit cannot be what causes the first
// regeneration. Later starts in tag mode keep both the count and the regenerations unchanged,
// until the mode differs from the last one played.
TEST_F(MatchManager, FirstStartRegeneratesEvenWithAHugeJoinLimit_TagNeverCountsJoins) {
  data_.match.joinSameServerMaxCount = 1000000;
  data_.match.currentGameMode = 2;
  Build();
  gm_->StartGame();
  EXPECT_EQ(RunStats::Get("regenerations"), 1);
  gm_->StartGame();
  gm_->StartGame();
  EXPECT_EQ(gm_->joinSameServerCount, 0);
  EXPECT_EQ(RunStats::Get("regenerations"), 1);
  // A mode change regenerates.
  gm_->currentGameMode = Mode::团队;
  gm_->StartGame();
  EXPECT_EQ(RunStats::Get("regenerations"), 2);
}

TEST_F(MatchManager, ContinuingALifeRestoresItAndIsNoNewJoin) {
  Build();
  gm_->StartGame();
  gm_->StartGame();
  // Starting from 1 rather than 0 lets the later check catch both a wrong increment and a wrong
  // reset.
  ASSERT_EQ(gm_->joinSameServerCount, 1);
  PlayerController& user = User();
  user.startMovementSpeed = 110.0f;  // the speed below is of this setting
  user.currentMass = 900;
  user.maxScore = 1200;
  user.totalKill = 3;
  user.bombCount = 4;
  user.TakingDamage();
  gm_->RestartGame();
  Seconds(0.3f);
  EXPECT_EQ(gm_->joinSameServerCount, 1);
  EXPECT_TRUE(user.gameObject().activeSelf());
  EXPECT_EQ(user.currentMass, 900);
  EXPECT_EQ(user.maxScore, 1200);
  EXPECT_EQ(user.totalKill, 3);
  EXPECT_EQ(user.bombCount, 4);
  // 900 x 0.021 = 18.9, and 110 - 18.9 = 91.1, which times 1.16 gives 105.676. The factor 1.16
  // belongs to the Beginner skill; with 1.06 the result would be 96.566.
  EXPECT_FLOAT_EQ(user.currentMovementSpeed, 105.676f);  // (110 - 900 x 0.021) x 1.16
}

TEST_F(MatchManager, AbsenceOfMoreThanEightSecondsEndsTheLife) {
  Build();
  gm_->StartGame();
  Frames(1);
  // Without a shield here, the death at the end would not prove that a long absence ignores it. No
  // frames run after this point, so the shield has no time to run out.
  ASSERT_TRUE(User().isHaveShield);
  // Back after less than 8 s: nothing happens.
  engine_->SetFocus(false);
  // Backdating lastPauseTime fakes the absence without waiting. It has to come after the loss of
  // focus and before the return, and the half second of margin absorbs the real time the test
  // itself takes.
  gm_->lastPauseTime = Time::realtimeSinceStartup() - 7.5f;
  engine_->SetFocus(true);
  EXPECT_TRUE(User().gameObject().activeSelf());
  // Back after more: the user dies, shield or not.
  engine_->SetFocus(false);
  gm_->lastPauseTime = Time::realtimeSinceStartup() - 8.5f;
  engine_->SetFocus(true);
  EXPECT_FALSE(User().gameObject().activeSelf());
}

TEST_F(MatchManager, AbsenceInTheMenuKillsNothing) {
  Build();
  gm_->StartGame();
  Frames(1);
  // The blob stays active while the state is set to Menu by hand, so the state alone must stop the
  // 60 s absence from killing it.
  gm_->currentGameState = GameManager::GameState::Menu;
  engine_->SetFocus(false);
  gm_->lastPauseTime = Time::realtimeSinceStartup() - 60.0f;
  engine_->SetFocus(true);
  EXPECT_TRUE(User().gameObject().activeSelf());
}

TEST_F(MatchManager, DeveloperKeyAddsCoinsEveryFrameAndSaturates) {
  Build();
  Input::InjectKey(Key::J, true);
  Frames(60);
  // One second at 60 frames per second.
  EXPECT_EQ(Prefs::GetInt("Coin"), 60000);
  // One frame adds 60000 / 60 = 1000 coins, so the first frame from 500 below the maximum would
  // already overflow. The second frame starts at the maximum and must stay there.
  Prefs::SetInt("Coin", std::numeric_limits<int32_t>::max() - 500);
  Frames(2);
  EXPECT_EQ(Prefs::GetInt("Coin"), std::numeric_limits<int32_t>::max());
  Input::InjectKey(Key::J, false);
}

// Start-up treats the stored values differently: the chosen skin survives, the missing font is
// filled in, and the button side is overwritten from -1 to 1.
TEST_F(MatchManager, FirstRunDefaultsKeepAChosenSkinAndResetTheButtonSide) {
  Prefs::SetString("UsedSkin", "Skin3");
  Prefs::SetInt("ButtonPositions", -1);
  Prefs::SetInt("Coin", 77);
  Build();
  EXPECT_EQ(Prefs::GetInt("FirstInit"), 1);
  EXPECT_EQ(Prefs::GetInt("Skin0"), 1);
  EXPECT_EQ(Prefs::GetInt("Font0"), 1);
  EXPECT_EQ(Prefs::GetString("UsedSkin"), "Skin3");
  EXPECT_EQ(Prefs::GetString("UsedFont"), "Font0");
  EXPECT_EQ(Prefs::GetInt("ButtonPositions"), 1);
  EXPECT_EQ(Prefs::GetInt("CoinTransfer"), 1);
  EXPECT_EQ(Prefs::GetInt("Coin"), 0);  // no legacy balance: the transfer reads 0
  // The match applies the skin in use to the user's face.
  gm_->StartGame();
  EXPECT_EQ(User().eyeRenderer->sprite, "skins/Skin3");
}

TEST_F(MatchManager, DefaultsRunOnlyWhileFirstInitIsZero) {
  Prefs::SetInt("FirstInit", 1);
  Prefs::SetInt("ButtonPositions", -1);
  Build();
  EXPECT_EQ(Prefs::GetInt("ButtonPositions"), -1);
  EXPECT_EQ(Prefs::GetString("UsedSkin"), "");
  // A damaged profile naming no skin falls back to the first record.
  gm_->StartGame();
  EXPECT_EQ(User().eyeRenderer->sprite, "skins/Skin0");
}

TEST_F(MatchManager, CoinTransferMovesTheLegacyBalanceOnce) {
  // The file must exist before Build(), and is written with the password and salt of the match
  // data so that start-up can read it.
  WriteLegacyPrefs(EncryptedPrefs::File(), data_.match.encryptedPrefsPassword, data_.match.encryptedPrefsSalt,
                   {{"Coin", "4321"}});
  Prefs::SetInt("Coin", 5);
  Build();
  // The legacy balance replaces the stored 5; adding them would give 4326.
  EXPECT_EQ(Prefs::GetInt("Coin"), 4321);
  EXPECT_EQ(Prefs::GetInt("CoinTransfer"), 1);
}

// The legacy file is present here, so an unchanged balance of 5 shows that the CoinTransfer flag
// stopped the transfer, not a lack of data.
TEST_F(MatchManager, CoinTransferIsSkippedOnceDone) {
  WriteLegacyPrefs(EncryptedPrefs::File(), data_.match.encryptedPrefsPassword, data_.match.encryptedPrefsSalt,
                   {{"Coin", "4321"}});
  Prefs::SetInt("CoinTransfer", 1);
  Prefs::SetInt("Coin", 5);
  Build();
  EXPECT_EQ(Prefs::GetInt("Coin"), 5);
}

TEST_F(MatchManager, UpdateManagerDrivesOnlyActivePlayersAndTheMenuArenaLives) {
  Build();
  gm_->StartGame();
  Frames(10);
  const float alive = User().timeAlive;
  EXPECT_GT(alive, 0.0f);
  User().gameObject().SetActive(false);
  Frames(10);
  // An inactive player's clock must stand still for the ten frames, not merely slow down.
  EXPECT_FLOAT_EQ(User().timeAlive, alive);
  // Behind the menu, the AI blobs keep their per-frame update: size easing.
  gm_->currentGameState = GameManager::GameState::Menu;
  PlayerController& ai = Ai(1);
  const float before = ai.characterTransform->transform.localScale().x;
  // The mass is set directly, so the growth has to come from the frames that follow. Size eases
  // towards its target, hence a check for larger rather than for a final value.
  ai.currentMass = 4000;
  Frames(10);
  EXPECT_GT(ai.characterTransform->transform.localScale().x, before);
}

TEST_F(MatchManager, ResultsBookHighScoreCoinsAndSkillOnce) {
  struct Case {
    Mode mode;
    int32_t score, kills;
    int32_t coins, ffa, teams, skill;
  };
  // The coins fit score / 6 rounded down plus 50 per kill: 600 with 2 kills gives 100 + 100 = 200,
  // and 2500 gives 416. A high score goes to its own mode's key, and the tag row books none. Skill
  // stays 0 at 2500 and becomes 1 at 2501.
  const Case cases[] = {
      {Mode::自由, 5, 0, 0, 5, 0, 0},
      {Mode::自由, 600, 2, 200, 600, 0, 0},
      {Mode::团队, 2500, 0, 416, 0, 2500, 0},
      {Mode::标记, 2501, 1, 416 + 50, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    // One match manager serves all rows, so each row clears what the previous one booked;
    // otherwise coins and high scores would carry over.
    Prefs::SetInt("Coin", 0);
    Prefs::SetInt("Skill", 0);
    Prefs::SetInt("FFAGameModeHighScore", 0);
    Prefs::SetInt("TeamsGameModeHighScore", 0);
    if (!gm_) Build();
    gm_->currentGameMode = c.mode;
    gm_->EndGame(c.score, c.kills, 10.0f, c.score, 2);
    // The two seconds let the results sequence run, and would also expose coins being booked a
    // second time.
    Seconds(2.0f);
    EXPECT_EQ(Prefs::GetInt("Coin"), c.coins);
    EXPECT_EQ(Prefs::GetInt("FFAGameModeHighScore"), c.ffa);
    EXPECT_EQ(Prefs::GetInt("TeamsGameModeHighScore"), c.teams);
    EXPECT_EQ(Prefs::GetInt("Skill"), c.skill);
  }
}

}  // namespace orb::test
