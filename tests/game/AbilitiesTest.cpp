// Abilities: boost with its cost, direction, cool-down and trail; bombs and
// their blast; the shield and ghost-ending blinks; the portal dash.
#include <cmath>

#include "GameFixture.h"
#include "controls/VirtualJoystick.h"
#include "hud/InGameUIManager.h"
#include "match/Bomb.h"
#include "platform/core/Time.h"
#include "platform/render/Animator.h"
#include "platform/render/TrailRenderer.h"

namespace orb::test {

using CT = PlayerController::CharacterType;

class Abilities : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    StartMatch();
    ClearArena();
  }
  VirtualJoystick& Stick() {
    auto* stick = InGameUIManager::instance->gameObject().GetComponentInChildren<VirtualJoystick>(true);
    if (!stick) throw std::runtime_error("no joystick");
    return *stick;
  }
  // The direction of the body's velocity, and its speed.
  static glm::vec2 Heading(const PlayerController& p) { return glm::normalize(p.rb->velocity()); }
  // The direction a released stick's boost takes with the next two draws.
  static glm::vec2 NextRandomHeading(uint64_t seed) {
    Random::Seed(seed);
    const float x = Random::Range(-1.0f, 1.0f);
    const float y = Random::Range(-1.0f, 1.0f);
    const float a = glm::radians(PlayerController::GetAngle2DFloat(glm::vec3(x, 0.0f, y)));
    Random::Seed(seed);
    return {std::cos(a), std::sin(a)};
  }
};

TEST_F(Abilities, BoostCostsFivePercentFromMassTwentyAndCoolsDownOnlyAsACircle) {
  PlayerController& ai = Ai(2);
  struct Case {
    int32_t mass, after;
  };
  for (const Case c : {Case{0, 0}, Case{19, 19}, Case{20, 19}, Case{100, 95}, Case{1000, 950}, Case{12345, 11728}}) {
    SCOPED_TRACE(c.mass);
    Place(ai, {0.0f, 0.0f}, c.mass);
    ai.isCanBoost = true;
    ai.Boost();
    EXPECT_EQ(ai.currentMass, c.after);
    EXPECT_EQ(ai.boostSpeed, static_cast<int32_t>(100.0f + 0.02f * static_cast<float>(std::min(c.after, ai.maxMass))));
    EXPECT_FALSE(ai.isCanBoost);
    EXPECT_FLOAT_EQ(ai.boostTimer, 0.5f);
  }
  // Not ready: nothing happens.
  ai.Boost();
  EXPECT_EQ(ai.currentMass, 11728);

  // A ghost cannot boost, and its cool-down stands still until it is a circle.
  Seconds(0.25f);
  const float left = ai.boostTimer;
  EXPECT_GT(left, 0.0f);
  ai.ChangeCharacterType(CT::Ghost);
  ai.isCanBoost = true;
  ai.Boost();
  EXPECT_EQ(ai.currentMass, 11728);
  ai.isCanBoost = false;
  Seconds(1.0f);
  EXPECT_FLOAT_EQ(ai.boostTimer, left);
  EXPECT_FALSE(ai.isCanBoost);
  ai.ChangeCharacterType(CT::Circle);
  Seconds(0.2f);
  EXPECT_FALSE(ai.isCanBoost);
  Seconds(0.1f);
  EXPECT_TRUE(ai.isCanBoost);
  EXPECT_EQ(ai.boostTimer, 0.0f);
}

