// Goal search, decisions and the boost/bomb countdowns of the AI brain, on
// the real game scene with real physics queries.
#include <cmath>
#include <set>

#include "AiFixture.h"

namespace orb::test {
namespace {

class AiTargeting : public AiFixture {
 protected:
  void SetUp() override {
    AiFixture::SetUp();
    Build();
    k_ = gm_->eatingTolerance;
  }

  // The AI under test: blob 1, a circle of mass 100 at the origin, patrolling.
  AiController& Own(int32_t mass = 100, Skill skill = Skill::Beginner) {
    Place(1, glm::vec2(0.0f), mass);
    AiController& ai = Brain(1);
    ai.skillLevel = skill;
    return ai;
  }

  // A mass m for which share·k·m, in the game's float arithmetic, is a whole
  // number: the exact boundary of a share rule.
  int32_t MassWithWholeShare(float share) const {
    for (int32_t m = 1000; m < 20000; ++m) {
      const float bound = share * k_ * static_cast<float>(m);
      if (bound == std::floor(bound)) return m;
    }
    ADD_FAILURE() << "no mass gives a whole boundary for share " << share;
    return 1000;
  }

  float k_ = 0.0f;
};

// ---------------------------------------------------------------- goal search

TEST_F(AiTargeting, CircleWatchesTheNearestGhostOverAHeavierNearerCircle) {
  AiController& ai = Own();
  Place(2, {8.0f, 0.0f}, 3000);              // heavy circle, nearest of all
  MakeGhost(Place(3, {25.0f, 0.0f}, 50));    // ghost, farther
  MakeGhost(Place(4, {0.0f, -20.0f}, 60));   // the nearest ghost
  ai.GetClosestObject();
  ASSERT_EQ(ai.followGO, &Blob(4).gameObject());
  EXPECT_TRUE(ai.isCanBoost);  // 20 units is inside a beginner's 0.97·r

  // A circle flees a ghost; with bombs in stock it arms the bomb countdown.
  ai.CheckFollowGO();
  EXPECT_EQ(ai.currentState, ai.avoidingState);
  EXPECT_TRUE(ai.checkAvoidBombTimer);
  EXPECT_GE(ai.avoidBombTimer, 3.0f);
  EXPECT_FALSE(ai.checkAvoidBoostTimer);

  // In the corner state it patrols instead.
  ai.isCorner = true;
  ai.CheckFollowGO();
  EXPECT_EQ(ai.currentState, ai.patrolState);
}

TEST_F(AiTargeting, WithoutBombsAFleeingCircleArmsTheBoostInstead) {
  AiController& ai = Own(100, Skill::Normal);
  MakeGhost(Place(2, {15.0f, 0.0f}, 50));
  Blob(1).bombCount = 0;
  ai.GetClosestObject();
  ai.CheckFollowGO();
  EXPECT_EQ(ai.currentState, ai.avoidingState);
  EXPECT_FALSE(ai.checkAvoidBombTimer);
  EXPECT_TRUE(ai.checkAvoidBoostTimer);
  EXPECT_GE(ai.avoidBoostTimer, 2.0f);
  EXPECT_LT(ai.avoidBoostTimer, 5.0f);
}

TEST_F(AiTargeting, GhostForgetsMegaFoodAndACircleGoesForIt) {
  AiController& ai = Own();
  GameObject& food = MegaFood({10.0f, 0.0f});
  ai.currentState->ToAttackState();
  MakeGhost(Blob(1));
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, nullptr);
  EXPECT_EQ(ai.currentState, ai.patrolState);

  Blob(1).ChangeCharacterType(Shape::Circle);
  ai.isCanBoost = true;
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &food);
  EXPECT_FALSE(ai.isCanBoost);  // food is never a boost goal
  ai.CheckFollowGO();
  EXPECT_EQ(ai.currentState, ai.attackState);
}

TEST_F(AiTargeting, CircleTakesFoodOnlyWhenNearerThanTheRivalOverRootTwo) {
  AiController& ai = Own();
  Place(2, {20.0f, 0.0f}, 50);  // squared distance 400
  // Twice the food's squared distance equal to the rival's: the rival.
  GameObject& even = MegaFood({10.0f, 10.0f});
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &Blob(2).gameObject());
  even.SetActive(false);

  GameObject& nearer = MegaFood({10.0f, 9.5f});
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &nearer);

  // A ghost takes the rival whatever the distances.
  MakeGhost(Blob(1));
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &Blob(2).gameObject());
}

