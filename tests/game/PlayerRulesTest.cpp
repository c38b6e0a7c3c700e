// The player's mass rules, heading and steering, per-frame size easing.
#include <cmath>
#include <limits>

#include "GameFixture.h"
#include "menu/ProfileKeys.h"
#include "platform/store/SettingsStore.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"

namespace orb::test {

class PlayerRules : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    StartMatch();
  }
};

TEST_F(PlayerRules, MassDerivedQuantities) {
  // A blob of these settings, whatever the shipped tuning is.
  PlayerController& ai = Ai(3);
  ai.sizeMultiplier = 1000.0f;
  ai.maxMass = 10000;
  ai.startMovementSpeed = 110.0f;
  ai.minMovementSpeed = 45.0f;
  struct Case {
    int32_t mass;
    float cell;
    int32_t boost;
    float labelY, fontSize;
  };
  const Case cases[] = {
      {0, 0.5f, 100, 4.0f, 15.0f},
      {10, 0.51f, 100, 4.0f, 15.0f},
      {1000, 1.5f, 120, 15.0f, 45.0f},
      // beyond the cap: size, boost and label stop growing
      {30000, 10.0f, 300, 114.0f, 315.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mass);
    ai.currentMass = c.mass;
    ai.CheckInfo();
    ai.CheckBoostSpeed();
    EXPECT_FLOAT_EQ(ai.GetCellSize(), c.cell);
    EXPECT_EQ(ai.boostSpeed, c.boost);
    EXPECT_FLOAT_EQ(ai.nickNameTextMesh->transform().localPosition().y, c.labelY);
    EXPECT_FLOAT_EQ(ai.nickNameTextMesh->fontSize, c.fontSize);
  }
  // The speed uses the uncapped mass and stops at the floor.
  ai.currentMass = 1000;
  ai.CheckInfo();
  EXPECT_FLOAT_EQ(ai.currentMovementSpeed, 89.0f);
  ai.currentMass = 30000;
  ai.CheckInfo();
  EXPECT_FLOAT_EQ(ai.currentMovementSpeed, 45.0f);
}

TEST_F(PlayerRules, UserSpeedCarriesTheSkillFactorEvenWhenDead) {
  // At mass 100 the base speed is 110 - 2.1 = 107.9: x1.16 for a beginner, x1.06 after.
  PlayerController& user = User();
  user.startMovementSpeed = 110.0f;
  user.currentMass = 100;
  user.currentSkill = PlayerController::SkillType::Beginner;
  user.CheckInfo();
  EXPECT_FLOAT_EQ(user.currentMovementSpeed, 125.164f);
  user.currentSkill = PlayerController::SkillType::Normal;
  user.CheckInfo();
  EXPECT_FLOAT_EQ(user.currentMovementSpeed, 114.374f);
  user.isDeath = true;
  user.currentMovementSpeed = 0.0f;
  user.CheckInfo();
  EXPECT_FLOAT_EQ(user.currentMovementSpeed, 0.0f);
}

TEST_F(PlayerRules, ALifeTakesTheProfilesSkillForTheUsersBlob) {
  // Read at every start of a life, so a skill changed in the menu counts
  // from the next life on; the speed picks it up at its next mass change.
  PlayerController& user = User();
  for (const auto skill : {PlayerController::SkillType::Normal, PlayerController::SkillType::Beginner}) {
    SCOPED_TRACE(static_cast<int>(skill));
    Prefs::SetInt(profile::kSkill, static_cast<int32_t>(skill));
    user.Initialize();
    EXPECT_EQ(user.currentSkill, skill);
    user.startMovementSpeed = 110.0f;
    user.currentMass = 100;
    user.CheckInfo();
    EXPECT_FLOAT_EQ(user.currentMovementSpeed, skill == PlayerController::SkillType::Normal ? 114.374f : 125.164f);
  }
}

TEST_F(PlayerRules, HeadingAngles) {
  struct Case {
    glm::vec3 v;
    float degrees;
  };
  const Case cases[] = {
      {{1, 0, 0}, 0.0f},    {{0, 0, 1}, 90.0f},       {{-1, 0, 0}, 180.0f},  {{0, 0, -1}, 270.0f},
      {{1, 0, 1}, 45.0f},   {{0.001f, 5, 0}, 0.0f},   {{0, 0, 0}, 0.0f},
      // too short to count: the unsigned angle is 0, so straight down gives 360
      {{0, 0, -1e-9f}, 360.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.x << "," << c.v.z);
    EXPECT_NEAR(PlayerController::GetAngle2DFloat(c.v), c.degrees, 1e-3f);
  }
}

