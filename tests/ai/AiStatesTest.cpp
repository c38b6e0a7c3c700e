// The patrol/attack/avoid state machine, stepped by hand on a live AI blob of
// the real game scene. Frames of 1/16 s keep the countdown arithmetic exact.
#include <cmath>
#include <set>

#include "AiFixture.h"

namespace orb::test {
namespace {

class AiStates : public AiFixture {
 protected:
  static constexpr float kStep = 0.0625f;

  void SetUp() override {
    AiFixture::SetUp();
    // The wall and corner cases below are worked out for this arena and size rule.
    data_.match.areaRangeX = {-250, 250};
    data_.match.areaRangeY = {-250, 250};
    data_.match.playerPrefab.sizeMultiplier = 1000.0f;
    Build();
    Frames(1, kStep);  // the frame time the hand-stepped states read
    ASSERT_EQ(Time::deltaTime(), kStep);
    own_ = &Place(1, glm::vec2(0.0f), 100);
    ai_ = &Brain(1);
    threat_ = &engine_->CreateObject("Threat");
  }

  // The 2D velocity the last steering pushes gave the blob.
  glm::vec2 Velocity() const { return own_->rb->velocity(); }
  void Rest() { own_->rb->SetVelocity(glm::vec2(0.0f)); }

  PlayerController* own_ = nullptr;
  AiController* ai_ = nullptr;
  GameObject* threat_ = nullptr;
};

TEST_F(AiStates, TransitionsAndWhatTheyClear) {
  enum S { Patrol, Attack, Avoid };
  enum Call { ToPatrol, ToAttack, ToAvoid };
  struct Case {
    S from;
    Call call;
    S to;
    bool clears;      // boost and bomb countdowns cleared
    bool newPatrol;   // the patrol state drew a fresh direction and timer
    bool hesitation;  // the avoiding state drew a fresh startTime
  };
  const Case cases[] = {
      {Patrol, ToPatrol, Patrol, false, false, false}, {Patrol, ToAttack, Attack, true, false, false},
      {Patrol, ToAvoid, Avoid, true, false, true},     {Attack, ToPatrol, Patrol, false, true, false},
      {Attack, ToAttack, Attack, false, false, false}, {Attack, ToAvoid, Avoid, true, false, true},
      {Avoid, ToPatrol, Patrol, false, true, false},   {Avoid, ToAttack, Attack, true, false, false},
      {Avoid, ToAvoid, Avoid, false, false, false},
  };
  const auto state = [&](S s) -> IAiState* {
    return s == Patrol ? static_cast<IAiState*>(ai_->patrolState)
           : s == Attack ? static_cast<IAiState*>(ai_->attackState)
                         : static_cast<IAiState*>(ai_->avoidingState);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " call " << c.call);
    ai_->currentState = state(c.from);
    ai_->attackBoostTimer = 1.5f;
    ai_->avoidBoostTimer = 2.5f;
    ai_->avoidBombTimer = 3.5f;
    ai_->checkAttackBoostTimer = ai_->checkAvoidBoostTimer = ai_->checkAvoidBombTimer = true;
    ai_->patrolState->timer = 99.0f;
    ai_->avoidingState->startTime = 9.0f;
    ai_->avoidingState->cornerTime = 1.25f;
    switch (c.call) {
      case ToPatrol: ai_->currentState->ToPatrolState(); break;
      case ToAttack: ai_->currentState->ToAttackState(); break;
      case ToAvoid: ai_->currentState->ToAvoidingState(); break;
    }
    EXPECT_EQ(ai_->currentState, state(c.to));
    EXPECT_EQ(ai_->checkAttackBoostTimer && ai_->checkAvoidBoostTimer && ai_->checkAvoidBombTimer, !c.clears);
    EXPECT_EQ(ai_->attackBoostTimer, c.clears ? 0.0f : 1.5f);
    EXPECT_EQ(ai_->avoidBoostTimer, c.clears ? 0.0f : 2.5f);
    EXPECT_EQ(ai_->avoidBombTimer, c.clears ? 0.0f : 3.5f);
    EXPECT_EQ(ai_->patrolState->timer != 99.0f, c.newPatrol);
    if (c.hesitation) {
      EXPECT_GE(ai_->avoidingState->startTime, 0.0f);
      EXPECT_LE(ai_->avoidingState->startTime, 0.2f);
    } else {
      EXPECT_EQ(ai_->avoidingState->startTime, 9.0f);
    }
    EXPECT_EQ(ai_->avoidingState->cornerTime, 1.25f);  // never touched by a transition
  }
}

TEST_F(AiStates, FreshPatrolDirectionsAndDurations) {
  std::set<float> durations;
  float lowest = 1.0f, highest = -1.0f;
  for (int i = 0; i < 400; ++i) {
    ai_->isChangePositionAI = true;
    ai_->patrolState->ChangePosition();
    const glm::vec3 v = ai_->patrolState->randomMovementVector;
    EXPECT_EQ(v.z, 0.0f);
    lowest = std::min({lowest, v.x, v.y});
    highest = std::max({highest, v.x, v.y});
    durations.insert(ai_->patrolState->timer);
    EXPECT_FALSE(ai_->isChangePositionAI);
  }
  EXPECT_GE(lowest, -1.0f);
  EXPECT_LE(highest, 1.0f);
  EXPECT_LT(lowest, -0.9f);
  EXPECT_GT(highest, 0.9f);
  EXPECT_EQ(durations, (std::set<float>{2.0f, 3.0f, 4.0f, 5.0f, 6.0f}));
}

TEST_F(AiStates, PatrolSteersAlongItsVectorAndTurnsAroundForTwoSeconds) {
  ASSERT_EQ(ai_->currentState, ai_->patrolState);
  PatrolState& patrol = *ai_->patrolState;
  patrol.randomMovementVector = glm::vec3(0.3f, -0.4f, 0.0f);
  patrol.timer = 5.0f;
  Rest();
  patrol.UpdateState();
  EXPECT_EQ(ai_->moveVector, glm::vec3(0.3f, 0.0f, -0.4f));
  const glm::vec2 v = glm::normalize(Velocity());
  EXPECT_NEAR(v.x, 0.6f, 1e-4f);
  EXPECT_NEAR(v.y, -0.8f, 1e-4f);
  EXPECT_EQ(patrol.timer, 5.0f - kStep);

  // A heavier teammate was touched: reversed, 2 s, and only once.
  ai_->ChangePositionPatrol();
  EXPECT_EQ(patrol.randomMovementVector, glm::vec3(-0.3f, 0.4f, 0.0f));
  EXPECT_EQ(patrol.timer, 2.0f);
  EXPECT_TRUE(ai_->isChangePositionAI);
  ai_->ChangePositionPatrol();
  EXPECT_EQ(patrol.randomMovementVector, glm::vec3(-0.3f, 0.4f, 0.0f));

  // The 2 s run out (32 frames of 1/16 s); the next frame draws a fresh
  // direction and clears the flag.
  for (int i = 0; i < 32; ++i) patrol.UpdateState();
  EXPECT_EQ(patrol.timer, 0.0f);
  EXPECT_TRUE(ai_->isChangePositionAI);
  patrol.UpdateState();
  EXPECT_FALSE(ai_->isChangePositionAI);
  EXPECT_NE(patrol.randomMovementVector, glm::vec3(-0.3f, 0.4f, 0.0f));
  EXPECT_GE(patrol.timer, 2.0f);
}

TEST_F(AiStates, TurnAroundOnlyWhilePatrollingOutOfTheCornerState) {
  PatrolState& patrol = *ai_->patrolState;
  patrol.randomMovementVector = glm::vec3(0.5f, 0.5f, 0.0f);
  patrol.timer = 4.0f;
  ai_->isCorner = true;
  ai_->ChangePositionPatrol();
  EXPECT_FALSE(ai_->isChangePositionAI);
  ai_->isCorner = false;
  ai_->currentState->ToAttackState();
  ai_->ChangePositionPatrol();
  EXPECT_FALSE(ai_->isChangePositionAI);
  EXPECT_EQ(patrol.randomMovementVector, glm::vec3(0.5f, 0.5f, 0.0f));
  EXPECT_EQ(patrol.timer, 4.0f);
}

TEST_F(AiStates, AttackHeadsStraightForTheGoal) {
  threat_->transform.SetPosition(glm::vec3(-30.0f, 40.0f, 0.0f));
  ai_->followGO = threat_;
  ai_->currentState->ToAttackState();
  Rest();
  ai_->currentState->UpdateState();
  EXPECT_NEAR(ai_->moveVector.x, -0.6f, 1e-6f);
  EXPECT_EQ(ai_->moveVector.y, 0.0f);
  EXPECT_NEAR(ai_->moveVector.z, 0.8f, 1e-6f);
  const glm::vec2 v = glm::normalize(Velocity());
  EXPECT_NEAR(v.x, -0.6f, 1e-4f);
  EXPECT_NEAR(v.y, 0.8f, 1e-4f);

  // Standing on the goal: a zero direction, no push.
  threat_->transform.SetPosition(own_->transform().Position());
  Rest();
  ai_->currentState->UpdateState();
  EXPECT_EQ(ai_->moveVector, glm::vec3(0.0f));
  EXPECT_EQ(Velocity(), glm::vec2(0.0f));
}

TEST_F(AiStates, RepeatedAttackCallsKeepAnArmedBoost) {
  ai_->currentState->ToAttackState();
  ai_->attackBoostTimer = 1.0f;
  ai_->checkAttackBoostTimer = true;
  for (int i = 0; i < 3; ++i) ai_->currentState->ToAttackState();
  EXPECT_TRUE(ai_->checkAttackBoostTimer);
  EXPECT_EQ(ai_->attackBoostTimer, 1.0f);
}

// startTime 0.1 s with frames of 1/16 s: 0.0375, then −0.025 (still hesitating),
// then exactly 0: the flight starts on the third frame.
TEST_F(AiStates, AvoidingHesitatesForStartTimePlusOneFrame) {
  threat_->transform.SetPosition(glm::vec3(10.0f, 0.0f, 0.0f));
  ai_->followGO = threat_;
  ai_->currentState->ToAvoidingState();
  AvoidingState& avoid = *ai_->avoidingState;
  avoid.startTime = 0.1f;
  avoid.cornerTime = 0.0f;
  ai_->moveVector = glm::vec3(0.0f, 0.0f, 1.0f);
  Rest();
  for (int i = 0; i < 2; ++i) {
    avoid.UpdateState();
    EXPECT_EQ(Velocity(), glm::vec2(0.0f)) << "frame " << i + 1;
    EXPECT_EQ(ai_->moveVector, glm::vec3(0.0f, 0.0f, 1.0f));
  }
  EXPECT_LT(avoid.startTime, 0.0f);
  avoid.UpdateState();
  EXPECT_EQ(avoid.startTime, 0.0f);
  EXPECT_EQ(ai_->moveVector, glm::vec3(1.0f, 0.0f, 0.0f));
  EXPECT_LT(Velocity().x, 0.0f);  // away from the threat
  EXPECT_NEAR(Velocity().y, 0.0f, 1e-6f);
}

// Re-entering avoiding while an earlier corner escape has time left: the blob
// flees at once along the stored direction, whatever wrote it.
TEST_F(AiStates, ReenteringMidCornerEscapeKeepsTheStoredDirection) {
  threat_->transform.SetPosition(glm::vec3(10.0f, 0.0f, 0.0f));
  ai_->followGO = threat_;
  ai_->avoidingState->cornerTime = 2.0f;
  ai_->currentState->ToAttackState();
  ai_->currentState->UpdateState();  // attack writes (1, 0, 0)
  ASSERT_EQ(ai_->moveVector, glm::vec3(1.0f, 0.0f, 0.0f));
  ai_->currentState->ToAvoidingState();
  ai_->avoidingState->startTime = 0.2f;
  EXPECT_EQ(ai_->avoidingState->cornerTime, 2.0f);

  threat_->transform.SetPosition(glm::vec3(0.0f, 10.0f, 0.0f));  // the threat moves
  Rest();
  ai_->currentState->UpdateState();
  EXPECT_EQ(ai_->moveVector, glm::vec3(1.0f, 0.0f, 0.0f));
  EXPECT_LT(Velocity().x, 0.0f);
  EXPECT_EQ(ai_->avoidingState->cornerTime, 2.0f - kStep);

  // 2 s later the escape is over and the direction follows the threat again.
  for (int i = 0; i < 40; ++i) ai_->currentState->UpdateState();
  EXPECT_EQ(ai_->avoidingState->cornerTime, 0.0f);
  EXPECT_EQ(ai_->moveVector, glm::vec3(0.0f, 0.0f, 1.0f));
}

// Mass 100: cell size 0.6, wall margin trunc(0.6 × 4.65) = 2, so with the
// arena at ±250 a blob is near a wall beyond ±242 (strictly).
TEST_F(AiStates, FleeingAlongWallsAndOutOfCorners) {
  ASSERT_EQ(gm_->areaRangeX[0], -250);
  ASSERT_EQ(gm_->areaRangeX[1], 250);
  ASSERT_EQ(gm_->areaRangeY[0], -250);
  ASSERT_EQ(gm_->areaRangeY[1], 250);
  ASSERT_FLOAT_EQ(own_->GetCellSize(), 0.6f);
  struct Case {
    glm::vec2 at;
    glm::vec2 toThreat;
    glm::vec3 lastMove;  // moveVector before the step
    glm::vec3 move;      // moveVector after it
    bool corner;
  };
  const Case cases[] = {
      {{0, 0}, {4, 3}, {0, 0, 1}, {0.8f, 0, 0.6f}, false},
      {{0, 243}, {4, -3}, {0, 0, 1}, {1, 0, 0}, false},       // top wall: along it
      {{0, 242}, {4, -3}, {0, 0, 1}, {0.8f, 0, -0.6f}, false},  // on the band's edge: not near
      {{-243, 0}, {4, 3}, {0, 0, 1}, {0, 0, 1}, false},       // left wall: along it
      {{0, -243}, {-4, 3}, {0, 0, 1}, {-1, 0, 0}, false},     // bottom wall
      {{243, 243}, {-4, -3}, {0, 0, 1}, {1, 0, 0}, true},     // corner, last move vertical: towards x = 0
      {{-243, -243}, {4, 3}, {1, 0, 0}, {0, 0, -1}, true},    // corner, last move horizontal: towards y = 0
      {{243, 243}, {-4, 0}, {0, 0, 1}, {0, 0, 0}, true},      // threat at the blob's y: no direction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at.x << "," << c.at.y);
    MoveTo(*own_, c.at);
    threat_->transform.SetPosition(glm::vec3(c.at + c.toThreat, 0.0f));
    ai_->followGO = threat_;
    ai_->currentState = ai_->avoidingState;
    ai_->avoidingState->startTime = 0.0f;
    ai_->avoidingState->cornerTime = 0.0f;
    ai_->moveVector = c.lastMove;
    Rest();
    ai_->currentState->UpdateState();
    EXPECT_NEAR(ai_->moveVector.x, c.move.x, 1e-6f);
    EXPECT_EQ(ai_->moveVector.y, 0.0f);
    EXPECT_NEAR(ai_->moveVector.z, c.move.z, 1e-6f);
    EXPECT_EQ(ai_->avoidingState->cornerTime, c.corner ? 3.0f : 0.0f);
    const glm::vec2 v = Velocity();
    if (c.move == glm::vec3(0.0f)) {
      EXPECT_EQ(v, glm::vec2(0.0f));
    } else {
      EXPECT_GT(glm::dot(glm::normalize(v), -glm::vec2(c.move.x, c.move.z)), 0.9999f);
    }
  }

  // During the escape the direction is kept even when the threat moves.
  MoveTo(*own_, {243.0f, 243.0f});
  threat_->transform.SetPosition(glm::vec3(239.0f, 240.0f, 0.0f));
  ai_->avoidingState->cornerTime = 0.0f;
  ai_->moveVector = glm::vec3(0.0f, 0.0f, 1.0f);
  ai_->currentState->UpdateState();
  ASSERT_EQ(ai_->moveVector, glm::vec3(1.0f, 0.0f, 0.0f));
  threat_->transform.SetPosition(glm::vec3(243.0f, 230.0f, 0.0f));
  ai_->currentState->UpdateState();
  EXPECT_EQ(ai_->moveVector, glm::vec3(1.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace orb::test