TEST_F(AiTargeting, OnlyAProfessionalSeesGhostBonusesAndNeverOverARival) {
  AiController& ai = Own(100, Skill::Beginner);
  GameObject& bonus = GhostBonus({12.0f, 0.0f});
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, nullptr);

  ai.skillLevel = Skill::Professional;
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &bonus);
  ai.CheckFollowGO();
  EXPECT_EQ(ai.currentState, ai.attackState);

  // The bonus replaces a food goal ...
  MegaFood({5.0f, 0.0f});
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &bonus);
  // ... but not a rival goal.
  Place(2, {-6.0f, 0.0f}, 50);
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &Blob(2).gameObject());
}

TEST_F(AiTargeting, BlobsAtMaximumSizeIgnoreEachOther) {
  const int32_t maxed = Blob(1).maxMass;  // cell size at its cap
  AiController& ai = Own(maxed);
  ASSERT_EQ(Blob(1).GetCellSize(), Blob(1).GetMaxCellSize());
  Place(2, {30.0f, 0.0f}, maxed + 500);
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, nullptr);

  // Either one below the cap: a goal again.
  Blob(2).currentMass = maxed - 2000;
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &Blob(2).gameObject());
  Blob(2).currentMass = maxed + 500;
  Blob(1).currentMass = 100;
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &Blob(2).gameObject());

  // A fleeing AI keeps a maxed threat: the rule does not apply to fleeing.
  Blob(1).currentMass = maxed;
  ai.currentState->ToAvoidingState();
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &Blob(2).gameObject());
  EXPECT_EQ(ai.currentState, ai.avoidingState);
}

TEST_F(AiTargeting, HeaviestRivalFirstAndTiesKeepTheQueryOrder) {
  AiController& ai = Own(1000);
  // Query order is the order the colliders were made in: blob 2 before blob 3.
  Place(3, {10.0f, 0.0f}, 200);
  Place(2, {30.0f, 0.0f}, 200);
  Place(4, {5.0f, 0.0f}, 150);
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &Blob(2).gameObject());  // not the nearer blob 3 of equal mass

  Place(6, {-35.0f, 0.0f}, 201);
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &Blob(6).gameObject());

  // A crowd of equal masses, large enough that an unstable sort reorders it.
  const int last = static_cast<int>(gm_->playerList.size()) - 1;
  for (int i = 2; i <= last; ++i) {
    const float a = 6.2832f * static_cast<float>(i) / static_cast<float>(last);
    Place(i, {20.0f * std::cos(a), 20.0f * std::sin(a)}, 200);
  }
  ai.GetClosestObject();
  ASSERT_GE(ai.mPlayercolliders2D.size(), 17u);
  EXPECT_EQ(ai.followGO, &Blob(2).gameObject());
}

TEST_F(AiTargeting, NearestMegaFoodEarlierHitWinsATie) {
  AiController& ai = Own();
  GameObject& first = MegaFood({10.0f, 0.0f});
  MegaFood({-10.0f, 0.0f});
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &first);
  GameObject& nearer = MegaFood({0.0f, -9.99f});
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &nearer);
}

TEST_F(AiTargeting, QueryHitsMapToTheirBlobs) {
  // Every blob's object names it, whatever the order the objects lie in
  // memory; a body part, another object and null name none.
  for (PlayerController* p : gm_->playerList) EXPECT_EQ(gm_->BlobOfObject(&p->gameObject()), p);
  const GameObject& body = Blob(3).circleCollider->gameObject();
  ASSERT_NE(&body, &Blob(3).gameObject());
  EXPECT_EQ(gm_->BlobOfObject(&body), nullptr);
  EXPECT_EQ(gm_->BlobOfObject(&gm_->gameObject()), nullptr);
  EXPECT_EQ(gm_->BlobOfObject(nullptr), nullptr);
  // A blob taken off the list names nothing more; the others keep theirs.
  PlayerController* gone = gm_->playerList[2];
  gm_->playerList.erase(gm_->playerList.begin() + 2);
  EXPECT_EQ(gm_->BlobOfObject(&gone->gameObject()), nullptr);
  for (PlayerController* p : gm_->playerList) EXPECT_EQ(gm_->BlobOfObject(&p->gameObject()), p);
  gm_->playerList.insert(gm_->playerList.begin() + 2, gone);
  EXPECT_EQ(gm_->BlobOfObject(&gone->gameObject()), gone);
}