TEST_F(Abilities, BoostFollowsTheStickOrTheAiSteeringAndGoesAtRandomWhenReleased) {
  PlayerController& user = User();
  Place(user, {0.0f, 0.0f}, 500);
  const float bodyMass = data_.match.playerPrefab.bodyMass;

  // The user along the stick's direction, a full impulse (not scaled by the step).
  Stick().InputDirection = glm::vec3(0.0f, 0.0f, 1.0f);
  Stick().isClicked = false;  // only the direction is read
  const float impulse = static_cast<float>(user.boostSpeed);
  user.Boost();
  EXPECT_NEAR(user.rb->velocity().x, 0.0f, 1e-3f);
  EXPECT_NEAR(user.rb->velocity().y, impulse / bodyMass, 1e-2f);

  // Released stick: a random direction from two draws in [-1, 1].
  for (uint64_t seed : {3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    Place(user, {0.0f, 0.0f}, 500);
    Stick().InputDirection = glm::vec3(0.0f);
    user.isCanBoost = true;
    const glm::vec2 want = NextRandomHeading(seed);
    user.Boost();
    EXPECT_NEAR(Heading(user).x, want.x, 1e-3f);
    EXPECT_NEAR(Heading(user).y, want.y, 1e-3f);
  }

  // An AI along its steering while attacking, against it otherwise.
  PlayerController& ai = Ai(3);
  AiController& brain = *ai.aiController;
  brain.Initialize();
  brain.OnDeath();  // no rhythms: the test sets the state
  for (const bool attacking : {true, false}) {
    SCOPED_TRACE(attacking);
    Place(ai, {100.0f, 100.0f}, 500);
    brain.currentState = attacking ? static_cast<IAiState*>(brain.attackState) : brain.avoidingState;
    brain.moveVector = glm::vec3(1.0f, 0.0f, 0.0f);
    ai.isCanBoost = true;
    ai.Boost();
    EXPECT_NEAR(Heading(ai).x, attacking ? 1.0f : -1.0f, 1e-3f);
    EXPECT_NEAR(Heading(ai).y, 0.0f, 1e-3f);
  }
}

TEST_F(Abilities, TrailShowsForThreeTrailLifetimesInTheBlobsColour) {
  PlayerController& ai = Ai(2);
  Place(ai, {0.0f, 0.0f}, 3000);
  TrailRenderer& trail = *ai.thisTrailRenderer;
  EXPECT_FALSE(trail.enabled());
  ai.Boost();
  EXPECT_TRUE(trail.enabled());
  EXPECT_FLOAT_EQ(trail.startWidth, ai.characterTransform->transform.localScale().x * 8.0f);
  EXPECT_EQ(trail.startColor, ai.currentColor);
  EXPECT_EQ(trail.endColor, ai.currentColor);
  const float shown = 3.0f * trail.time;
  Seconds(shown - 0.05f);
  EXPECT_TRUE(trail.enabled());
  Seconds(0.1f);
  EXPECT_FALSE(trail.enabled());
  // A new life starts without a trail.
  ai.Boost();
  ai.Initialize();
  EXPECT_FALSE(trail.enabled());
}

TEST_F(Abilities, BombStaysWhereThrownSlowsAHostileGhostAndReturnsAfterASecondEvenToADeadOwner) {
  PlayerController& thrower = Ai(2);
  PlayerController& ghost = Ai(3);
  Place(thrower, {0.0f, 0.0f}, 1000);
  Bomb& bomb = *thrower.myBomb;
  GameObject& blast = bomb.gameObject();
  ASSERT_FALSE(blast.activeSelf());

  thrower.ThrowBomb();
  EXPECT_TRUE(blast.activeSelf());
  EXPECT_EQ(blast.Parent(), gm_->bombsParent);
  EXPECT_EQ(bomb.player, &thrower);
  EXPECT_EQ(thrower.bombCount, 1);
  EXPECT_FALSE(thrower.isCanThrowBomb);
  EXPECT_FLOAT_EQ(thrower.bombTimer, 5.0f);
  const glm::vec3 dropped = blast.transform.Position();
  EXPECT_NEAR(dropped.x, 0.0f, 1e-4f);
  EXPECT_NEAR(dropped.y, 0.0f, 1e-4f);

  // The thrower moves on; a hostile ghost walks into the blast.
  thrower.rb->MovePosition({150.0f, 0.0f});
  Place(ghost, {6.0f, 0.0f}, 100);
  ghost.ChangeCharacterType(CT::Ghost);
  Seconds(0.5f);
  EXPECT_EQ(blast.transform.Position(), dropped);
  const float g = std::max(thrower.GetCellSize() * 2.25f, 1.0f);
  EXPECT_FLOAT_EQ(blast.transform.localScale().x, g);
  EXPECT_FLOAT_EQ(blast.transform.localScale().y, g);
  EXPECT_TRUE(ghost.isSlowMove);

  // Not ready again yet: a second throw does nothing.
  thrower.ThrowBomb();
  EXPECT_EQ(thrower.bombCount, 1);

  // The owner dies; the blast ends on time and the bomb goes home, put away.
  thrower.TakingDamage();
  Seconds(0.4f);
  EXPECT_TRUE(blast.activeSelf());
  Seconds(0.2f);
  EXPECT_FALSE(blast.activeSelf());
  EXPECT_EQ(blast.Parent(), &thrower.gameObject());
  EXPECT_EQ(blast.transform.localPosition(), glm::vec3(0.0f));
  EXPECT_EQ(blast.transform.localScale().x, 0.0f);
  EXPECT_EQ(blast.transform.localScale().y, 0.0f);
}

TEST_F(Abilities, ABlastLastsOneSecondWhateverItsGrowthRate_GhostsCannotThrow) {
  PlayerController& ai = Ai(2);
  Place(ai, {0.0f, 0.0f}, 200);
  ai.bombCount = 5;
  for (const float speed : {0.5f, 3.0f, 20.0f}) {
    SCOPED_TRACE(speed);
    Place(ai, {0.0f, 0.0f}, 200);
    ai.myBomb->bombSpeed = speed;
    ai.isCanThrowBomb = true;
    ai.ThrowBomb();
    Seconds(0.95f);
    EXPECT_TRUE(ai.myBomb->gameObject().activeSelf());
    Seconds(0.1f);
    EXPECT_FALSE(ai.myBomb->gameObject().activeSelf());
  }
  ai.ChangeCharacterType(CT::Ghost);
  ai.isCanThrowBomb = true;
  const int32_t stock = ai.bombCount;
  ai.ThrowBomb();
  EXPECT_EQ(ai.bombCount, stock);
  EXPECT_FALSE(ai.myBomb->gameObject().activeSelf());
}

TEST_F(Abilities, OnlyTheUsersShieldBlinks) {
  PlayerController& user = User();
  PlayerController& ai = Ai(2);
  Place(user, {-100.0f, 0.0f}, 100);
  Place(ai, {100.0f, 0.0f}, 100);
  user.Initialize();
  ai.Initialize();
  ASSERT_NE(user.shieldColor, user.currentColor);
  int userBlinks = 0;
  int aiBlinks = 0;
  for (int i = 0; i < 60; ++i) {  // the AI's 0.2 s shield and beyond
    Frames(1);
    userBlinks += user.playerBodyRenderer->color == user.shieldColor;
    aiBlinks += ai.playerBodyRenderer->color == ai.shieldColor;
  }
  EXPECT_GT(userBlinks, 0);
  EXPECT_EQ(aiBlinks, 0);
  // The user's shield drops after 1.5 s; the blinking ends in the body colour.
  Seconds(1.0f);
  EXPECT_FALSE(user.isHaveShield);
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    EXPECT_EQ(user.playerBodyRenderer->color, user.currentColor);
  }
}

