// The scoreboard: the ranking rows with the user's row always on the board,
// team backgrounds, the tag counts and the end of a tag match, runaway
// damping and the arena-closing trigger.
#include <fmt/format.h>

#include "HudFixture.h"
#include "platform/core/Stats.h"

namespace orb::test {

class Scoreboard : public HudFixture {
 protected:
  void StartMatch(GameManager::GameMode mode = GameManager::GameMode::自由) {
    HudFixture::StartMatch(mode);
    hud_->scoreBoardTextFormat = "{0}:{1}:{2}";
    User().name = "me";
  }
  std::string Row(int rank, const PlayerController& p) { return fmt::format("{}:{}:{}", rank, p.name, p.currentMass); }
};

TEST_F(Scoreboard, RanksByMassInSpawnOrderAndKeepsTheUsersRowOnTheBoard) {
  StartMatch();
  ASSERT_EQ(hud_->scoreBarCount, 6);
  const size_t n = gm_->playerList.size();
  struct Case {
    const char* what;
    int userRank;  // 1-based place of the user in the ranking
  };
  for (const Case c : {Case{"user third", 3}, Case{"user twelfth", 12}, Case{"user first", 1}}) {
    SCOPED_TRACE(c.what);
    // AIs from 2000 down in steps of 10; the user slots in at its rank.
    std::vector<int32_t> masses(n);
    for (size_t i = 1; i < n; ++i) masses[i] = 2000 - 10 * static_cast<int32_t>(i);
    masses[0] = masses[static_cast<size_t>(c.userRank)] + 5;
    if (c.userRank == 1) masses[0] = 2500;
    SetMasses(masses);
    hud_->CheckScoreBoard();
    // Ranking: AIs 1.. in order with the user inserted at its rank.
    std::vector<PlayerController*> ranking;
    for (size_t i = 1; i < n; ++i) ranking.push_back(&Ai(static_cast<int>(i)));
    ranking.insert(ranking.begin() + (c.userRank - 1), &User());
    for (size_t row = 0; row < 5; ++row) {
      EXPECT_EQ(RowText(row), Row(static_cast<int>(row) + 1, *ranking[row])) << row;
      EXPECT_EQ(RowTextColor(row), ranking[row] == &User() ? kGreen : kWhite) << row;
      EXPECT_EQ(RowBackground(row), hud_->scoreBoardDefaultColor) << row;  // free-for-all: neutral
    }
    if (c.userRank <= 5) {
      EXPECT_EQ(RowText(5), Row(6, *ranking[5]));
      EXPECT_EQ(RowTextColor(5), kWhite);
    } else {
      EXPECT_EQ(RowText(5), Row(c.userRank, User()));
      EXPECT_EQ(RowTextColor(5), kGreen);
    }
  }
}

TEST_F(Scoreboard, EqualMassesKeepSpawnOrderWithTheUserAbove) {
  StartMatch();
  SetMasses(std::vector<int32_t>(gm_->playerList.size(), 500));
  hud_->CheckScoreBoard();
  EXPECT_EQ(RowText(0), Row(1, User()));
  EXPECT_EQ(RowTextColor(0), kGreen);
  for (size_t row = 1; row < 6; ++row) EXPECT_EQ(RowText(row), Row(static_cast<int>(row) + 1, Ai(static_cast<int>(row))));
  // The leader mark goes to the first of the tie: the user.
  EXPECT_TRUE(User().isFirst);
}

TEST_F(Scoreboard, TeamRowsWearTheirPlayersTeamColourTheLastRowToo) {
  StartMatch(GameManager::GameMode::团队);
  std::vector<int32_t> masses(gm_->playerList.size());
  for (size_t i = 0; i < masses.size(); ++i) masses[i] = 3000 - 10 * static_cast<int32_t>(i);
  masses[0] = 1;  // the user last: the sixth row shows it
  SetMasses(masses);
  hud_->CheckScoreBoard();
  auto teamColour = [&](const PlayerController& p) {
    return p.currentTeamModeColor == PlayerController::TeamModeColor::Red ? hud_->scoreBoardRedColor
                                                                          : hud_->scoreBoardBlueColor;
  };
  for (size_t row = 0; row < 5; ++row) EXPECT_EQ(RowBackground(row), teamColour(Ai(static_cast<int>(row) + 1))) << row;
  EXPECT_EQ(RowBackground(5), teamColour(User()));
  EXPECT_EQ(RowText(5), Row(static_cast<int>(gm_->playerList.size()), User()));
}

TEST_F(Scoreboard, TagWithTwoColoursShowsTwoRowsAndEndsOnceWhenOneColourHoldsAll) {
  data_.match.tagModeColorCount = 2;
  StartMatch(GameManager::GameMode::标记);
  for (size_t row = 0; row < 6; ++row) EXPECT_EQ(RowShown(row), row < 2) << row;
  hud_->CheckScoreBoard();
  // All four colours are drawn; only the rows of the colours in play show.
  int32_t blue = 0, red = 0;
  for (const PlayerController* p : gm_->playerList) {
    blue += p->currentTagModeColor == PlayerController::TagModeColor::Blue;
    red += p->currentTagModeColor == PlayerController::TagModeColor::Red;
  }
  EXPECT_EQ(RowText(0), fmt::format("BLUE - {} Player", blue));
  EXPECT_EQ(RowText(1), fmt::format("RED - {} Player", red));
  EXPECT_EQ(RowBackground(0), hud_->scoreBoardBlueColor);
  EXPECT_EQ(RowBackground(1), hud_->scoreBoardRedColor);
  EXPECT_FALSE(User().isFirst);  // no crown in tag

  for (PlayerController* p : gm_->playerList) p->currentTagModeColor = PlayerController::TagModeColor::Blue;
  ASSERT_TRUE(hud_->IsInvoking("CheckScoreBoard"));
  hud_->CheckScoreBoard();
  EXPECT_EQ(RowText(0), fmt::format("BLUE - {} Player", gm_->playerCount));
  EXPECT_FALSE(hud_->IsInvoking("CheckScoreBoard"));
  EXPECT_EQ(RunStats::Get("tagWins"), 1);
  ASSERT_TRUE(hud_->customNotification->gameObject().activeSelf());
  EXPECT_EQ(hud_->customNotificationText->text, "BLUE Has Won The Game !");
  EXPECT_EQ(hud_->customNotification->color, hud_->scoreBoardBlueColor);
  Seconds(2.1f);
  EXPECT_EQ(RunStats::Get("tagWins"), 1);  // once: the refresh stopped
  EXPECT_FALSE(hud_->customNotification->gameObject().activeSelf());
  for (const PlayerController* p : gm_->playerList) EXPECT_FALSE(p->gameObject().activeSelf()) << p->playerIndex;
  EXPECT_EQ(gm_->lastGameMode, GameManager::GameMode::Last);
}

TEST_F(Scoreboard, RunawayDampingHitsTheBestPlacedAiInCircleFormOnly) {
  StartMatch();
  // Thresholds in single precision: 180 * 0.65f truncates to 116, not 117.
  for (PlayerController* p : {&User(), &Ai(1), &Ai(2)}) p->maxMass = 180;
  auto damp = [&](int32_t user, int32_t ai1, int32_t ai2) {
    User().currentMass = user;
    Ai(1).currentMass = ai1;
    Ai(2).currentMass = ai2;
    hud_->CheckFirstThreePlayer(User(), Ai(1), Ai(2));
  };
  damp(150, 117, 117);
  EXPECT_EQ(User().currentMass, 150);
  EXPECT_EQ(Ai(1).currentMass, 63);  // 180 * 0.35f
  EXPECT_EQ(Ai(2).currentMass, 117);
  damp(150, 117, 116);  // one at its threshold: nobody
  EXPECT_EQ(Ai(1).currentMass, 117);
  Ai(1).ChangeCharacterType(PlayerController::CharacterType::Ghost);
  damp(150, 140, 140);  // the picked AI is a ghost: left alone, nobody else tried
  EXPECT_EQ(Ai(1).currentMass, 140);
  EXPECT_EQ(Ai(2).currentMass, 140);
  // With the user second the first AI is picked.
  Ai(1).ChangeCharacterType(PlayerController::CharacterType::Circle);
  hud_->CheckFirstThreePlayer(Ai(2), User(), Ai(1));
  EXPECT_EQ(Ai(2).currentMass, 63);
}

TEST_F(Scoreboard, TheTenthPlayerAboveTheClosingMassClosesTheArenaWhileTheUserLives) {
  for (const bool userAlive : {false, true}) {
    SCOPED_TRACE(userAlive ? "user alive" : "user dead");
    TearDown();
    SetUp();
    StartMatch();
    const int32_t closing = hud_->closingMass;  // scene data
    ASSERT_GT(closing, 100);
    std::vector<int32_t> masses(gm_->playerList.size(), 100);
    for (size_t i = 1; i <= 10; ++i) masses[i] = closing;  // the tenth at exactly the closing mass: open
    SetMasses(masses);
    for (PlayerController* p : gm_->playerList) p->maxMass = 1000000;  // no runaway damping here
    hud_->CheckScoreBoard();
    EXPECT_FALSE(gm_->isClosingArena);
    for (int i = 1; i <= 10; ++i) Ai(i).currentMass = closing + 1;
    if (!userAlive) User().TakingDamage();
    hud_->CheckScoreBoard();
    EXPECT_EQ(gm_->isClosingArena, userAlive);
    EXPECT_EQ(hud_->IsInvoking("CheckScoreBoard"), !userAlive);
    if (!userAlive) continue;
    // The countdown reads 3, 2, 1, one a second, then every active blob dies.
    for (int digit = 3; digit >= 1; --digit) {
      EXPECT_EQ(hud_->closingDigit(), digit);
      EXPECT_EQ(hud_->closingArenaRemainingTimeText->text, std::to_string(digit));
      EXPECT_TRUE(hud_->closingArenaPanel->activeSelf());
      Seconds(1.0f);
    }
    Frames(2);
    EXPECT_FALSE(hud_->closingArenaPanel->activeSelf());
    for (const PlayerController* p : gm_->playerList) EXPECT_FALSE(p->gameObject().activeSelf()) << p->playerIndex;
  }
}

TEST_F(Scoreboard, ScoreTextFollowsTheUsersMass) {
  StartMatch();
  User().EatFood(123);
  EXPECT_EQ(hud_->scoreText->text, std::to_string(User().currentMass));
}

}  // namespace orb::test
