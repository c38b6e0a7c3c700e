// The joystick (drag, saturation, end of drag, keys and stick) and the follow camera.
#include "GameFixture.h"
#include "controls/FollowCamera.h"
#include "controls/VirtualJoystick.h"
#include "hud/InGameUIManager.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace orb::test {

// Drives the joystick at three levels: directly through DragTo and OnEndDrag, through injected
// keys and stick values, and through pointer events as a player would. The results are read as the
// stick's direction, its look and the speed of the user's blob, and the follow camera is checked
// in the same running match. Direction x goes right and z goes up the screen, while y stays zero.
// The asserts in SetUp end a test early when the scene has no joystick.
class Controls : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    StartMatch();
    GameObject* stick = engine_->Find("MoveJoystick");
    ASSERT_NE(stick, nullptr);
    js_ = stick->GetComponent<VirtualJoystick>();
    ASSERT_NE(js_, nullptr);
  }
  glm::vec2 BaseSize() { return js_->bgImg->rectTransform()->Size(); }
  glm::vec2 Knob() { return js_->jsImg->rectTransform()->anchoredPosition(); }
  VirtualJoystick* js_ = nullptr;
};

TEST_F(Controls, DragDeflectsAndSaturatesWithTheKnobInsideTheBase) {
  const glm::vec2 size = BaseSize();
  struct Case {
    glm::vec2 local;
    glm::vec3 direction;
  };
  // Points are measured from the centre of the base, as shares of its size. The direction is 1.75
  // times that share: 0.1 gives 0.175. Longer results are cut to length one, so (-3, 3) becomes
  // (-5.25, 5.25) and then (-0.707, 0.707).
  const Case cases[] = {
      {{0.1f * size.x, 0.0f}, {0.175f, 0.0f, 0.0f}},
      {{0.0f, -0.2f * size.y}, {0.0f, 0.0f, -0.35f}},
      {{5.0f * size.x, 0.0f}, {1.0f, 0.0f, 0.0f}},                   // far outside: saturated
      {{-3.0f * size.x, 3.0f * size.y}, {-0.70710677f, 0.0f, 0.70710677f}},
      {{0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},                            // the centre: zero, still held
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.local.x << "," << c.local.y);
    js_->DragTo(c.local);
    EXPECT_TRUE(js_->isClicked);
    EXPECT_NEAR(js_->InputDirection.x, c.direction.x, 1e-5f);
    EXPECT_EQ(js_->InputDirection.y, 0.0f);
    EXPECT_NEAR(js_->InputDirection.z, c.direction.z, 1e-5f);
    EXPECT_LE(glm::length(js_->InputDirection), 1.0f + 1e-6f);
    // At full deflection the knob sits 1/4.5, about 0.22, of the base's size from the centre,
    // short of the edge at 0.5.
    EXPECT_NEAR(Knob().x, c.direction.x * size.x / 4.5f, 1e-3f);
    EXPECT_NEAR(Knob().y, c.direction.z * size.y / 4.5f, 1e-3f);
  }
  // A point that cannot be converted keeps the direction and holds the stick.
  js_->DragTo(glm::vec2(size.x, 0.0f));
  js_->DragTo(std::nullopt);
  EXPECT_TRUE(js_->isClicked);
  EXPECT_NEAR(js_->InputDirection.x, 1.0f, 1e-6f);
}

TEST_F(Controls, EndOfDragStopsTheInputAndTheBlobCoasts) {
  // DragTo is called without a press on the HUD, so the state a press leaves behind is set by
  // hand. The end of the drag must clear it, whatever the remembered position was.
  InGameUIManager::instance->isClickedMoveJoystick = true;
  InGameUIManager::instance->moveJoystickLastPos = glm::vec2(3.0f, 4.0f);
  js_->DragTo(glm::vec2(BaseSize().x, 0.0f));
  Seconds(0.5f);
  const glm::vec2 moving = User().rb->velocity();
  EXPECT_GT(moving.x, 0.0f);
  ui::PointerEventData data;
  js_->OnEndDrag(data);
  EXPECT_FALSE(js_->isClicked);
  EXPECT_EQ(js_->InputDirection, glm::vec3(0.0f));
  EXPECT_EQ(Knob(), glm::vec2(0.0f));
  EXPECT_FALSE(InGameUIManager::instance->isClickedMoveJoystick);
  EXPECT_FALSE(InGameUIManager::instance->moveJoystickLastPos.has_value());
  EXPECT_EQ(js_->bgImg->color, js_->invisible);
  // A hidden stick that still caught presses would take them from whatever lies beneath it.
  EXPECT_FALSE(js_->bgImg->raycastTarget);
  Frames(1);
  EXPECT_GT(User().rb->velocity().x, 0.0f);  // no braking, only damping
  // Strictly less than before: damping acts at once when the push ends.
  EXPECT_LT(User().rb->velocity().x, moving.x);
}

