// Eating and combat: pick-ups, who eats whom, ghosts, modes, deaths and rebirth.
#include <limits>

#include "GameFixture.h"
#include "match/Bomb.h"

namespace orb::test {

using CT = PlayerController::CharacterType;
using Mode = GameManager::GameMode;

// Checks the rules of eating and fighting between blobs. A test places a few blobs by hand at
// chosen positions and masses, then either runs frames so that physics brings the contact about,
// or calls one rule directly (TakingDamage, OnTriggerEnter, CollisionBetweenPlayers) on blobs set
// far apart. Outcomes are read from the blobs and from the shared managers. Timed effects such as
// rebirth, cooldowns and the ghost time need simulated seconds to pass before they show.
class Combat : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    StartMatch();
    ClearArena();
  }
  // Eaten food is inactive, so a second call after a meal gives a different item. It returns a
  // reference and has nothing to return when no food is active, hence the throw, which fails the
  // test.
  GameObject& FirstFood() {
    for (GameObject* f : FarmManager::instance->foods) {
      if (f->activeSelf()) return *f;
    }
    throw std::runtime_error("no food");
  }
};

TEST_F(Combat, BiggerBlobEatsSmallerOnContactAndTheVictimIsRebornAfterEightSeconds) {
  PlayerController& big = Ai(2);
  PlayerController& small = Ai(3);
  Place(big, {0.0f, 0.0f}, 100);
  Place(small, {1.0f, 0.0f}, 50);
  Frames(2);
  EXPECT_FALSE(small.gameObject().activeSelf());
  EXPECT_TRUE(small.isDeath);
  EXPECT_EQ(small.currentMass, 0);
  EXPECT_EQ(small.maxScore, 0);
  // Rounding half up would give 133, so this value also pins the rounding mode.
  EXPECT_EQ(big.currentMass, 132);  // 50 x 0.65 = 32.5 rounds to even
  EXPECT_EQ(big.bombCount, 3);
  EXPECT_EQ(big.totalKill, 0);  // AI kills are not counted
  EXPECT_EQ(RunStats::Get("aiDeaths"), 1);

  // With the two frames above this stops just short of eight seconds, and the 0.2 s that follow
  // step over them: the delay is bracketed from both sides.
  Seconds(7.9f);
  EXPECT_FALSE(small.gameObject().activeSelf());
  Seconds(0.2f);
  EXPECT_TRUE(small.gameObject().activeSelf());
  EXPECT_FALSE(small.isDeath);
  EXPECT_TRUE(small.circleCollider->enabled());
  EXPECT_EQ(RunStats::Get("aiRebirths"), 1);
}

TEST_F(Combat, NoRebirthWhileTheArenaCloses) {
  PlayerController& ai = Ai(4);
  Place(ai, {0.0f, 0.0f}, 100);
  // Dies while closing: nothing is scheduled.
  gm_->isClosingArena = true;
  ai.TakingDamage();
  // The rebirth is a timed call found by this name, so a death during the closing must leave none
  // pending.
  EXPECT_FALSE(ai.IsInvoking("AiSpawnAgain"));
  // Dies before the closing, the rebirth falls into it: nothing happens.
  PlayerController& other = Ai(5);
  // The flag is down for the death, so the rebirth is not refused at that moment, and up again
  // before the eight seconds end. The flag therefore has to be looked at when the rebirth falls
  // due as well as at the death.
  gm_->isClosingArena = false;
  Place(other, {50.0f, 50.0f}, 100);
  other.TakingDamage();
  gm_->isClosingArena = true;
  Seconds(8.5f);
  EXPECT_FALSE(other.gameObject().activeSelf());
  EXPECT_FALSE(ai.gameObject().activeSelf());
}