TEST_F(AiTargeting, ColourFilterByMode) {
  using Team = PlayerController::TeamModeColor;
  using Tag = PlayerController::TagModeColor;
  struct Case {
    Mode mode;
    bool sameColour;
    bool seen;
  };
  const Case cases[] = {
      {Mode::自由, true, true},  {Mode::团队, true, false}, {Mode::团队, false, true},
      {Mode::标记, true, false}, {Mode::标记, false, true}, {Mode::Last, false, false},
  };
  AiController& ai = Own();
  PlayerController& rival = Place(2, {10.0f, 0.0f}, 50);
  for (const Case& c : cases) {
    gm_->currentGameMode = c.mode;
    Blob(1).currentTeamModeColor = Team::Blue;
    Blob(1).currentTagModeColor = Tag::Green;
    rival.currentTeamModeColor = c.sameColour ? Team::Blue : Team::Red;
    rival.currentTagModeColor = c.sameColour ? Tag::Green : Tag::Purple;
    ai.followGO = nullptr;
    ai.GetClosestObject();
    EXPECT_EQ(ai.followGO != nullptr, c.seen) << "mode " << static_cast<int>(c.mode) << " same " << c.sameColour;
  }
}

TEST_F(AiTargeting, BoostRangeBySkillWhileSearching) {
  struct Case {
    float share;  // where the rival's body edge sits, as a share of r
    Skill skill;
    bool canBoost;
  };
  const Case cases[] = {
      {0.72f, Skill::Professional, true}, {0.82f, Skill::Professional, false}, {0.82f, Skill::Normal, true},
      {0.92f, Skill::Normal, false},      {0.92f, Skill::Beginner, true},      {0.99f, Skill::Beginner, false},
  };
  AiController& ai = Own();
  PlayerController& rival = Place(2, {0.0f, 0.0f}, 50);
  const float r = SearchRadius(Blob(1));
  for (const Case& c : cases) {
    ai.skillLevel = c.skill;
    MoveTo(rival, {c.share * r + BodyRadius(rival), 0.0f});
    ai.GetClosestObject();
    ASSERT_EQ(ai.followGO, &rival.gameObject());
    EXPECT_EQ(ai.isCanBoost, c.canBoost) << "share " << c.share << " skill " << static_cast<int>(c.skill);
  }
}

TEST_F(AiTargeting, FleeingKeepsItsThreatWithin1_3RadiiWhoeverComesNearer) {
  AiController& ai = Own();
  PlayerController& threat = Place(2, {0.0f, 0.0f}, 5000);
  const float r = SearchRadius(Blob(1));
  MoveTo(threat, {1.25f * r, 0.0f});  // beyond r, inside 1.3·r
  Place(3, {0.0f, 10.0f}, 6000);      // heavier and nearer
  ai.followGO = &threat.gameObject();
  ai.currentState->ToAvoidingState();
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, &threat.gameObject());
  EXPECT_EQ(ai.currentState, ai.avoidingState);
  EXPECT_FALSE(ai.isCanBoost);

  MoveTo(threat, {1.3f * r + BodyRadius(threat) + 0.5f, 0.0f});
  ai.GetClosestObject();
  EXPECT_EQ(ai.followGO, nullptr);
  EXPECT_EQ(ai.currentState, ai.patrolState);
}

TEST_F(AiTargeting, BoostRangeBySkillWhileFleeing) {
  struct Case {
    float share;
    Skill skill;
    bool canBoost;
  };
  const Case cases[] = {
      {0.865f, Skill::Professional, true}, {0.865f, Skill::Normal, true}, {0.865f, Skill::Beginner, false},
      {0.90f, Skill::Professional, true},  {0.90f, Skill::Normal, false}, {0.94f, Skill::Professional, false},
  };
  AiController& ai = Own();
  PlayerController& threat = Place(2, {0.0f, 0.0f}, 5000);
  const float r = SearchRadius(Blob(1));
  for (const Case& c : cases) {
    ai.skillLevel = c.skill;
    MoveTo(threat, {0.0f, c.share * r + BodyRadius(threat)});
    ai.followGO = &threat.gameObject();
    ai.currentState->ToAvoidingState();
    ai.GetClosestObject();
    ASSERT_EQ(ai.followGO, &threat.gameObject());
    EXPECT_EQ(ai.isCanBoost, c.canBoost) << "share " << c.share << " skill " << static_cast<int>(c.skill);
  }
}

// ---------------------------------------------------------------- decisions