TEST_F(Controls, TheStepThatFindsThePlayerSendsNothing) {
  // Forgetting the player makes the stick look it up again. That lookup uses up the step, so the
  // held direction moves the blob only from the next frame on.
  js_->playerScript = nullptr;
  User().rb->SetVelocity(glm::vec2(0.0f));
  js_->DragTo(glm::vec2(BaseSize().x, 0.0f));
  engine_->RunFrame(kFrame);
  EXPECT_EQ(js_->playerScript, &User());
  EXPECT_EQ(User().rb->velocity(), glm::vec2(0.0f));
  engine_->RunFrame(kFrame);
  EXPECT_GT(User().rb->velocity().x, 0.0f);
}

TEST_F(Controls, KeysAndTheControllerStickFeedTheSameDirection) {
  Input::InjectKey(Key::W, true);
  Frames(1);
  EXPECT_TRUE(js_->isClicked);
  EXPECT_EQ(js_->InputDirection, glm::vec3(0.0f, 0.0f, 1.0f));
  Input::InjectKey(Key::Right, true);
  Frames(1);
  // Two keys at once give (1, 1), scaled to length one: 1 / sqrt(2) = 0.7071 on each axis.
  // Diagonal input is no faster than straight input.
  EXPECT_NEAR(js_->InputDirection.x, 0.70710677f, 1e-6f);
  EXPECT_NEAR(js_->InputDirection.z, 0.70710677f, 1e-6f);
  // Both keys go up before the frame runs, so the stick sees none held and lets go by itself, with
  // no end of drag.
  Input::InjectKey(Key::W, false);
  Input::InjectKey(Key::Right, false);
  Frames(1);
  EXPECT_FALSE(js_->isClicked);
  EXPECT_EQ(js_->InputDirection, glm::vec3(0.0f));

  Input::InjectStick(glm::vec2(-0.5f, 0.0f));
  Frames(1);
  // The injected value counts only with a controller connected, so elsewhere there is nothing to
  // check. Half a push stays 0.5 and is not stretched to full length as keys are.
  if (Input::ControllerConnected()) {
    EXPECT_TRUE(js_->isClicked);
    EXPECT_NEAR(js_->InputDirection.x, -0.5f, 1e-6f);
  }
}

TEST_F(Controls, APressAnywherePutsTheStickUnderThePointerAndItsDragSteers) {
  ui::EventSystem events(*engine_);
  InGameUIManager& hud = *InGameUIManager::instance;
  // Well away from where the stick rests, so the distance check below passes only if the stick has
  // moved.
  const glm::vec2 press = js_->bgImg->rectTransform()->ScreenCenter() + glm::vec2(600.0f, -300.0f);
  events.PointerDown(1, press);
  // The HUD's touch area shows the stick with its centre under the pointer.
  EXPECT_TRUE(hud.isClickedMoveJoystick);
  EXPECT_TRUE(js_->isClicked);
  EXPECT_EQ(js_->bgImg->color, js_->bgVisible);
  EXPECT_EQ(js_->jsImg->color, js_->joystickVisible);
  EXPECT_NEAR(glm::distance(js_->bgImg->rectTransform()->ScreenCenter(), press), 0.0f, 0.01f);
  // The centre is under the pointer, so the stick is held but has no deflection until the pointer
  // moves.
  EXPECT_EQ(js_->InputDirection, glm::vec3(0.0f));
  // The first move enters the stick, which takes the drag.
  events.PointerMove(1, press + glm::vec2(2000.0f, 0.0f));
  // 2000 pixels is far past the base, so the direction is saturated and does not depend on the
  // base's size on screen.
  EXPECT_NEAR(js_->InputDirection.x, 1.0f, 1e-5f);
  EXPECT_NEAR(js_->InputDirection.z, 0.0f, 1e-5f);
  events.PointerMove(1, press + glm::vec2(0.0f, 2000.0f));  // screen y grows downwards
  EXPECT_NEAR(js_->InputDirection.z, -1.0f, 1e-5f);
  events.PointerUp(1, press);
  EXPECT_FALSE(js_->isClicked);
  EXPECT_FALSE(hud.isClickedMoveJoystick);
  EXPECT_EQ(js_->bgImg->color, js_->invisible);

  // A press released without a drag hides the stick again.
  events.PointerDown(2, press);
  EXPECT_TRUE(js_->isClicked);
  // No drag began, so no end of drag comes to hide the stick: the release itself has to do it.
  events.PointerUp(2, press);
  EXPECT_FALSE(js_->isClicked);
  EXPECT_EQ(js_->bgImg->color, js_->invisible);
  EXPECT_FALSE(js_->bgImg->raycastTarget);
}

