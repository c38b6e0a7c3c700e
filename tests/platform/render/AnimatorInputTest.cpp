// The procedural animator and the input state (injected events take the
// same path as the window's).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/render/Animator.h"
#include "platform/render/Input.h"

namespace orb {
namespace {

// Steps an Engine by hand at a fixed 60 frames a second, so the results don't depend on the wall
// clock. The Animator tests play clips on objects and compare the transforms with hand-worked
// values; 15 frames are a quarter of a one-second cycle. The input tests queue events through the
// static Input calls, run a frame so that they are applied, and then read keys, pointers, touches
// or the stick. That input state outlives a single test, so the fixture resets it before and
// after.
constexpr float kFrame = 1.0f / 60.0f;

TEST(Animator, MovesAroundTheRestPoseAndRestoresItWhenSwitchedOff) {
  Engine engine;
  auto& blob = engine.CreateObject("blob");
  auto& body = engine.CreateObject("body", &blob);
  body.transform.SetLocalScale({2.0f, 2.0f, 1.0f});
  auto& anim = blob.AddComponent<Animator>();
  // The clips act on the child while the Animator sits on its parent. The next test sets no
  // target, and there the Animator's own object moves.
  anim.target = &body;
  anim.clips = {{"squash", AnimationClip::Squash, 0.1f, 1.0f}, {"wobble", AnimationClip::Wobble, 10.0f, 1.0f}};
  // A quarter period: full squash.
  for (int i = 0; i < 15; ++i) engine.RunFrame(kFrame);
  // At its peak the 0.1 squash widens x to 2 * 1.1 = 2.2 and flattens y to 2 * 0.9 = 1.8.
  EXPECT_NEAR(body.transform.localScale().x, 2.2f, 0.01f);
  EXPECT_NEAR(body.transform.localScale().y, 1.8f, 0.01f);

  // The game keeps scaling the body while it animates: the offset rides on top.
  body.transform.SetLocalScale(body.transform.localScale() * 1.5f);
  // The offset must come off as a factor: 3.3 / 1.1 and 2.7 / 0.9 both give 3.0. Putting back the
  // scale from before the animation would give 2.0 and lose the game's change. This happens at
  // once, with no frame run in between.
  anim.SetEnabled(false);
  EXPECT_NEAR(body.transform.localScale().x, 3.0f, 1e-4f);
  EXPECT_NEAR(body.transform.localScale().y, 3.0f, 1e-4f);
  for (int i = 0; i < 10; ++i) engine.RunFrame(kFrame);
  EXPECT_NEAR(body.transform.localScale().x, 3.0f, 1e-4f);  // switched off: nothing moves

  anim.SetEnabled(true);
  ASSERT_TRUE(anim.Play("wobble"));
  for (int i = 0; i < 15; ++i) engine.RunFrame(kFrame);
  // A quarter cycle after Play the wobble is at its full 10 degrees, and the scale below shows
  // nothing left of the squash.
  EXPECT_NEAR(body.transform.LocalAngle(), 10.0f, 0.2f);
  EXPECT_NEAR(body.transform.localScale().x, 3.0f, 1e-4f);
  anim.SetEnabled(false);
  EXPECT_NEAR(body.transform.LocalAngle(), 0.0f, 1e-3f);
  EXPECT_FALSE(anim.Play("dance"));
}

TEST(Animator, TheGameMayTurnTheTargetWhileItPlays) {
  Engine engine;
  auto& body = engine.CreateObject("body");
  auto& anim = body.AddComponent<Animator>();
  anim.clips = {{"squash", AnimationClip::Squash, 0.1f, 1.0f}, {"wobble", AnimationClip::Wobble, 10.0f, 1.0f}};
  // A squash turns nothing: whatever turn the game gives the body stays,
  // whether it changes every frame or holds for a few.
  for (int i = 0; i < 40; ++i) {
    // Turns 7 degrees a frame up to 133, then jumps to 184 and gains 11 every fifth frame, ending
    // at 217.
    body.transform.SetLocalAngle(static_cast<float>(i < 20 ? i * 7 : 140 + (i / 5) * 11));
    // Read back after the set and compared exactly, so even a rotation rewritten with a rounding
    // error would fail.
    const glm::quat set = body.transform.localRotation();
    engine.RunFrame(kFrame);
    ASSERT_EQ(body.transform.localRotation(), set) << "frame " << i;
  }
  // A wobble rides on the game's turn and leaves it when switched off.
  ASSERT_TRUE(anim.Play("wobble"));
  for (int i = 0; i < 20; ++i) {
    // Multiplies onto a rotation that already carries the wobble, so the animator has to keep its
    // own offset apart from the game's turn.
    if (i % 4 == 0) body.transform.SetLocalRotation(body.transform.localRotation() * glm::angleAxis(0.2f, glm::vec3(0, 0, 1)));
    engine.RunFrame(kFrame);
  }
  const float wobbled = body.transform.LocalAngle();
  anim.SetEnabled(false);
  // Twenty frames are a third of a cycle, where the wobble is about 10 * sin(120°) = 8.7 degrees,
  // so taking it off must show.
  EXPECT_GT(std::abs(wobbled - body.transform.LocalAngle()), 1.0f);
  // The 217 degrees left by the first loop plus five turns of 0.2 radians (57.3 degrees) make
  // 274.3, which LocalAngle reports as -85.7.
  EXPECT_NEAR(body.transform.LocalAngle(), 140.0f + 7.0f * 11.0f + 5.0f * glm::degrees(0.2f) - 360.0f, 0.01f);
}

TEST(Animator, ChompClosesAndOpensTwicePerPeriod) {
  Engine engine;
  auto& teeth = engine.CreateObject("teeth");
  auto& anim = teeth.AddComponent<Animator>();
  anim.clips = {{"chomp", AnimationClip::Chomp, 0.5f, 1.0f}};
  float smallest = 1.0f;
  int closings = 0;
  bool closed = false;
  for (int i = 0; i < 60; ++i) {
    engine.RunFrame(kFrame);
    const float y = teeth.transform.localScale().y;
    smallest = std::min(smallest, y);
    // Counts the frames on which y drops below 0.6, not the frames it stays there; closed carries
    // the answer over from the frame before.
    if (y < 0.6f && !closed) ++closings;
    closed = y < 0.6f;
    EXPECT_FLOAT_EQ(teeth.transform.localScale().x, 1.0f);
  }
  EXPECT_NEAR(smallest, 0.5f, 0.01f);
  EXPECT_EQ(closings, 2);
}

class InputTest : public ::testing::Test {
 protected:
  InputTest() { Input::Reset(); }
  ~InputTest() override { Input::Reset(); }
  // Declared before input, which is built with a reference to it and is destroyed first.
  Engine engine;
  InputSystem input{engine};
};

TEST_F(InputTest, KeysArePressedForOneFrameAndHeldUntilReleased) {
  EXPECT_TRUE(Input::InjectKey("w", true));
  EXPECT_FALSE(Input::GetKey(Key::W));  // applied at the next input step
  engine.RunFrame(kFrame);
  EXPECT_TRUE(Input::GetKeyDown(Key::W));
  EXPECT_TRUE(Input::GetKey("W"));
  Input::InjectKey(Key::W, true);  // auto-repeat is no new press
  engine.RunFrame(kFrame);
  EXPECT_FALSE(Input::GetKeyDown(Key::W));
  EXPECT_TRUE(Input::GetKey(Key::W));
  Input::InjectKey("W", false);
  engine.RunFrame(kFrame);
  EXPECT_FALSE(Input::GetKey(Key::W));
  EXPECT_TRUE(Input::GetKeyUp(Key::W));
  engine.RunFrame(kFrame);
  EXPECT_FALSE(Input::GetKeyUp(Key::W));
  // An unknown name is reported by the return value.
  EXPECT_FALSE(Input::InjectKey("NoSuchKey", true));
}

TEST_F(InputTest, KeyNamesRoundTrip) {
  for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
    const Key key = static_cast<Key>(i);
    // Two keys sharing one name would fail here, since a name leads back to a single key.
    EXPECT_EQ(Input::KeyFromName(Input::KeyName(key)), key) << Input::KeyName(key);
  }
  EXPECT_EQ(Input::KeyFromName("Return"), Key::Enter);
  EXPECT_EQ(Input::KeyFromName("escape"), Key::Escape);
  EXPECT_EQ(Input::KeyFromName(""), Key::Unknown);
}

TEST_F(InputTest, PointerAndTextEventsReachTheListenersInOrder) {
  std::vector<std::string> seen;
  // Records phase@x#id; an event injected without an id carries -1, the mouse.
  const int p = Input::AddPointerListener([&](const PointerEvent& e) {
    seen.push_back(std::to_string(static_cast<int>(e.phase)) + "@" + std::to_string(static_cast<int>(e.position.x)) +
                   "#" + std::to_string(e.pointerId));
  });
  const int t = Input::AddTextListener([&](const TextEvent& e) { seen.push_back("text:" + e.text); });
  Input::InjectPointer(PointerPhase::Down, {10, 20});
  Input::InjectPointer(PointerPhase::Move, {30, 20});
  Input::InjectText("héllo");
  Input::InjectPointer(PointerPhase::Up, {40, 20});
  engine.RunFrame(kFrame);
  EXPECT_EQ(seen, (std::vector<std::string>{"0@10#-1", "1@30#-1", "text:héllo", "2@40#-1"}));
  // Press and release arrived in the same frame: both edges are reported although the button is no
  // longer held, so a quick click isn't lost.
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_FALSE(Input::GetMouseButton(1));
  EXPECT_EQ(Input::MousePosition(), glm::vec2(40, 20));

  Input::RemoveListener(p);
  Input::RemoveListener(t);
  Input::InjectPointer(PointerPhase::Down, {1, 1});
  engine.RunFrame(kFrame);
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(InputTest, FingersAreTrackedById) {
  Input::InjectPointer(PointerPhase::Down, {100, 100}, 1, 7);
  Input::InjectPointer(PointerPhase::Down, {300, 100}, 1, 9);
  Input::InjectPointer(PointerPhase::Move, {320, 110}, 1, 9);
  Input::InjectPointer(PointerPhase::Move, {5, 5}, 1, 42);  // never touched down: ignored
  engine.RunFrame(kFrame);
  ASSERT_EQ(Input::Touches().size(), 2u);
  // down marks only the frame in which the finger landed: below, finger 9 still touches one frame
  // later but its flag is false.
  EXPECT_TRUE(Input::Touch(7)->down);
  EXPECT_EQ(Input::Touch(9)->position, glm::vec2(320, 110));
  EXPECT_EQ(Input::Touch(42), nullptr);
  Input::InjectPointer(PointerPhase::Up, {100, 100}, 1, 7);
  engine.RunFrame(kFrame);
  // A lifted finger leaves the list in the very frame that applies its Up.
  ASSERT_EQ(Input::Touches().size(), 1u);
  EXPECT_FALSE(Input::Touch(9)->down);
  EXPECT_FALSE(Input::GetMouseButton(1));  // fingers are not the mouse
}

TEST_F(InputTest, InjectedStickStandsInForAController) {
  EXPECT_EQ(Input::ControllerLeftStick(), glm::vec2(0.0f));
  // Out of range on purpose: -2 must come back limited to -1.
  Input::InjectStick({0.0f, -2.0f});
  engine.RunFrame(kFrame);
  EXPECT_EQ(Input::ControllerLeftStick(), glm::vec2(0.0f, -1.0f));
}

TEST_F(InputTest, InjectedControllerButtonsArePressedForOneFrameAndHeldUntilReleased) {
  EXPECT_EQ(Input::GamepadButtonFromName("pada"), GamepadButton::A);
  EXPECT_EQ(Input::GamepadButtonFromName("PadStart"), GamepadButton::Start);
  EXPECT_EQ(Input::GamepadButtonFromName("PadDPadRight"), GamepadButton::DPadRight);
  // Count doubles as the answer for a name that is no button.
  EXPECT_EQ(Input::GamepadButtonFromName("A"), GamepadButton::Count);  // the key, not the button
  Input::InjectControllerButton(GamepadButton::B, true);
  EXPECT_FALSE(Input::GetControllerButton(GamepadButton::B));  // applied at the next input step
  engine.RunFrame(kFrame);
  EXPECT_TRUE(Input::GetControllerButtonDown(GamepadButton::B));
  EXPECT_TRUE(Input::GetControllerButton(GamepadButton::B));
  EXPECT_FALSE(Input::GetControllerButtonDown(GamepadButton::A));
  Input::InjectControllerButton(GamepadButton::B, true);  // still held: no new press
  engine.RunFrame(kFrame);
  EXPECT_FALSE(Input::GetControllerButtonDown(GamepadButton::B));
  EXPECT_TRUE(Input::GetControllerButton(GamepadButton::B));
  Input::InjectControllerButton(GamepadButton::B, false);
  engine.RunFrame(kFrame);
  EXPECT_FALSE(Input::GetControllerButton(GamepadButton::B));
}

}  // namespace
}  // namespace orb