// Both circles: who can eat whom decides, with k = eatingTolerance.
TEST_F(AiTargeting, DecisionBetweenCirclesAtTheExactBoundaries) {
  enum class Expect { Patrol, Attack, Avoid };
  const int32_t at03 = MassWithWholeShare(0.3f);
  const int32_t at044 = MassWithWholeShare(0.44f);
  const auto bound = [&](float share, int32_t m) { return static_cast<int32_t>(share * k_ * static_cast<float>(m)); };
  const auto eats = [&](int32_t m) {  // the smallest target mass t with k·t > m
    int32_t t = 1;
    while (!(k_ * static_cast<float>(t) > static_cast<float>(m))) ++t;
    return t;
  };
  struct Case {
    int32_t m, t;
    bool corner;
    Expect expect;
    bool attackBoost;
    bool avoidBoost;
  };
  const int32_t kOfM = bound(1.0f, 1000);  // k·m is whole for m = 1000
  ASSERT_EQ(k_ * 1000.0f, static_cast<float>(kOfM));
  const Case cases[] = {
      {1000, eats(1000), false, Expect::Avoid, false, true},
      {1000, eats(1000) - 1, false, Expect::Patrol, false, false},  // nobody eats
      {1000, eats(1000), true, Expect::Patrol, false, false},
      {1000, kOfM, false, Expect::Patrol, false, false},  // t = k·m: neither
      {1000, kOfM - 1, false, Expect::Attack, true, false},
      {1000, kOfM - 1, true, Expect::Patrol, false, false},
      {at03, bound(0.3f, at03), false, Expect::Attack, false, false},  // t = 0.3·k·m: worth it
      {at03, bound(0.3f, at03) - 1, false, Expect::Patrol, false, false},
      {at044, bound(0.44f, at044), false, Expect::Attack, false, false},  // no boost at 0.44·k·m
      {at044, bound(0.44f, at044) + 1, false, Expect::Attack, true, false},
  };
  AiController& ai = Own();
  PlayerController& target = Place(2, {15.0f, 0.0f}, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "m " << c.m << " t " << c.t << " corner " << c.corner);
    ai.currentState->ToPatrolState();
    ai.ClearTimers();
    Blob(1).currentMass = c.m;
    target.currentMass = c.t;
    ai.followGO = &target.gameObject();
    ai.isCorner = c.corner;
    ai.isCanBoost = true;
    ai.CheckFollowGO();
    const IAiState* want = c.expect == Expect::Attack  ? static_cast<IAiState*>(ai.attackState)
                           : c.expect == Expect::Avoid ? static_cast<IAiState*>(ai.avoidingState)
                                                       : static_cast<IAiState*>(ai.patrolState);
    EXPECT_EQ(ai.currentState, want);
    EXPECT_EQ(ai.checkAttackBoostTimer, c.attackBoost);
    EXPECT_EQ(ai.checkAvoidBoostTimer, c.avoidBoost);
    EXPECT_FALSE(ai.checkAvoidBombTimer);
    EXPECT_EQ(ai.followGO, &target.gameObject());
  }
}

TEST_F(AiTargeting, GhostDecisionsBySkillAndGhostTime) {
  struct Case {
    bool ownGhost, targetGhost;
    bool timeLeft;  // ghostTimer above minGhostTime
    Skill skill;
    int32_t m, t;
    bool attack, avoid;
  };
  const Case cases[] = {
      {true, true, true, Skill::Professional, 100, 50, false, false},  // two ghosts: patrol
      {true, false, true, Skill::Normal, 100, 5000, true, false},
      {true, false, false, Skill::Beginner, 100, 5000, true, false},
      {true, false, false, Skill::Normal, 5000, 100, false, true},
      {true, false, false, Skill::Professional, 100, 5000, false, true},
      {true, false, false, Skill::Professional, 5000, 5000, true, false},
  };
  AiController& ai = Own();
  PlayerController& target = Place(2, {15.0f, 0.0f}, 50);
  PlayerController& own = Blob(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "skill " << static_cast<int>(c.skill) << " m " << c.m << " t " << c.t);
    ai.currentState->ToPatrolState();
    own.ChangeCharacterType(c.ownGhost ? Shape::Ghost : Shape::Circle);
    target.ChangeCharacterType(c.targetGhost ? Shape::Ghost : Shape::Circle);
    own.ghostTimer = c.timeLeft ? own.minGhostTime + 0.5f : own.minGhostTime;
    own.currentMass = c.m;
    target.currentMass = c.t;
    ai.skillLevel = c.skill;
    ai.followGO = &target.gameObject();
    ai.isCanBoost = true;
    ai.CheckFollowGO();
    EXPECT_EQ(ai.currentState == ai.attackState, c.attack);
    EXPECT_EQ(ai.currentState == ai.avoidingState, c.avoid);
    EXPECT_FALSE(ai.checkAttackBoostTimer || ai.checkAvoidBoostTimer || ai.checkAvoidBombTimer);
  }
}