// The stick rests hidden, catching no press, from the moment the scene is
// built and in the frame a match shows it: StartGame runs mid-frame (a
// button, the menu's timed call) and that frame draws before Start.
class JoystickLook : public GameFixture {};

// Builds the scene itself, as Controls starts a match in its SetUp and would run past the frames
// in question.
TEST_F(JoystickLook, TheStickIsHiddenFromTheFirstFrameOfTheSceneAndOfAMatch) {
  BuildGameScene(*engine_, data_, WithRunHarness({}));
  // The stick may still be inactive before a match, and a plain Find could miss it.
  GameObject* stick = engine_->Find("MoveJoystick", /*includeInactive=*/true);
  ASSERT_NE(stick, nullptr);
  const VirtualJoystick& js = *stick->GetComponent<VirtualJoystick>();
  // Both images are checked, for alpha and for catching presses, since a transparent image can
  // still take a press. A failed assert in here leaves only the lambda, and the calls after it
  // still run.
  auto expectHidden = [&](const char* when) {
    for (const ui::Image* image : {js.bgImg, js.jsImg}) {
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->color.a, 0.0f) << when;
      EXPECT_FALSE(image->raycastTarget) << when;
    }
  };
  expectHidden("built, before its first frame");
  Frames(1);
  ASSERT_NE(GameManager::instance, nullptr);
  GameManager::instance->StartGame();
  // No frame has run since StartGame, so the stick is active while its Start is still to come. The
  // hidden look must therefore already be in the scene as built.
  ASSERT_TRUE(stick->activeInHierarchy());
  expectHidden("shown by StartGame, before Start");
  Frames(1);
  expectHidden("after Start");
}

TEST_F(Controls, CameraClosesAFractionOfTheGapOnlyDuringAMatch) {
  Camera& camera = *gm_->mainCamera;
  FollowCamera& follow = *gm_->camera;
  ClearArena();
  Place(User(), {100.0f, 50.0f}, 10);
  User().rb->SetVelocity(glm::vec2(0.0f));
  Frames(1);
  // With the camera at the origin the whole gap equals the blob's position, so one frame should
  // bring it to that position times t.
  camera.transform().SetLocalPosition(glm::vec3(0.0f, 0.0f, -10.0f));
  Frames(1);
  const float t = kFrame * follow.followSpeed;
  const glm::vec3 at = User().transform().Position();
  EXPECT_NEAR(camera.transform().localPosition().x, at.x * t, 1e-3f);
  EXPECT_NEAR(camera.transform().localPosition().y, at.y * t, 1e-3f);
  // Depth is not followed: the camera keeps its distance from the plane of play.
  EXPECT_FLOAT_EQ(camera.transform().localPosition().z, -10.0f);
  gm_->currentGameState = GameManager::GameState::Menu;
  const glm::vec3 held = camera.transform().localPosition();
  Frames(10);
  // Exact equality, as outside a match the camera must not creep even by a rounding error, though
  // the blob is still away from it.
  EXPECT_EQ(camera.transform().localPosition(), held);
}

}  // namespace orb::test