TEST_F(Abilities, GhostBlinksThroughItsLastSecondsAndEndsInItsColour) {
  PlayerController& ai = Ai(2);
  Place(ai, {0.0f, 0.0f}, 100);
  ai.ChangeCharacterType(CT::Ghost);
  Seconds(ai.ghostTime - ai.minGhostTime - 0.1f);
  EXPECT_FALSE(ai.isGhostEndAnim);
  int blinkFrames = 0;
  while (ai.currentCharacterType == CT::Ghost) {
    Frames(1);
    blinkFrames += ai.playerBodyRenderer->color == ai.shieldColor;
  }
  // Half of the last minGhostTime seconds in the blink colour, give or take a step.
  EXPECT_NEAR(blinkFrames, ai.minGhostTime * 60.0f / 2.0f, 10.0f);
  Seconds(0.3f);
  EXPECT_EQ(ai.playerBodyRenderer->color, ai.currentColor);
  EXPECT_FALSE(ai.isGhostEndAnim);
}

TEST_F(Abilities, PortalDashShrinksAndFlingsAlongTheHeldStickOrAtRandom) {
  PlayerController& user = User();
  Transform& look = user.playerBodyRenderer->transform();
  const float bodyMass = data_.match.playerPrefab.bodyMass;
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held);
    Place(user, {0.0f, 0.0f}, 500);
    user.playerBodyAnimator->SetEnabled(false);  // the squash would fight the scale
    look.SetLocalScale(glm::vec3(1.0f));
    Stick().InputDirection = held ? glm::vec3(-1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
    Stick().isClicked = held;
    const glm::vec2 random = NextRandomHeading(21);
    user.StartRoutine(user.EnterPortal());
    EXPECT_TRUE(user.inPortal);
    // Frame by frame up to the dash, which comes 0.2 s after the start.
    float before = 0.0f;
    int frames = 0;
    while (glm::length(user.rb->velocity()) < before + user.boostSpeed / bodyMass && frames < 30) {
      before = glm::length(user.rb->velocity());
      Frames(1);
      ++frames;
      if (frames == 6) {
        EXPECT_LT(look.localScale().x, 0.5f);  // shrinking
      }
    }
    EXPECT_NEAR(frames * kFrame, 0.2f, 1.5f * kFrame);
    // Flung with twice the boost, far more than the stick's push.
    EXPECT_NEAR(glm::length(user.rb->velocity()), before + 2.0f * user.boostSpeed / bodyMass, 0.1f * user.boostSpeed);
    const glm::vec2 want = held ? glm::vec2(-1.0f, 0.0f) : random;
    EXPECT_NEAR(Heading(user).x, want.x, 0.02f);
    EXPECT_NEAR(Heading(user).y, want.y, 0.02f);
    Seconds(0.1f);
    EXPECT_LT(look.localScale().x, 0.05f);  // almost nothing left after 0.3 s
    Seconds(0.4f);
    EXPECT_TRUE(user.inPortal);
    Seconds(0.2f);
    EXPECT_FALSE(user.inPortal);
    EXPECT_GT(look.localScale().x, 0.9f);
    Stick().isClicked = false;
  }
}

}  // namespace orb::test

