// The match-feel measures of headless runs, on a set-up encounter: a rival
// in view, coming near, leaving and coming back; a kill and a death.
#include "GameFixture.h"
#include "app/MatchFeel.h"

namespace orb::test {

class MatchFeelTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Build();
    gm_->StartGame();
    Frames(1);
    ClearArena();
    feel_ = &gm_->gameObject().AddComponent<MatchFeel>();
  }
  static double Measure(const char* name) { return RunStats::Measures().at(name); }
  MatchFeel* feel_ = nullptr;
};

TEST_F(MatchFeelTest, CountsRivalsOnScreenEncountersLivesAndTheFirstKill) {
  PlayerController& user = User();
  PlayerController& rival = Ai(1);
  Place(user, {0.0f, 0.0f}, 10);
  // Off screen: nothing to count.
  Place(rival, {0.0f, 200.0f}, 10);
  Frames(60);
  EXPECT_EQ(Measure("feelRivalsOnScreen"), 0.0);
  EXPECT_EQ(Measure("feelEncounters"), 0.0);

  // On screen but further than a quarter of the view height: seen, not met.
  const float quarter = gm_->mainCamera->orthographicSize * 0.5f;
  Place(rival, {quarter + 10.0f, 0.0f}, 10);
  Frames(60);
  EXPECT_NEAR(Measure("feelRivalsOnScreen"), 0.5, 0.02);  // half of the 120 frames sampled
  EXPECT_EQ(Measure("feelEncounters"), 0.0);

  // Near: one encounter however long it stays; away and back: a second.
  Place(rival, {8.0f, 0.0f}, 10);
  Frames(30);
  EXPECT_EQ(Measure("feelEncounters"), 1.0);
  Place(rival, {0.0f, 200.0f}, 10);
  Frames(2);
  Place(rival, {-8.0f, 0.0f}, 10);
  Frames(2);
  EXPECT_EQ(Measure("feelEncounters"), 2.0);
  EXPECT_NEAR(Measure("feelSecondsBetweenEncounters"), Measure("feelUserSecondsAlive") / 2.0, 1e-9);

  // A kill 3 s into the life, then the user's death ends the life.
  const double firstKillAt = Measure("feelUserSecondsAlive");
  user.totalKill = 1;
  Frames(1);
  user.TakingDamage();
  Frames(2);
  EXPECT_EQ(Measure("feelLivesEnded"), 1.0);
  EXPECT_EQ(Measure("feelLivesWithAKill"), 1.0);
  EXPECT_NEAR(Measure("feelFirstKillSeconds"), firstKillAt + kFrame, 1e-4);
  EXPECT_NEAR(Measure("feelAverageLifeSeconds"), Measure("feelUserSecondsAlive"), 1e-9);
}

}  // namespace orb::test