TEST_F(AiTargeting, ItemGoalsAreAttackedAndVanishedGoalsDropped) {
  AiController& ai = Own();
  GameObject& food = MegaFood({10.0f, 0.0f});
  GameObject& bonus = GhostBonus({-10.0f, 0.0f});
  for (GameObject* item : {&food, &bonus}) {
    ai.currentState->ToPatrolState();
    ai.followGO = item;
    ai.CheckFollowGO();
    EXPECT_EQ(ai.currentState, ai.attackState) << item->tag;
  }
  bonus.SetActive(false);
  ai.CheckFollowGO();
  EXPECT_EQ(ai.followGO, nullptr);
  EXPECT_EQ(ai.currentState, ai.patrolState);
}

// Every countdown is a whole number of seconds from its skill's range, and a
// running one is not drawn again.
TEST_F(AiTargeting, CountdownLengthsFollowTheSkillTables) {
  struct Row {
    const char* name;
    float AiController::*timer;
    int32_t lo[3], hi[3];  // Beginner, Normal, Professional
  };
  const Row rows[] = {
      {"attack boost", &AiController::attackBoostTimer, {3, 2, 1}, {7, 6, 3}},
      {"avoid boost", &AiController::avoidBoostTimer, {3, 2, 1}, {6, 5, 4}},
      {"avoid bomb", &AiController::avoidBombTimer, {3, 2, 1}, {7, 6, 4}},
  };
  AiController& ai = Own(1000);
  PlayerController& target = Place(2, {15.0f, 0.0f}, 500);
  for (const Row& row : rows) {
    const bool bomb = row.timer == &AiController::avoidBombTimer;
    const bool attack = row.timer == &AiController::attackBoostTimer;
    target.currentMass = attack ? 500 : 5000;
    target.ChangeCharacterType(bomb ? Shape::Ghost : Shape::Circle);
    for (int s = 0; s < 3; ++s) {
      SCOPED_TRACE(testing::Message() << row.name << " skill " << s);
      ai.skillLevel = static_cast<Skill>(s);
      ai.followGO = &target.gameObject();
      ai.isCanBoost = true;
      ai.ClearTimers();
      std::set<float> seen;
      for (int i = 0; i < 300; ++i) {
        ai.*row.timer = 0.0f;
        ai.CheckFollowGO();
        seen.insert(ai.*row.timer);
      }
      std::set<float> want;
      for (int32_t v = row.lo[s]; v < row.hi[s]; ++v) want.insert(static_cast<float>(v));
      EXPECT_EQ(seen, want);
      const float running = ai.*row.timer;
      ai.CheckFollowGO();
      EXPECT_EQ(ai.*row.timer, running);
    }
  }
}

// ---------------------------------------------------------------- countdowns

TEST_F(AiTargeting, CountdownsPauseWhilePatrollingOrOutOfBoostRangeAndFireInOrder) {
  AiController& ai = Own();
  const float dt = Time::deltaTime();
  ASSERT_GT(dt, 0.0f);
  ai.currentState->ToAttackState();  // clears everything
  ai.attackBoostTimer = 1.0f;
  ai.checkAttackBoostTimer = true;

  ai.isCanBoost = false;
  ai.CheckTimer();
  EXPECT_EQ(ai.attackBoostTimer, 1.0f);
  ai.isCanBoost = true;
  ai.CheckTimer();
  EXPECT_FLOAT_EQ(ai.attackBoostTimer, 1.0f - dt);
  ai.currentState = ai.patrolState;
  ai.CheckTimer();
  EXPECT_FLOAT_EQ(ai.attackBoostTimer, 1.0f - dt);
  ai.currentState = ai.attackState;

  // All three run out in the same frame; each is reset and disarmed. A bomb
  // countdown with an empty stock throws nothing.
  Blob(1).bombCount = 0;
  ai.attackBoostTimer = ai.avoidBoostTimer = ai.avoidBombTimer = 0.5f * dt;
  ai.checkAttackBoostTimer = ai.checkAvoidBoostTimer = ai.checkAvoidBombTimer = true;
  for (int i = 0; i < 2; ++i) ai.CheckTimer();
  EXPECT_FALSE(ai.checkAttackBoostTimer || ai.checkAvoidBoostTimer || ai.checkAvoidBombTimer);
  EXPECT_EQ(ai.attackBoostTimer, 0.0f);
  EXPECT_EQ(ai.avoidBoostTimer, 0.0f);
  EXPECT_EQ(ai.avoidBombTimer, 0.0f);
  EXPECT_EQ(Blob(1).bombCount, 0);
}