TEST_F(PlayerRules, MoveIgnoresZeroAndLengthAndGhostsStayUpright) {
  ClearArena();
  PlayerController& ai = Ai(2);
  Place(ai, {0.0f, 0.0f}, 100);
  Frames(1);
  const glm::quat before = ai.newRotation;
  ai.Move(glm::vec3(0.0f));
  EXPECT_EQ(ai.newRotation, before);
  EXPECT_EQ(ai.rb->velocity(), glm::vec2(0.0f));

  // A tiny vector pushes exactly as hard as a long one, in its direction.
  ai.Move(glm::vec3(0.0f, 0.0f, 0.001f));
  const glm::vec2 shortPush = ai.rb->velocity();
  ai.rb->SetVelocity(glm::vec2(0.0f));
  ai.Move(glm::vec3(0.0f, 0.0f, 50.0f));
  const glm::vec2 longPush = ai.rb->velocity();
  EXPECT_GT(shortPush.y, 0.0f);
  EXPECT_NEAR(shortPush.x, longPush.x, 1e-4f);
  EXPECT_NEAR(shortPush.y, longPush.y, 1e-4f);
  EXPECT_NEAR(glm::angle(ai.newRotation), glm::radians(90.0f), 1e-4f);

  ai.ChangeCharacterType(PlayerController::CharacterType::Ghost);
  ai.Move(glm::vec3(-1.0f, 0.0f, 0.0f));
  EXPECT_EQ(ai.newRotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(PlayerRules, RepeatedAndChangedSteeringGiveTheExactHeading) {
  // Move keeps the last heading's trigonometry: every step, repeated or
  // changed, must give the bits the heading's own formulas give.
  ClearArena();
  PlayerController& ai = Ai(2);
  Place(ai, {0.0f, 0.0f}, 100);
  Frames(1);
  const glm::vec3 steps[] = {{0.3f, 0.0f, -0.7f}, {0.3f, 0.0f, -0.7f}, {-0.2f, 0.0f, 0.9f},
                             {0.3f, 0.0f, -0.7f}, {0.3f, 0.0f, -0.7001f}, {0.0f, 0.0f, -0.7001f}};
  for (const glm::vec3& v : steps) {
    SCOPED_TRACE(testing::Message() << v.x << "," << v.z);
    ai.rb->SetVelocity(glm::vec2(0.0f));
    ai.Move(v);
    EXPECT_EQ(ai.newRotation, PlayerController::GetAngle2DQuaternion(v));
    const float radians = glm::radians(PlayerController::GetAngle2DFloat(v));
    const glm::vec2 push = ai.rb->velocity();
    EXPECT_NEAR(glm::length(push) > 0.0f ? push.x / glm::length(push) : 0.0f, std::cos(radians), 1e-6f);
    EXPECT_NEAR(glm::length(push) > 0.0f ? push.y / glm::length(push) : 0.0f, std::sin(radians), 1e-6f);
  }
  // A ghost steers without turning, and on turning back into a circle the
  // same input turns it again.
  ai.ChangeCharacterType(PlayerController::CharacterType::Ghost);
  ai.Move(steps[0]);
  EXPECT_EQ(ai.newRotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  ai.ChangeCharacterType(PlayerController::CharacterType::Circle);
  ai.Move(steps[0]);
  EXPECT_EQ(ai.newRotation, PlayerController::GetAngle2DQuaternion(steps[0]));
}

TEST_F(PlayerRules, DrawnSizeAndZoomEaseTowardsTheMass) {
  ClearArena();
  PlayerController& user = User();
  Place(user, {0.0f, 0.0f}, 3000);
  const float target = user.GetCellSize();
  Frames(1);
  const float afterOne = user.characterTransform->transform.localScale().x;
  EXPECT_GT(afterOne, user.defaultPlayerSize.x);
  EXPECT_LT(afterOne, target);
  Seconds(3);
  // Within 1 %: the animator's squash rides on the eased scale.
  EXPECT_NEAR(user.characterTransform->transform.localScale().x, target, 0.01f * target);
  EXPECT_NEAR(user.characterTransform->transform.localScale().y, target, 0.01f * target);
  // The camera heads for 37 + 0.014 m and never overshoots.
  const float goal = 37.0f + 0.014f * 3000.0f;
  EXPECT_GT(gm_->mainCamera->orthographicSize, 37.0f);
  EXPECT_LE(gm_->mainCamera->orthographicSize, goal + 1e-3f);
}

TEST_F(PlayerRules, FaceMirrorsWhenTheBlobFacesLeft) {
  ClearArena();
  PlayerController& ai = Ai(4);
  Place(ai, {0.0f, 0.0f}, 50);
  GameObject& face = ai.eyeRenderer->gameObject();
  struct Case {
    float angle;
    bool right;
  };
  for (const Case c : {Case{91.0f, true}, Case{92.0f, false}, Case{268.0f, false}, Case{269.0f, true}, Case{0.0f, true},
                       Case{135.0f, false}, Case{300.0f, true}}) {
    SCOPED_TRACE(c.angle);
    ai.characterTransform->transform.SetLocalAngle(c.angle);
    ai.newRotation = ai.characterTransform->transform.localRotation();
    Seconds(1);
    EXPECT_NEAR(face.transform.localPosition().y, c.right ? 2.6f : -2.6f, 1e-4f);
    EXPECT_NEAR(ai.thornRenderer->transform().localPosition().y, c.right ? 4.2f : -4.2f, 1e-4f);
    const float flip = std::abs(glm::angle(face.transform.localRotation()));
    EXPECT_NEAR(flip, c.right ? 0.0f : glm::radians(180.0f), 1e-3f);
  }
}

TEST_F(PlayerRules, AChangeOfFormPutsTheSettledFaceAndThornBack) {
  // Facing left long enough for the face to settle below, then a ghost and a
  // circle again: the circle's face, thorn and crown are put back as for a
  // blob that never settled, also when both changes come in one frame.
  ClearArena();
  PlayerController& ai = Ai(4);
  Place(ai, {0.0f, 0.0f}, 50);
  ai.characterTransform->transform.SetLocalAngle(180.0f);
  ai.newRotation = ai.characterTransform->transform.localRotation();
  Seconds(1);
  GameObject& face = ai.eyeRenderer->gameObject();
  ASSERT_NEAR(face.transform.localPosition().y, -2.6f, 1e-4f);

  ai.ChangeCharacterType(PlayerController::CharacterType::Ghost);
  Frames(2);
  EXPECT_FALSE(ai.thornRenderer->enabled());
  EXPECT_NEAR(face.transform.localPosition().y, 2.6f, 1e-4f);  // a ghost's face stays upright
  ai.ChangeCharacterType(PlayerController::CharacterType::Circle);
  ai.newRotation = ai.characterTransform->transform.localRotation();
  Seconds(1);
  EXPECT_NEAR(face.transform.localPosition().x, PlayerController::kFaceX, 1e-6f);
  EXPECT_NEAR(face.transform.localPosition().y, -2.6f, 1e-4f);
  EXPECT_NEAR(std::abs(glm::angle(face.transform.localRotation())), glm::radians(180.0f), 1e-3f);
  EXPECT_TRUE(ai.thornRenderer->enabled());

  // The leader's crown: both changes between two frames switch the thorn
  // back on; the next frame takes it off again.
  ai.isFirst = true;
  Frames(1);
  ASSERT_TRUE(ai.crownRenderer->enabled());
  ASSERT_FALSE(ai.thornRenderer->enabled());
  ai.ChangeCharacterType(PlayerController::CharacterType::Ghost);
  ai.ChangeCharacterType(PlayerController::CharacterType::Circle);
  Frames(1);
  EXPECT_TRUE(ai.crownRenderer->enabled());
  EXPECT_FALSE(ai.thornRenderer->enabled());
}

TEST_F(PlayerRules, TheFaceAndHullThatMoveAreTheOnesNamedNow) {
  // The per-frame update keeps the face's transform and the hull's object it
  // found; naming another face or body collider must move that one instead.
  ClearArena();
  PlayerController& ai = Ai(4);
  Place(ai, {0.0f, 0.0f}, 50);
  Seconds(0.5f);
  GameObject& oldFace = ai.eyeRenderer->gameObject();
  GameObject& oldHull = ai.circleCollider->gameObject();
  GameObject& newFace = engine_->CreateObject("Face2", ai.characterTransform);
  ai.eyeRenderer = &newFace.AddComponent<SpriteRenderer>();
  GameObject& newHull = engine_->CreateObject("Hull2", &ai.gameObject());
  newHull.transform.SetLocalScale(glm::vec3(3.0f, 3.0f, 1.0f));
  ai.circleCollider = &newHull.AddComponent<CircleCollider2D>(1.0f);
  const glm::vec3 oldFaceAt = oldFace.transform.localPosition();
  const glm::vec3 oldHullScale = oldHull.transform.localScale();

  ai.characterTransform->transform.SetLocalAngle(180.0f);  // facing left: the face goes below
  ai.newRotation = ai.characterTransform->transform.localRotation();
  Place(ai, {0.0f, 0.0f}, 3000);  // growing: the hull takes the body's scale
  Seconds(1.0f);
  EXPECT_NEAR(newFace.transform.localPosition().y, -2.6f, 1e-4f);
  EXPECT_EQ(oldFace.transform.localPosition(), oldFaceAt);
  EXPECT_EQ(newHull.transform.localScale(), ai.characterTransform->transform.localScale());
  EXPECT_EQ(oldHull.transform.localScale(), oldHullScale);
  EXPECT_GT(newHull.transform.localScale().x, oldHullScale.x);

  // So must a new thorn, teeth node and nickname label, whatever the old
  // ones were last given.
  const bool thornShown = ai.thornRenderer->enabled();
  GameObject& newThorn = engine_->CreateObject("Thorn2", ai.characterTransform);
  ai.thornRenderer = &newThorn.AddComponent<SpriteRenderer>();
  ai.thornRenderer->SetEnabled(!thornShown);  // the other way from the old one
  GameObject& newLabel = engine_->CreateObject("NickName2", &ai.gameObject());
  TextRenderer& oldLabel = *ai.nickNameTextMesh;
  ai.nickNameTextMesh = &newLabel.AddComponent<TextRenderer>();
  ai.EatFood(2);
  Frames(1);
  EXPECT_NEAR(newThorn.transform.localPosition().y, -4.2f, 1e-4f);
  EXPECT_EQ(ai.thornRenderer->enabled(), !ai.isFirst);  // the thorn unless the crown shows
  EXPECT_EQ(newLabel.transform.localPosition().y, oldLabel.transform().localPosition().y);
  EXPECT_EQ(ai.nickNameTextMesh->fontSize, oldLabel.fontSize);
  GameObject& newTeeth = engine_->CreateObject("Teeth2", ai.characterTransform);
  ai.teethsTransform = &newTeeth;
  Frames(1);
  EXPECT_NEAR(std::abs(glm::angle(newTeeth.transform.localRotation())), glm::radians(180.0f), 1e-3f);
}

TEST(FacesRight, AgreesWithTheRoundedAngleAllRoundAndAtTheEdges) {
  // Every hundredth of a degree over three turns, and every thousandth
  // around the edges, set as the game sets a body's angle: the answer is
  // the one the rounded angle gives.
  Engine engine;
  Transform& body = engine.CreateObject("body").transform;
  std::vector<float> angles;
  for (int i = -36000; i <= 72000; ++i) angles.push_back(static_cast<float>(i) / 100.0f);
  for (const float edge : {91.0f, 269.0f, -91.0f, 451.0f}) {
    for (int i = -2000; i <= 2000; ++i) angles.push_back(edge + static_cast<float>(i) / 1000.0f);
  }
  int mismatches = 0;
  for (const float a : angles) {
    body.SetLocalAngle(a);
    float z = body.LocalAngle();
    if (z < 0.0f) z += 360.0f;
    z = std::round(z * 1000.0f) / 1000.0f;
    const bool want = (z >= -1.0f && z <= 91.0f) || (z >= 269.0f && z <= 361.0f);
    if (PlayerController::FacesRight(body) == want) continue;
    ADD_FAILURE() << "angle " << a << ": FacesRight gives " << !want;
    if (++mismatches == 5) break;
  }
}

TEST_F(PlayerRules, InitializeResetsTheLifeAndKeepsOneToothListPerLife) {
  PlayerController& ai = Ai(5);
  const size_t teeth = ai.teethRenderers.size();
  EXPECT_EQ(teeth, ai.teethAnimTransform->Children().size());
  ai.totalKill = 4;
  ai.bombCount = 0;
  ai.isFirst = true;
  ai.Initialize();
  ai.Initialize();
  EXPECT_EQ(ai.teethRenderers.size(), teeth);
  EXPECT_EQ(ai.totalKill, 0);
  EXPECT_EQ(ai.bombCount, 2);
  EXPECT_FALSE(ai.isFirst);
  EXPECT_TRUE(ai.isHaveShield);
  EXPECT_EQ(ai.currentCharacterType, PlayerController::CharacterType::Circle);
  EXPECT_EQ(ai.thisCollider, ai.circleCollider);
  // An AI's shield lasts 0.2 s; the user's 1.5 s.
  Seconds(0.3f);
  EXPECT_FALSE(ai.isHaveShield);
  EXPECT_TRUE(User().isHaveShield);
  Seconds(1.3f);
  EXPECT_FALSE(User().isHaveShield);
}

}  // namespace orb::test