TEST_F(Combat, PairsWithinTheToleranceOrBothAtTheCapBounceOff) {
  struct Case {
    const char* what;
    int32_t a, b;
  };
  const int32_t cap = Ai(2).maxMass;
  // 81 against 100 bounces and 79 further down is eaten, so the limit lies between them. In the
  // cap case the smaller blob has about a third of the bigger one's mass, which would be a kill by
  // ratio: only the cap rule spares it.
  for (const Case c : {Case{"equal masses", 100, 100}, Case{"within the tolerance", 100, 81},
                       Case{"both at the size cap", cap * 3, cap + 1}}) {
    SCOPED_TRACE(c.what);
    ClearArena();
    PlayerController& a = Ai(2);
    PlayerController& b = Ai(3);
    Place(a, {0.0f, 0.0f}, c.a);
    Place(b, {1.0f, 0.0f}, c.b);
    // Both blobs start at the size their masses call for, so the contact is between bodies of the
    // right extent from the first step.
    a.characterTransform->transform.SetLocalScale(glm::vec3(a.GetCellSize(), a.GetCellSize(), 1.0f));
    b.characterTransform->transform.SetLocalScale(glm::vec3(b.GetCellSize(), b.GetCellSize(), 1.0f));
    Seconds(1.0f);
    EXPECT_TRUE(a.gameObject().activeSelf());
    EXPECT_TRUE(b.gameObject().activeSelf());
    // Food on the way may add a little; a kill would add more than half the other.
    EXPECT_GE(a.currentMass, c.a);
    // For 100 against 81 the upper bound is 140, while an AI killer's 0.65 share of 81 would bring
    // it to about 153.
    EXPECT_LT(a.currentMass, c.a + c.b / 2);
    EXPECT_GE(b.currentMass, c.b);
    EXPECT_LT(b.currentMass, c.b + c.a / 2);
  }
  // Just past the tolerance, the bigger one eats.
  ClearArena();
  Place(Ai(2), {0.0f, 0.0f}, 100);
  Place(Ai(3), {1.0f, 0.0f}, 79);
  Frames(2);
  EXPECT_FALSE(Ai(3).gameObject().activeSelf());
}

TEST_F(Combat, ShieldProtectsAgainstBlobsButNotAgainstTheGame) {
  PlayerController& big = Ai(2);
  PlayerController& shielded = Ai(3);
  Place(big, {0.0f, 0.0f}, 500);
  Place(shielded, {1.0f, 0.0f}, 20);
  shielded.isHaveShield = true;
  Seconds(0.5f);
  EXPECT_TRUE(shielded.gameObject().activeSelf());
  EXPECT_EQ(big.currentMass, 500);
  // Naming a killer makes this an attack by a blob, which the shield stops. The call below names
  // none and kills through the shield.
  shielded.TakingDamage(&big);
  EXPECT_TRUE(shielded.gameObject().activeSelf());
  shielded.TakingDamage();
  EXPECT_FALSE(shielded.gameObject().activeSelf());
  EXPECT_EQ(shielded.currentMass, 0);
}