// ---------------------------------------------------------------- rhythms

TEST_F(AiTargeting, ChecksRunOnTheirRhythmAndAVanishedGoalIsDroppedWithinADecision) {
  PlayerController& prey = Place(2, {30.0f, 0.0f}, 400);
  Brain(2).OnDeath();  // the prey's own brain stays out of the way
  AiController& ai = Own(1000);
  EXPECT_TRUE(ai.IsInvoking("GetClosestObject"));
  EXPECT_TRUE(ai.IsInvoking("CheckFollowGO"));
  EXPECT_EQ(ai.currentState, ai.patrolState);

  Frames(13);  // 0.22 s: no goal search yet
  EXPECT_EQ(ai.followGO, nullptr);
  Frames(3);  // 0.27 s: searched once
  EXPECT_EQ(ai.followGO, &prey.gameObject());
  EXPECT_EQ(ai.currentState, ai.patrolState);
  Frames(3);  // 0.32 s: the second decision has seen the goal
  EXPECT_EQ(ai.currentState, ai.attackState);
  Frames(1);
  const glm::vec2 toPrey = glm::normalize(glm::vec2(prey.transform().Position() - Blob(1).transform().Position()));
  EXPECT_GT(glm::dot(glm::vec2(ai.moveVector.x, ai.moveVector.z), toPrey), 0.99f);

  prey.TakingDamage(nullptr);
  ASSERT_FALSE(prey.gameObject().activeSelf());
  Frames(10);  // one decision period and a frame
  EXPECT_EQ(ai.followGO, nullptr);
  EXPECT_EQ(ai.currentState, ai.patrolState);

  // Death stops both checks; a new life starts them again, in patrol.
  Blob(1).TakingDamage(nullptr);
  EXPECT_FALSE(ai.IsInvoking("GetClosestObject"));
  EXPECT_FALSE(ai.IsInvoking("CheckFollowGO"));
  Frames(8 * 60 + 2);  // rebirth after 8 s
  ASSERT_TRUE(Blob(1).gameObject().activeSelf());
  EXPECT_TRUE(ai.IsInvoking("GetClosestObject"));
  EXPECT_EQ(ai.currentState, ai.patrolState);
}

TEST_F(AiTargeting, CornerStateLastsTwoSeconds) {
  AiController& ai = Own();
  ai.currentState->ToAttackState();
  ai.ChangeCornerState();
  EXPECT_TRUE(ai.isCorner);
  EXPECT_EQ(ai.currentState, ai.patrolState);
  Frames(118);
  EXPECT_TRUE(ai.isCorner);
  Frames(3);
  EXPECT_FALSE(ai.isCorner);
}

// The whole arena for half a minute: the brains find goals, attack and flee,
// and never hold the attack or avoiding state without a goal.
TEST_F(AiFixture, BrainsPlayAFullArena) {
  Build(true);
  int attacking = 0, avoiding = 0, armed = 0, foodGoals = 0;
  for (int frame = 0; frame < 30 * 60; ++frame) {
    Frames(1);
    for (PlayerController* p : gm_->playerList) {
      AiController* ai = p->aiController;
      if (!ai || !p->gameObject().activeSelf()) continue;
      ASSERT_EQ(ai->moveVector.y, 0.0f);
      if (ai->currentState == ai->attackState) ++attacking;
      if (ai->currentState == ai->avoidingState) ++avoiding;
      if (ai->currentState != ai->patrolState) {
        ASSERT_NE(ai->followGO, nullptr) << "frame " << frame;
      }
      if (ai->checkAttackBoostTimer || ai->checkAvoidBoostTimer || ai->checkAvoidBombTimer) ++armed;
      if (ai->followGO && ai->followGO->tag == "MegaFood") ++foodGoals;
    }
  }
  EXPECT_GT(attacking, 0);
  EXPECT_GT(avoiding, 0);
  EXPECT_GT(armed, 0);
  EXPECT_GT(foodGoals, 0);
}

}  // namespace
}  // namespace orb::test