namespace orb::test {

constexpr float kFrameStep = 1.0f / 60.0f;

// Where an impulse alone takes a damped body in Box2D's integration: each
// step the velocity is damped by 1 / (1 + h·d), then the body moves h·v.
float DampedTravel(float speed, float damping, int steps) {
  const float f = 1.0f / (1.0f + kFrameStep * damping);
  float v = speed, x = 0.0f;
  for (int i = 0; i < steps; ++i) {
    v *= f;
    x += kFrameStep * v;
  }
  return x;
}

TEST_F(Abilities, BoostsAndThePortalDashTravelTheFullDistanceOfTheirImpulse) {
  const float bodyMass = data_.match.playerPrefab.bodyMass;
  const float damping = data_.match.playerPrefab.linearDamping;
  PlayerController& ai = Ai(2);
  // The lightest and the heaviest boost: mass 10 and anything at or above maxMass.
  for (const int32_t mass : {ai.minMass, ai.maxMass, ai.maxMass * 3}) {
    SCOPED_TRACE(mass);
    Place(ai, {0.0f, 0.0f}, mass);
    ai.CheckBoostSpeed();
    ai.aiController->moveVector = glm::vec3(1.0f, 0.0f, 0.0f);
    ai.aiController->currentState = ai.aiController->attackState;  // boosts along its steering
    ai.isCanBoost = true;
    const float speed = static_cast<float>(ai.boostSpeed) / bodyMass;
    ai.Boost();
    ai.aiController->currentState = nullptr;  // then left alone
    Frames(1);
    EXPECT_NEAR(ai.rb->position().x, DampedTravel(speed, damping, 1), 1e-3f * speed);
    Frames(5);
    EXPECT_NEAR(ai.rb->position().x, DampedTravel(speed, damping, 6), 1e-3f * speed);
    EXPECT_NEAR(ai.rb->position().y, 0.0f, 1e-3f);
  }

  ai.gameObject().SetActive(false);  // a capped blob fills the middle

  // The portal dash of a heavy user: twice the boost, along the held stick.
  PlayerController& user = User();
  Place(user, {0.0f, 0.0f}, user.maxMass);
  user.CheckBoostSpeed();
  Stick().InputDirection = glm::vec3(1.0f, 0.0f, 0.0f);
  Stick().isClicked = true;
  user.StartRoutine(user.EnterPortal());
  while (glm::length(user.rb->velocity()) < static_cast<float>(user.boostSpeed) / bodyMass) Frames(1);
  const glm::vec2 start = user.rb->position();
  const glm::vec2 velocity = user.rb->velocity();
  Frames(3);
  // The stick's push adds its own bit each step; the dash dominates.
  const float want = DampedTravel(velocity.x, damping, 3);
  EXPECT_NEAR(user.rb->position().x - start.x, want, 0.02f * want);
  Stick().isClicked = false;

  // Nothing the game can produce reaches the cap: a full dash on top of a
  // fresh boost on top of the fastest steering.
  const float boost = 100.0f + 0.02f * static_cast<float>(user.maxMass);
  const float steering = data_.match.playerPrefab.startMovementSpeed * 1.16f / damping;
  EXPECT_GT(PhysicsWorld::MaxSpeed(kFrameStep), (3.0f * boost) / bodyMass + steering);
}

}  // namespace orb::test