TEST_F(Combat, KillerGainsItsShareRoundedHalfToEven) {
  struct Case {
    bool userKiller;
    int32_t victimMass;
    int32_t gain;
  };
  // The user keeps 0.55 of the victim and an AI 0.65. 30 x 0.55 = 16.5 goes down to 16 and 30 x
  // 0.65 = 19.5 goes up to 20, a pair that neither truncation nor rounding half up would produce.
  for (const Case c : {Case{true, 30, 16}, Case{false, 30, 20}, Case{true, 1000, 550}, Case{false, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.userKiller << " " << c.victimMass);
    ClearArena();
    PlayerController& killer = c.userKiller ? User() : Ai(6);
    PlayerController& victim = Ai(7);
    // The two stand 200 units apart, so the direct call below is the only thing that can kill the
    // victim.
    Place(killer, {-100.0f, 0.0f}, 200);
    Place(victim, {100.0f, 0.0f}, c.victimMass);
    // The user is the killer in more than one case, so kills are compared with the count before
    // this one.
    const int32_t kills = killer.totalKill;
    victim.TakingDamage(&killer);
    EXPECT_EQ(killer.currentMass, 200 + c.gain);
    EXPECT_EQ(killer.totalKill, kills + (c.userKiller ? 1 : 0));
    EXPECT_EQ(killer.bombCount, 3);
  }
}

TEST_F(Combat, GhostKillsSmallFoesAndDrainsBigOnesOnACooldown) {
  PlayerController& ghost = Ai(2);
  PlayerController& foe = Ai(3);
  Place(ghost, {-100.0f, 0.0f}, 100);
  Place(foe, {100.0f, 0.0f}, 1000);
  ghost.ChangeCharacterType(CT::Ghost);
  gm_->CollisionBetweenPlayers(foe, ghost);
  // 18% of 1000 is 180, taken from the foe without being added to the ghost.
  EXPECT_EQ(foe.currentMass, 820);
  EXPECT_EQ(ghost.currentMass, 100);
  EXPECT_FLOAT_EQ(ghost.absorbTimer, 0.1f);
  // No frame runs between the two calls, so the 0.1 s timer still stands and the second drain is
  // refused.
  gm_->CollisionBetweenPlayers(foe, ghost);
  EXPECT_EQ(foe.currentMass, 820);  // cooling down
  Seconds(0.2f);  // the ghost's own frames run the timer down
  gm_->CollisionBetweenPlayers(foe, ghost);
  EXPECT_EQ(foe.currentMass, 820 - 147);  // 820 x 0.18 truncated

  foe.currentMass = 87;  // below 0.8 x 1.1 x 100 = 88: killed, the ghost eats nothing
  // Clearing the timer leaves the mass comparison alone to decide this contact.
  ghost.absorbTimer = 0.0f;
  gm_->CollisionBetweenPlayers(foe, ghost);
  EXPECT_FALSE(foe.gameObject().activeSelf());
  EXPECT_EQ(ghost.currentMass, 100);
}

TEST_F(Combat, TwoGhostsIgnoreEachOther) {
  PlayerController& a = Ai(2);
  PlayerController& b = Ai(3);
  Place(a, {0.0f, 0.0f}, 1000);
  // A hundredth of the other's mass: a ghost would kill any foe this small, so only the rule
  // between ghosts keeps it alive.
  Place(b, {1.0f, 0.0f}, 10);
  a.ChangeCharacterType(CT::Ghost);
  b.ChangeCharacterType(CT::Ghost);
  Seconds(0.5f);
  EXPECT_TRUE(b.gameObject().activeSelf());
  EXPECT_EQ(b.currentMass, 10);
}

TEST_F(Combat, TeammatesNeverEatEachOther) {
  gm_->currentGameMode = Mode::团队;
  PlayerController& a = Ai(2);
  PlayerController& b = Ai(3);
  a.currentTeamModeColor = b.currentTeamModeColor = PlayerController::TeamModeColor::Red;
  Place(a, {0.0f, 0.0f}, 500);
  Place(b, {1.0f, 0.0f}, 20);
  Seconds(0.5f);
  EXPECT_TRUE(b.gameObject().activeSelf());
  // Only the colour changes. The masses already allow a kill, which shows that the team rule was
  // what held it back.
  b.currentTeamModeColor = PlayerController::TeamModeColor::Blue;
  Frames(2);
  EXPECT_FALSE(b.gameObject().activeSelf());
}

TEST_F(Combat, TagVictimComesBackInTheCatchersColour) {
  gm_->currentGameMode = Mode::标记;
  PlayerController& green = Ai(2);
  PlayerController& victim = Ai(3);
  Place(green, {-100.0f, 0.0f}, 500);
  Place(victim, {100.0f, 0.0f}, 20);
  green.currentTagModeColor = PlayerController::TagModeColor::Green;
  victim.currentTagModeColor = PlayerController::TagModeColor::Red;
  victim.TakingDamage(&green);
  // The catcher's colour waits in a field of its own during the death and becomes the current one
  // at the rebirth.
  EXPECT_EQ(victim.temporaryTagModeColor, PlayerController::TagModeColor::Green);
  Seconds(8.1f);
  ASSERT_TRUE(victim.gameObject().activeSelf());
  EXPECT_EQ(victim.currentTagModeColor, PlayerController::TagModeColor::Green);
  EXPECT_EQ(victim.currentColor, gm_->tagModeGreenColor);
}

TEST_F(Combat, FoodGivesTwoUpToMass499AndOneFromThenOn_GhostsEatNothing) {
  PlayerController& ai = Ai(2);
  Place(ai, {0.0f, 0.0f}, 499);
  GameObject& food = FirstFood();
  Collider& c = *food.GetComponent<Collider>();
  ai.OnTriggerEnter(c);
  // The gain is chosen by the mass before the meal: 499 still earns two and lands on 501, passing
  // over 500.
  EXPECT_EQ(ai.currentMass, 501);
  EXPECT_FALSE(food.activeSelf());
  // Eaten food joins the end of the inactive list.
  EXPECT_EQ(FarmManager::instance->inActiveFoods.back(), &food);
  GameObject& next = FirstFood();
  ai.currentMass = 500;
  ai.OnTriggerEnter(*next.GetComponent<Collider>());
  EXPECT_EQ(ai.currentMass, 501);

  ai.ChangeCharacterType(CT::Ghost);
  GameObject& third = FirstFood();
  ai.OnTriggerEnter(*third.GetComponent<Collider>());
  GameObject* mega = FarmManager::instance->megaFoods.front();
  // Switched on by hand so that the check below, that it is still active, means the ghost left it
  // alone.
  mega->SetActive(true);
  ai.OnTriggerEnter(*mega->GetComponent<Collider>());
  EXPECT_EQ(ai.currentMass, 501);
  EXPECT_TRUE(third.activeSelf());
  EXPECT_TRUE(mega->activeSelf());
}

TEST_F(Combat, FoodIsEatenThroughRealContacts) {
  PlayerController& ai = Ai(2);
  GameObject& food = FirstFood();
  // The handler is not called here, so the collider has to be on before physics can report the
  // meal.
  Seconds(1.0f);  // the food's collider comes on after 0.9 s
  const glm::vec3 at = food.transform.Position();
  Place(ai, {at.x + 0.5f, at.y}, 40);
  Frames(2);
  EXPECT_FALSE(food.activeSelf());
  // A lower bound, since the blob may touch other food near this one.
  EXPECT_GE(ai.currentMass, 42);
}

TEST_F(Combat, MassNeverGoesBelowZeroNorWrapsAround) {
  PlayerController& ai = Ai(2);
  Place(ai, {0.0f, 0.0f}, 40);
  ai.EatFood(-100);
  EXPECT_EQ(ai.currentMass, 0);
  // The best score keeps its peak of 40 when the mass falls to zero.
  EXPECT_EQ(ai.maxScore, 40);
  // One below the top of int32_t, so adding 300 would overflow. The sum must stop at the maximum,
  // and the best score with it.
  ai.currentMass = std::numeric_limits<int32_t>::max() - 1;
  ai.EatFood(300);
  EXPECT_EQ(ai.currentMass, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ai.maxScore, std::numeric_limits<int32_t>::max());
}

TEST_F(Combat, GhostBonusNeedsTheShieldDownAndDoesNotRenewAGhost) {
  PlayerController& ai = Ai(2);
  Place(ai, {0.0f, 0.0f}, 100);
  auto& bonuses = FarmManager::instance->ghostBonuses;
  ASSERT_GE(bonuses.size(), 2u);
  bonuses[0]->SetActive(true);
  bonuses[1]->SetActive(true);
  ai.isHaveShield = true;
  ai.OnTriggerEnter(*bonuses[0]->GetComponent<Collider>());
  EXPECT_TRUE(bonuses[0]->activeSelf());
  EXPECT_EQ(ai.currentCharacterType, CT::Circle);
  ai.isHaveShield = false;
  ai.OnTriggerEnter(*bonuses[0]->GetComponent<Collider>());
  EXPECT_FALSE(bonuses[0]->activeSelf());
  EXPECT_EQ(ai.currentCharacterType, CT::Ghost);
  // Becoming a ghost swaps colliders: the ghost's goes on, the circle's goes off, and thisCollider
  // follows the one in use.
  EXPECT_EQ(ai.thisCollider, ai.ghostCollider);
  EXPECT_TRUE(ai.ghostCollider->enabled());
  EXPECT_FALSE(ai.circleCollider->enabled());
  Seconds(1.0f);
  // Read after a second as a ghost, so a timer started afresh by the second bonus would no longer
  // match. That bonus is used up all the same.
  const float left = ai.ghostTimer;
  ai.OnTriggerEnter(*bonuses[1]->GetComponent<Collider>());
  EXPECT_FALSE(bonuses[1]->activeSelf());
  EXPECT_FLOAT_EQ(ai.ghostTimer, left);
  // The ghost time runs out: back to a circle.
  Seconds(ai.ghostTime);
  EXPECT_EQ(ai.currentCharacterType, CT::Circle);
  EXPECT_TRUE(ai.circleCollider->enabled());
}

TEST_F(Combat, HostileBombsSlowGhostsButOwnBombsDoNot) {
  PlayerController& ghost = Ai(2);
  PlayerController& thrower = Ai(3);
  Place(ghost, {0.0f, 0.0f}, 100);
  Place(thrower, {100.0f, 0.0f}, 100);
  ghost.ChangeCharacterType(CT::Ghost);
  // No bomb is thrown in this test, so the thrower that the rule compares with is filled in by
  // hand.
  ghost.myBomb->player = &ghost;
  ghost.OnTriggerEnter(*ghost.bombCollider);
  EXPECT_FALSE(ghost.isSlowMove);
  thrower.myBomb->player = &thrower;
  ghost.OnTriggerEnter(*thrower.bombCollider);
  EXPECT_TRUE(ghost.isSlowMove);
  EXPECT_FLOAT_EQ(ghost.slowMoveTimer, 3.5f);
  // In teams, a teammate's bomb does nothing.
  gm_->currentGameMode = Mode::团队;
  // Reset by hand, as the hostile bomb above left it set and the last check needs a fresh start.
  ghost.isSlowMove = false;
  ghost.currentTeamModeColor = thrower.currentTeamModeColor;
  ghost.OnTriggerEnter(*thrower.bombCollider);
  EXPECT_FALSE(ghost.isSlowMove);
}

TEST_F(Combat, TheUsersDeathHandsItsLifeToTheResults) {
  PlayerController& user = User();
  Place(user, {0.0f, 0.0f}, 600);
  user.totalKill = 2;
  user.timeAlive = 12.0f;
  Prefs::SetInt("Coin", 5);
  user.TakingDamage();
  EXPECT_FALSE(user.gameObject().activeSelf());
  // Death sets the blob's own mass to zero, so the results depend on these copies held by the
  // manager.
  EXPECT_EQ(gm_->lastPlayerMass, 600);
  EXPECT_EQ(gm_->lastPlayerMaxScore, 600);
  EXPECT_EQ(gm_->lastPlayerTotalKill, 2);
  EXPECT_EQ(gm_->currentGameState, GameManager::GameState::Game);
  Seconds(2.0f);  // the death camera, then the results
  EXPECT_EQ(Prefs::GetInt("Coin"), 205);  // 5 held, 100 for the score of 600, 50 for each of 2 kills
  EXPECT_EQ(Prefs::GetInt("FFAGameModeHighScore"), 600);
  EXPECT_EQ(Prefs::GetInt("Skill"), 0);
  // A smaller orthographic size shows less of the world: the view has ended closer than 37.
  EXPECT_LT(gm_->mainCamera->orthographicSize, 37.0f);
}

}  // namespace orb::test
