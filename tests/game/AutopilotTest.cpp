// The pilot of the user's blob: the AI brain at Professional skill, steering
// through the joystick and pressing boost and bomb like the HUD's buttons;
// it flies each life and stops at each death.
#include "GameFixture.h"
#include "controls/VirtualJoystick.h"
#include "hud/InGameUIManager.h"
#include "platform/ui/Selectable.h"
#include "match/Bomb.h"
#include "app/Autopilot.h"

namespace orb::test {

class Pilot : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    BuildGameScene(*engine_, data_, WithRunHarness({.autopilot = true}));
    Frames(1);
    gm_ = GameManager::instance;
    ASSERT_NE(gm_, nullptr);
    pilot_ = gm_->gameObject().GetComponent<Autopilot>();
    ASSERT_NE(pilot_, nullptr);
    stick_ = pilot_->joystick;
    ASSERT_NE(stick_, nullptr);
    brain_ = pilot_->brain();
  }
  // The pilot goes through the menu by its buttons (daily bonus, the first
  // Play's tutorial, the connecting display) into a match.
  void UntilInMatch(float maxSeconds = 20.0f) {
    for (int i = 0; i < static_cast<int>(maxSeconds * 60.0f); ++i) {
      if (gm_->currentGameState == GameManager::GameState::Game && User().gameObject().activeSelf()) {
        Frames(1);  // the pilot takes the new life over in its next update
        return;
      }
      Frames(1);
    }
    FAIL() << "no match after " << maxSeconds << " s";
  }
  // Arms one countdown of the brain to fire in the next frame, with a goal.
  void ArmNow(IAiState* state, bool AiController::*flag, float AiController::*timer) {
    brain_->currentState = state;
    brain_->followGO = &Ai(1).gameObject();
    brain_->isCanBoost = true;
    brain_->*flag = true;
    brain_->*timer = 0.0f;
  }
  Autopilot* pilot_ = nullptr;
  VirtualJoystick* stick_ = nullptr;
  AiController* brain_ = nullptr;
};

TEST_F(Pilot, TheBrainSteersTheUsersBlobThroughTheJoystick) {
  UntilInMatch();
  Seconds(0.5f);
  PlayerController& user = User();
  ASSERT_TRUE(user.gameObject().activeSelf());
  EXPECT_EQ(brain_->playerController, &user);
  EXPECT_EQ(brain_->skillLevel, AiController::SkillLevel::Professional);
  EXPECT_EQ(user.aiController, nullptr);  // still the user's blob
  EXPECT_TRUE(brain_->IsInvoking("GetClosestObject"));
  EXPECT_TRUE(brain_->IsInvoking("CheckFollowGO"));
  const glm::vec3 start = user.transform().Position();
  int held = 0, alive = 0;
  for (int i = 0; i < 240; ++i) {
    Frames(1);
    if (!user.gameObject().activeSelf()) break;
    ++alive;
    if (!stick_->isClicked) {
      EXPECT_EQ(stick_->InputDirection, glm::vec3(0.0f));
      continue;
    }
    ++held;
    // Along moveVector, or against it while fleeing (the decision may have
    // switched the state after the steering in the same frame).
    EXPECT_TRUE(stick_->InputDirection == brain_->moveVector || stick_->InputDirection == -brain_->moveVector);
  }
  ASSERT_GT(alive, 60) << "the user's blob died at once";
  EXPECT_GT(held, alive * 5 / 6);
  EXPECT_GT(glm::distance(user.transform().Position(), start), 20.0f);
}

TEST_F(Pilot, CountdownsPressBoostAndBombLikeTheButtons) {
  UntilInMatch();
  Seconds(0.5f);
  PlayerController& user = User();
  user.isHaveShield = false;
  const int64_t boosts = RunStats::Get("userBoosts");
  user.isCanBoost = true;
  InGameUIManager::instance->CheckPlayerUI();  // the buttons' refresh sees it
  ArmNow(brain_->attackState, &AiController::checkAttackBoostTimer, &AiController::attackBoostTimer);
  Frames(1);
  EXPECT_EQ(RunStats::Get("userBoosts"), boosts + 1);
  EXPECT_FALSE(user.isCanBoost);

  // The bomb button throws only with bombs in stock.
  const int64_t bombs = RunStats::Get("userBombsThrown");
  user.isCanThrowBomb = true;
  user.bombCount = 0;
  InGameUIManager::instance->CheckPlayerUI();
  EXPECT_FALSE(InGameUIManager::instance->bombButton->interactable);
  ArmNow(brain_->avoidingState, &AiController::checkAvoidBombTimer, &AiController::avoidBombTimer);
  Frames(1);
  EXPECT_EQ(RunStats::Get("userBombsThrown"), bombs);
  EXPECT_FALSE(user.myBomb->gameObject().activeSelf());
  user.bombCount = 2;
  InGameUIManager::instance->CheckPlayerUI();
  ArmNow(brain_->avoidingState, &AiController::checkAvoidBombTimer, &AiController::avoidBombTimer);
  Frames(1);
  EXPECT_EQ(RunStats::Get("userBombsThrown"), bombs + 1);
  EXPECT_EQ(user.bombCount, 1);
  EXPECT_TRUE(user.myBomb->gameObject().activeSelf());
}

TEST_F(Pilot, FliesEachLifeAndStopsAtEachDeath) {
  UntilInMatch();
  Seconds(0.5f);
  PlayerController& user = User();
  user.TakingDamage();
  Frames(1);
  EXPECT_FALSE(brain_->IsInvoking("GetClosestObject"));
  EXPECT_FALSE(brain_->IsInvoking("CheckFollowGO"));
  EXPECT_FALSE(stick_->isClicked);
  // The pilot reads the statistics and leaves them; back on the menu it
  // presses Play, and the next match brings the user back, and the brain with it.
  Seconds(1.3f);
  ASSERT_TRUE(InGameUIManager::instance->playerStatisticPanel->activeSelf());
  UntilInMatch();
  EXPECT_GE(RunStats::Get("pilotPlays"), 2);
  EXPECT_TRUE(brain_->IsInvoking("GetClosestObject"));
  Seconds(0.5f);
  EXPECT_TRUE(stick_->isClicked || brain_->currentState == brain_->avoidingState);
}

}  // namespace orb::test
