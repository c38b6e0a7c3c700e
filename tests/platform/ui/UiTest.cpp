/*
 * Exercises canvas layout, pointer and keyboard events, text input and localized labels without a
 * renderer. Tests build objects under one canvas, feed the EventSystem directly with pointer
 * calls, Navigate or TextInput, and compare logs written by listeners or by small handler
 * components. Layout is stated in canvas units with y up, while pointer positions are window
 * pixels with y down, so canvas points pass through Screen() first. At 1920 x 1080 one unit is one
 * pixel, which lets some tests give pixels directly. Window size, text input hooks, the phrase
 * resolver and the language are global, so whoever changes them has to restore them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/core/Engine.h"
#include "platform/services/Localization.h"
#include "platform/ui/EventSystem.h"
#include "platform/render/TextRasterizer.h"
#include "platform/services/LocalizedText.h"
#include "platform/ui/UiBuilder.h"

namespace orb::ui {
namespace {

// The window size is static on Canvas and outlives a test, so it is set before and after each one;
// a test may then change it freely.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { Canvas::SetScreenSize({1920, 1080}); }
  void TearDown() override { Canvas::SetScreenSize({1920, 1080}); }

  // Screen pixel of a canvas point (y up) at the current window size.
  glm::vec2 Screen(glm::vec2 canvasPoint) const { return canvas->GetComponent<Canvas>()->CanvasToScreen(canvasPoint); }

  Engine engine;
  // Built from engine, so it has to stay declared after it; the canvas below needs the engine in
  // the same way.
  EventSystem events{engine};
  GameObject* canvas = &CreateCanvas(engine, "Canvas");
};

// Compares corners within a hundredth of a unit, since scaling by ratios such as 1280/1920 is not
// exact in floats. The text names the failing case.
void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.min.x, want.min.x, 0.01f) << what;
  EXPECT_NEAR(got.min.y, want.min.y, 0.01f) << what;
  EXPECT_NEAR(got.max.x, want.max.x, 0.01f) << what;
  EXPECT_NEAR(got.max.y, want.max.y, 0.01f) << what;
}

TEST_F(UiTest, AnchoredRectanglesAtTwoWindowSizes) {
  // A 1280 x 1024 window is narrower than 16:9: the canvas matches its width,
  // one unit is 1280/1920 px and the canvas 1920 x 1536 units.
  struct Case {
    const char* what;
    glm::vec2 anchorMin, anchorMax, pivot, position, size;
    Rect wide;    // 1920 x 1080 window: canvas 1920 x 1080
    Rect narrow;  // 1280 x 1024 window: canvas 1920 x 1536
  };
  // Size is added to the span between the anchors, and position places the pivot relative to them.
  // Bottom-right: the pivot is at 1920 - 305 = 1615, so a width of 300 covers 1465 to 1765 in both
  // windows. Full stretch: a size of -20 leaves 1900 units, 10 off each side. The top bar hangs
  // from the upper edge, so it moves from 960..1080 to 1416..1536.
  const std::vector<Case> cases = {
      {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100},
       {{860, 490}, {1060, 590}}, {{860, 718}, {1060, 818}}},
      {"bottom-right, buttons at (-305, 150)", {1, 0}, {1, 0}, {0.5f, 0.5f}, {-305, 150}, {300, 200},
       {{1465, 50}, {1765, 250}}, {{1465, 50}, {1765, 250}}},
      {"bottom-left, pivot at its corner", {0, 0}, {0, 0}, {0, 0}, {305, 150}, {300, 200},
       {{305, 150}, {605, 350}}, {{305, 150}, {605, 350}}},
      {"top stretch bar 120 high", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 120},
       {{0, 960}, {1920, 1080}}, {{0, 1416}, {1920, 1536}}},
      {"full stretch with 10 inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20},
       {{10, 10}, {1910, 1070}}, {{10, 10}, {1910, 1526}}},
      {"left half", {0, 0}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0},
       {{0, 0}, {960, 1080}}, {{0, 0}, {960, 1536}}},
      {"panel hidden above the screen", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 1080}, {0, 0},
       {{0, 1080}, {1920, 2160}}, {{0, 1080}, {1920, 2616}}},
  };
  // The rectangles are made once and measured at both sizes, so the second pass proves that
  // existing ones follow a window change.
  std::vector<RectTransform*> rects;
  for (const auto& c : cases) {
    RectTransform& rt = CreateRect(*canvas, c.what, {c.anchorMin, c.anchorMax, c.pivot, c.position, c.size});
    rects.push_back(&rt);
  }
  for (size_t i = 0; i < cases.size(); ++i) ExpectRect(rects[i]->CanvasRect(), cases[i].wide, cases[i].what);
  Canvas::SetScreenSize({1280, 1024});
  for (size_t i = 0; i < cases.size(); ++i) {
    ExpectRect(rects[i]->CanvasRect(), cases[i].narrow, cases[i].what);
    // A new window size moves the rectangle but must not rewrite the position it was given.
    EXPECT_EQ(rects[i]->anchoredPosition(), cases[i].position) << cases[i].what;
  }
}

TEST_F(UiTest, ChildrenLayOutInTheirParentAndFollowLocalPosition) {
  RectTransform& panel = CreateRect(*canvas, "Panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {400, 300}});
  RectTransform& corner = CreateRect(panel.gameObject(), "Corner", RectDef::At({1, 1}, {-10, -10}, {50, 40}));
  RectTransform& fill = CreateRect(panel.gameObject(), "Fill", RectDef::Stretched());
  // The panel's pivot is its lower-left corner at (1060, 590).
  ExpectRect(panel.CanvasRect(), {{1060, 590}, {1460, 890}}, "panel");
  // RectDef::At uses the anchor as the pivot too, so the corner's upper right point is (1460 - 10,
  // 890 - 10) = (1450, 880), and its size of 50 x 40 extends left and down from there.
  ExpectRect(corner.CanvasRect(), {{1400, 840}, {1450, 880}}, "corner");
  ExpectRect(fill.CanvasRect(), {{1060, 590}, {1460, 890}}, "fill");
  // The local position is the pivot in the parent's coordinates (origin at the
  // parent's pivot): the menu's panels slide by writing it.
  EXPECT_FLOAT_EQ(panel.gameObject().transform.localPosition().x, 100.0f);
  // Fill's pivot is its centre, 200 units from the left edge of the 400 wide panel, where the
  // panel's own pivot lies.
  EXPECT_FLOAT_EQ(fill.gameObject().transform.localPosition().x, 200.0f);
  panel.gameObject().transform.SetLocalPosition({100, -1030, 0});
  // The anchor is the canvas centre at (960, 540), so the pivot goes to (1060, 540 - 1030) =
  // (1060, -490).
  ExpectRect(panel.CanvasRect(), {{1060, -490}, {1460, -190}}, "panel moved");
  EXPECT_EQ(panel.anchoredPosition(), glm::vec2(100, -1030));
  ExpectRect(corner.CanvasRect(), {{1400, -240}, {1450, -200}}, "corner follows");
  // Changing the anchors keeps the anchored position.
  panel.SetAnchor({0, 0});
  // The same (100, -1030) is now measured from the canvas corner instead of its centre, so it is
  // the panel's lower-left point itself.
  ExpectRect(panel.CanvasRect(), {{100, -1030}, {500, -730}}, "panel re-anchored");
  // Scale applies about the pivot.
  panel.gameObject().transform.SetLocalScale({2, 2, 1});
  // Unscaled, the corner starts 400 - 10 - 50 = 340 right of the panel's pivot and 300 - 10 - 40 =
  // 250 above it. Those offsets double, while the pivot stays at (100, -1030).
  ExpectRect(corner.CanvasRect(), {{100 + 2 * 340.0f, -1030 + 2 * 250.0f}, {100 + 2 * 390.0f, -1030 + 2 * 290.0f}}, "scaled");
}

TEST_F(UiTest, ScreenPointToLocalPointInRectangle) {
  RectTransform& base = CreateRect(*canvas, "Base", RectDef::At({0, 0}, {300, 300}, {200, 200}));
  // At() left the pivot in the lower-left corner. Moving it to the centre makes canvas point (300,
  // 300) the local origin, from which the expected values below are measured.
  base.pivot = {0.5f, 0.5f};
  base.SetAnchoredPosition({300, 300});
  struct Case {
    glm::ivec2 window;
    glm::vec2 canvasPoint;
    glm::vec2 local;
  };
  // Local points are in canvas units whatever the window: (200, 400) minus (300, 300) is (-100,
  // 100) at 1280 x 720 as well. The last point lies far outside the 200 x 200 rectangle and still
  // converts, which a drag leaving its control depends on.
  for (const Case& c : std::vector<Case>{{{1920, 1080}, {300, 300}, {0, 0}},
                                         {{1920, 1080}, {400, 250}, {100, -50}},
                                         {{1280, 720}, {200, 400}, {-100, 100}},
                                         {{1280, 720}, {1000, 300}, {700, 0}}}) {
    Canvas::SetScreenSize(c.window);
    glm::vec2 local;
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(base, Screen(c.canvasPoint), local));
    EXPECT_NEAR(local.x, c.local.x, 0.01f);
    EXPECT_NEAR(local.y, c.local.y, 0.01f);
  }
  // Top-left pixel of a 1280 x 720 window is the canvas point (0, 1080).
  glm::vec2 local;
  ASSERT_TRUE(ScreenPointToLocalPointInRectangle(base, {0, 0}, local));
  // The canvas point (0, 1080) minus the pivot at (300, 300).
  EXPECT_NEAR(local.x, -300, 0.01f);
  EXPECT_NEAR(local.y, 780, 0.01f);
  // A rectangle scaled to nothing has no local points.
  base.gameObject().transform.SetLocalScale({0, 0, 1});
  // A zero scale cannot be inverted, so the call reports failure through its return value; callers
  // have to check it before using the point.
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(base, {0, 0}, local));
}

// Writes its object's name with each event, so one log can show which object handled what and in
// which order. The log belongs to the test and has to be set before the first event arrives.
struct Recorder : Component, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
  std::vector<std::string>* log = nullptr;
  void OnPointerDown(PointerEventData&) override { log->push_back(gameObject().name + ".down"); }
  void OnPointerUp(PointerEventData&) override { log->push_back(gameObject().name + ".up"); }
  void OnPointerClick(PointerEventData&) override { log->push_back(gameObject().name + ".click"); }
};

// Hovers and presses a panel, then loads another scene. The pointer data holds plain object
// pointers, which would dangle if they were not cleared when their objects go away.
TEST_F(UiTest, ASceneSwapForgetsTheObjectsUnderThePointer) {
  engine.RegisterScene(1, "First", [](Engine& e) {
    GameObject& c = CreateCanvas(e, "FirstCanvas");
    CreatePanel(c, "Hovered", RectDef::Stretched(), "", Color::White());  // a plain raycast target
  });
  engine.RegisterScene(2, "Second", [](Engine&) {});
  engine.LoadSceneAsync(1);
  // The load is asynchronous; running a frame brings the scene in, so the panel exists before the
  // pointer goes down.
  engine.RunFrame(1.0f / 60.0f);
  events.PointerDown(EventSystem::kMousePointer, {960, 540});
  events.PointerMove(EventSystem::kMousePointer, {961, 540});
  ASSERT_NE(events.Pointer(EventSystem::kMousePointer), nullptr);
  // Makes sure something was really hovered; without it the null checks after the swap would prove
  // nothing.
  ASSERT_NE(events.Pointer(EventSystem::kMousePointer)->pointerEnter, nullptr);
  engine.LoadSceneAsync(2);
  engine.RunFrame(1.0f / 60.0f);
  // The hovered and pressed panel is gone with its scene; the pointer goes on.
  EXPECT_EQ(events.Pointer(EventSystem::kMousePointer)->pointerEnter, nullptr);
  EXPECT_EQ(events.Pointer(EventSystem::kMousePointer)->pointerPress, nullptr);
  // Moving and releasing after the swap has to work although the pressed object no longer exists.
  events.PointerMove(EventSystem::kMousePointer, {1200, 700});
  events.PointerUp(EventSystem::kMousePointer, {1200, 700});
}

// Below spans x 760 to 1160 and Above 960 to 1160, so (1060, 540) is inside both and (900, 540) in
// Below alone. Later siblings draw on top and are therefore hit first.
TEST_F(UiTest, ClicksReachTheTopMostRaycastTargetOnly) {
  std::vector<std::string> log;
  Button& below = CreateButton(*canvas, "Below", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}});
  Button& above = CreateButton(*canvas, "Above", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {200, 200}});
  // A label on the top button and a decoration that is no raycast target.
  CreateLabel(above.gameObject(), "Label", RectDef::Stretched(), "PLAY");
  Image& glow = CreateImage(*canvas, "Glow", RectDef::Stretched());
  // Glow covers the screen as the last sibling, so as a raycast target it would take the clicks
  // meant for the buttons.
  glow.raycastTarget = false;
  below.onClick.AddListener([&] { log.push_back("below"); });
  // The returned id is the handle for removing this one listener later.
  const int id = above.onClick.AddListener([&] { log.push_back("above"); });

  auto click = [&](glm::vec2 canvasPoint) {
    events.PointerDown(EventSystem::kMousePointer, Screen(canvasPoint));
    events.PointerUp(EventSystem::kMousePointer, Screen(canvasPoint));
  };
  click({1060, 540});  // inside both: the later sibling is on top
  click({900, 540});   // only the lower one
  EXPECT_EQ(log, (std::vector<std::string>{"above", "below"}));
  EXPECT_EQ(events.Selected(), nullptr);  // a click gives a button no keyboard focus

  // Listeners are removed by id, replaced, or all removed.
  log.clear();
  above.onClick.RemoveListener(id);
  click({1060, 540});
  // Above still takes the hit when it has no listeners, so the click does not fall through to
  // Below.
  EXPECT_TRUE(log.empty());
  above.onClick.AddListener([&] { log.push_back("one"); });
  above.onClick.ReplaceListeners([&] { log.push_back("two"); });
  click({1060, 540});
  EXPECT_EQ(log, (std::vector<std::string>{"two"}));
  above.onClick.RemoveAllListeners();

  // A full-screen blocker with no handler takes the hit: nothing below reacts.
  log.clear();
  // Fully transparent, yet still a raycast target: being hit depends on that flag and not on
  // visibility.
  Image& blocker = CreateImage(*canvas, "IgnoreRaycast", RectDef::Stretched(), "", Color::Clear());
  click({900, 540});
  EXPECT_TRUE(log.empty());
  blocker.gameObject().SetActive(false);
  click({900, 540});
  EXPECT_EQ(log, (std::vector<std::string>{"below"}));

  // Press on one button, release on another: no click.
  log.clear();
  events.PointerDown(EventSystem::kMousePointer, Screen({900, 540}));
  // The release point lies outside both buttons, whose right edges are at x 1160.
  events.PointerUp(EventSystem::kMousePointer, Screen({1500, 900}));
  EXPECT_TRUE(log.empty());
}

// Neither Icon nor Inner handles pointer events, so they climb to Outer, which has the Recorder.
// Press and release resolve to the same handler, so a click follows, and the log fixes its place
// after the up event.
TEST_F(UiTest, HandlersBubbleUpFromTheHitToTheFirstParentThatHandles) {
  std::vector<std::string> log;
  GameObject& outer = CreatePanel(*canvas, "Outer", RectDef::Stretched());
  outer.AddComponent<Recorder>().log = &log;
  GameObject& inner = CreateRect(outer, "Inner", {}).gameObject();
  Image& icon = CreateImage(inner, "Icon", {});
  (void)icon;
  events.PointerDown(3, Screen({960, 540}));
  events.PointerUp(3, Screen({960, 540}));
  EXPECT_EQ(log, (std::vector<std::string>{"Outer.down", "Outer.up", "Outer.click"}));
  EXPECT_EQ(events.Pointer(3), nullptr);  // a finger is gone once lifted
}

// A disabled button must refuse the click and also keep it from the button underneath, while an
// inactive one lets it through.
TEST_F(UiTest, NonInteractableButtonIgnoresClicksButStillCoversWhatIsBelow) {
  int belowClicks = 0, clicks = 0;
  Button& below = CreateButton(*canvas, "Below", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}});
  // Made after Below, so it is on top at the centre, where the clicks land.
  Button& boost = CreateButton(*canvas, "Boost", {});
  below.onClick.AddListener([&] { ++belowClicks; });
  boost.onClick.AddListener([&] { ++clicks; });
  boost.interactable = false;
  EXPECT_EQ(boost.CurrentState(), Selectable::State::Disabled);
  events.PointerDown(0, Screen({960, 540}));
  events.PointerUp(0, Screen({960, 540}));
  // Pressing from code is refused in the same way as a pointer click, and the return value says
  // so.
  EXPECT_FALSE(boost.Press());
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(belowClicks, 0);
  boost.interactable = true;
  events.PointerDown(0, Screen({960, 540}));
  EXPECT_EQ(boost.CurrentState(), Selectable::State::Pressed);
  events.PointerUp(0, Screen({960, 540}));
  EXPECT_EQ(clicks, 1);
  // A button on an inactive object is not hit at all.
  boost.gameObject().SetActive(false);
  events.PointerDown(0, Screen({960, 540}));
  events.PointerUp(0, Screen({960, 540}));
  EXPECT_EQ(clicks, 1);
  // With Boost inactive the same point now hits Below, giving its first click.
  EXPECT_EQ(belowClicks, 1);
}

// The joystick pattern: a press on the HUD's area puts the stick under the
// finger; the stick claims the drag when the pointer enters it.
struct Stick : Component, IPointerEnterHandler, IDragHandler, IEndDragHandler {
  std::vector<std::string> log;
  // Drag positions relative to the stick's pivot; a point that cannot be converted is left out, so
  // this can be shorter than the count of drags.
  std::vector<glm::vec2> locals;
  void OnPointerEnter(PointerEventData& data) override {
    log.push_back("enter");
    // Naming itself as drag target and setting dragging at once starts the drag without waiting
    // for the threshold. That is why the log shows "drag" after a move of 3 px, which alone would
    // be too short.
    data.pointerDrag = &gameObject();
    data.dragging = true;
  }
  void OnDrag(PointerEventData& data) override {
    log.push_back("drag");
    glm::vec2 local;
    if (ScreenPointToLocalPointInRectangle(*gameObject().GetComponent<RectTransform>(), data.position, local)) {
      locals.push_back(local);
    }
  }
  void OnEndDrag(PointerEventData&) override { log.push_back("end"); }
};

// Takes the press and moves the stick under the pointer, making it a raycast target so that the
// next move can enter it. stickImage has to be set before the first press.
struct Area : Component, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
  Image* stickImage = nullptr;
  std::vector<std::string> log;
  void OnPointerDown(PointerEventData& data) override {
    log.push_back("down");
    // The current press has already been sent to the area, so the stick is not entered until the
    // pointer moves.
    stickImage->raycastTarget = true;
    stickImage->rectTransform()->SetScreenPosition(data.position);
  }
  void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
  void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
};

TEST_F(UiTest, EnterLetsAHandlerClaimTheDragWhichThenGetsDragAndEndOfDrag) {
  GameObject& areaObject = CreatePanel(*canvas, "MoveArea", {{0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}});
  // A later sibling of the area, so once it becomes a raycast target it is hit before the area
  // beneath it.
  Image& stickImage = CreateImage(*canvas, "Joystick", RectDef::At({0, 0}, {0, 0}, {200, 200}));
  // With a centred pivot the stick's middle lands on the press point, and local drag positions are
  // offsets from that point.
  stickImage.rectTransform()->pivot = {0.5f, 0.5f};
  stickImage.raycastTarget = false;  // hidden: touches pass through to the area
  Stick& stick = stickImage.gameObject().AddComponent<Stick>();
  Area& area = areaObject.AddComponent<Area>();
  area.stickImage = &stickImage;

  const int finger = 2;
  events.PointerDown(finger, Screen({400, 300}));
  EXPECT_EQ(area.log, (std::vector<std::string>{"down"}));
  EXPECT_TRUE(stick.log.empty());
  // A move of 3 px (below the drag threshold) enters the stick, which claims it.
  events.PointerMove(finger, Screen({403, 300}));
  // One move delivers both events: the enter claims the drag, and the same move is then passed on
  // as the first drag.
  EXPECT_EQ(stick.log, (std::vector<std::string>{"enter", "drag"}));
  EXPECT_EQ(events.Pointer(finger)->pointerDrag, &stickImage.gameObject());
  // The area lost the pointer to the drag: released, never clicked.
  EXPECT_EQ(area.log, (std::vector<std::string>{"down", "up"}));
  // Drags follow the finger even far outside the stick.
  events.PointerMove(finger, Screen({900, 300}));
  events.PointerUp(finger, Screen({900, 300}));
  EXPECT_EQ(stick.log, (std::vector<std::string>{"enter", "drag", "drag", "end"}));
  EXPECT_EQ(area.log, (std::vector<std::string>{"down", "up"}));
  ASSERT_EQ(stick.locals.size(), 2u);
  // The stick was centred on (400, 300), so the moves to x 403 and 900 give 3 and 500.
  EXPECT_NEAR(stick.locals[0].x, 3.0f, 0.01f);
  EXPECT_NEAR(stick.locals[1].x, 500.0f, 0.01f);
  EXPECT_NEAR(stick.locals[1].y, 0.0f, 0.01f);

  // The mouse drives the same path, with its own pointer data.
  stick.log.clear();
  // The stick is still a raycast target around (400, 300) and reaches x 500. Pressing at (700,
  // 500) misses it and hits the area, which brings the stick over; a press on the stick itself
  // would not reach the area.
  events.PointerDown(EventSystem::kMousePointer, Screen({700, 500}));
  events.PointerMove(EventSystem::kMousePointer, Screen({701, 500}));
  events.PointerMove(EventSystem::kMousePointer, Screen({1100, 600}));
  events.PointerUp(EventSystem::kMousePointer, Screen({1100, 600}));
  EXPECT_EQ(stick.log, (std::vector<std::string>{"enter", "drag", "drag", "end"}));
}

// A move of 5 px stays a click, while one of 30 px starts a drag.
TEST_F(UiTest, UnclaimedPressBecomesADragOnlyBeyondTheThreshold) {
  struct Slider : Component, IPointerClickHandler, IBeginDragHandler, IDragHandler, IEndDragHandler {
    std::vector<std::string> log;
    void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
    void OnBeginDrag(PointerEventData&) override { log.push_back("begin"); }
    void OnDrag(PointerEventData&) override { log.push_back("drag"); }
    void OnEndDrag(PointerEventData&) override { log.push_back("end"); }
  };
  GameObject& object = CreatePanel(*canvas, "Slider", RectDef::Stretched());
  auto& slider = object.AddComponent<Slider>();
  events.PointerDown(1, {500, 500});
  events.PointerMove(1, {505, 500});
  events.PointerUp(1, {505, 500});
  EXPECT_EQ(slider.log, (std::vector<std::string>{"click"}));
  slider.log.clear();
  events.PointerDown(1, {500, 500});
  events.PointerMove(1, {530, 500});
  events.PointerMove(1, {560, 500});
  events.PointerUp(1, {560, 500});
  // The first long move gives both begin and drag. The click still comes, before the end, because
  // the pressed object is itself the drag target; in the joystick test a different object took the
  // drag and the area got no click.
  EXPECT_EQ(slider.log, (std::vector<std::string>{"begin", "drag", "drag", "click", "end"}));
}

// Next and Previous go through the buttons in creation order and wrap round, while Down and Left
// choose by position. From Settings at (0, 200), Down finds Play at (0, -200), and Left from there
// finds Shop at (-400, -200).
TEST_F(UiTest, KeyboardMovesFocusAmongReachableButtonsEnterClicksEscapeCallsHook) {
  std::vector<std::string> log;
  Button& play = CreateButton(*canvas, "Play", RectDef::At({0.5f, 0.5f}, {0, -200}, {300, 100}));
  Button& shop = CreateButton(*canvas, "Shop", RectDef::At({0.5f, 0.5f}, {-400, -200}, {300, 100}));
  Button& settings = CreateButton(*canvas, "Settings", RectDef::At({0.5f, 0.5f}, {0, 200}, {300, 100}));
  Button& off = CreateButton(*canvas, "Disabled", RectDef::At({0.5f, 0.5f}, {400, -200}, {300, 100}));
  off.interactable = false;
  for (Button* b : {&play, &shop, &settings, &off}) {
    // b is captured by value because the loop variable changes on each pass; log is shared by
    // reference.
    b->onClick.AddListener([&log, b] { log.push_back(b->gameObject().name); });
  }
  events.SetCancelHandler([&] { log.push_back("cancel"); });

  // With nothing selected, Next starts at the first button.
  events.Navigate(NavKey::Next);
  EXPECT_EQ(events.Selected(), &play.gameObject());
  EXPECT_EQ(play.CurrentState(), Selectable::State::Selected);
  events.Navigate(NavKey::Next);
  events.Navigate(NavKey::Next);
  EXPECT_EQ(events.Selected(), &settings.gameObject());
  events.Navigate(NavKey::Next);  // wraps, skipping the disabled one
  EXPECT_EQ(events.Selected(), &play.gameObject());
  events.Navigate(NavKey::Previous);
  EXPECT_EQ(events.Selected(), &settings.gameObject());
  events.Navigate(NavKey::Down);
  EXPECT_EQ(events.Selected(), &play.gameObject());
  events.Navigate(NavKey::Left);
  EXPECT_EQ(events.Selected(), &shop.gameObject());
  events.Navigate(NavKey::Submit);
  events.Navigate(NavKey::Cancel);
  EXPECT_EQ(log, (std::vector<std::string>{"Shop", "cancel"}));

  // An open panel on top: the buttons under it cannot be reached.
  GameObject& panel = CreatePanel(*canvas, "SettingsPanel", RectDef::Stretched(), "", Color::Black());
  Button& close = CreateButton(panel, "Close", RectDef::At({1, 1}, {-100, -100}, {80, 80}));
  events.Navigate(NavKey::Next);
  // The full-screen panel covers the other buttons, so Close is the one left to choose, and a
  // further Next wraps back to it.
  EXPECT_EQ(events.Selected(), &close.gameObject());
  events.Navigate(NavKey::Next);
  EXPECT_EQ(events.Selected(), &close.gameObject());
  // Slid out of sight, it is skipped too.
  panel.transform.SetLocalPosition({0, -1080, 0});
  events.Navigate(NavKey::Next);
  // Shifted down by a full canvas height, the panel no longer covers the others. The check leaves
  // open which of them is chosen.
  EXPECT_NE(events.Selected(), &close.gameObject());
}

// Follows one edit from focus to Enter, mixing typed keys with input method text. The limit of 8
// counts code points and not bytes: "BlobちゃんX" is 8 code points but 14 bytes in UTF-8.
TEST_F(UiTest, InputFieldTakesTypedAndInputMethodTextWithinItsLimit) {
  InputField& field = CreateInputField(*canvas, "NameInput", RectDef::At({0.5f, 0.5f}, {0, 0}, {600, 90}), "Nickname");
  field.characterLimit = 8;
  glm::vec4 started(-1.0f);
  int stopped = 0;
  // The hooks are static and capture locals of this test by reference, so they have to be cleared
  // before it returns.
  InputField::SetTextInputHooks({[&](glm::vec4 r) { started = r; }, [&] { ++stopped; }});
  std::vector<std::string> ends;
  field.onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });

  events.TextInput("ignored");  // not focused yet
  EXPECT_EQ(field.text, "");
  EXPECT_TRUE(field.placeholder->enabled());
  events.PointerDown(EventSystem::kMousePointer, {960, 540});
  events.PointerUp(EventSystem::kMousePointer, {960, 540});
  ASSERT_TRUE(field.isFocused());
  // Window pixels with y down: the left edge is 960 - 300 = 660 and the top 540 - 45 = 495.
  EXPECT_EQ(started, glm::vec4(660, 495, 600, 90));  // the field's screen rectangle for the IME

  // The line break is dropped; the field keeps "Blob".
  events.TextInput("Blob\n");
  events.TextEditing("ちゃ");  // the input method composes
  // Text being composed is displayed after the existing text. The commit further down replaces it
  // instead of adding to it, so ちゃ does not appear twice.
  EXPECT_EQ(field.textComponent->text, "Blobちゃ");
  EXPECT_FALSE(field.placeholder->enabled());
  events.TextInput("ちゃん");    // committed
  // "Blobちゃん" already has 7 code points, so X still fits and Y and Z are cut.
  events.TextInput("XYZ");     // over the limit: cut
  EXPECT_EQ(field.text, "BlobちゃんX");
  EXPECT_EQ(CodePointCount(field.text), 8);
  events.TextInput("QRS");     // full
  EXPECT_EQ(field.text, "BlobちゃんX");
  // Each Backspace removes a whole code point: first X, then the three-byte ん.
  events.Navigate(NavKey::Backspace);
  events.Navigate(NavKey::Backspace);
  EXPECT_EQ(field.text, "Blobちゃ");
  events.Navigate(NavKey::Home);
  events.TextInput("ü");
  EXPECT_EQ(field.text, "üBlobちゃ");
  events.Navigate(NavKey::Submit);  // Enter ends the edit
  EXPECT_FALSE(field.isFocused());
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(ends, (std::vector<std::string>{"üBlobちゃ"}));
  InputField::SetTextInputHooks({});
}

// A name already in the field is selected when the field takes the focus, so
// the player's first key replaces it (an appended "OrbiZed" was the fault).
TEST_F(UiTest, InputFieldSelectsItsTextOnFocusAndTypingReplacesIt) {
  // The limit equals the length of "Orbi", so typing succeeds only if the selected text is removed
  // before the limit is applied.
  InputField& field = CreateInputField(*canvas, "NameInput", RectDef::At({0.5f, 0.5f}, {0, 0}, {600, 90}), "Nickname");
  field.characterLimit = 4;
  field.SetText("Orbi");  // full to its limit
  std::vector<std::string> changes;
  field.onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
  // The point is the centre of the field, in window pixels.
  auto click = [&] {
    events.PointerDown(EventSystem::kMousePointer, {960, 540});
    events.PointerUp(EventSystem::kMousePointer, {960, 540});
  };
  auto leave = [&] { events.Navigate(NavKey::Submit); };

  struct Case {
    const char* what;
    std::function<void()> edit;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"typing replaces the whole name, also when it fills the limit", [&] { events.TextInput("Zed"); }, "Zed"},
      {"Backspace clears the selection", [&] { events.Navigate(NavKey::Backspace); }, ""},
      {"Delete clears the selection", [&] { events.Navigate(NavKey::Delete); }, ""},
      {"an input method's text replaces it", [&] {
         // The selected name has to disappear as soon as composing starts, before anything is
         // committed.
         events.TextEditing("ち");
         EXPECT_EQ(field.textComponent->text, "ち");
         events.TextInput("ちゃん");
       }, "ちゃん"},
      {"Left keeps the name and puts the caret before it", [&] {
         // Left drops the selection and puts the caret at its start, so Delete removes the O and X
         // goes in there: "Xrbi".
         events.Navigate(NavKey::Left);
         events.Navigate(NavKey::Delete);
         events.TextInput("X");
       }, "Xrbi"},
      {"Right keeps the name and types after it, within the limit", [&] {
         // Right puts the caret at the end. Backspace leaves "Orb", X fills the limit of 4 and Y
         // is cut.
         events.Navigate(NavKey::Right);
         events.Navigate(NavKey::Backspace);
         events.TextInput("XY");
       }, "OrbX"},
      {"a second click while editing keeps the caret", [&] {
         events.TextInput("Ab");
         // The field already has the focus, so this click must not select "Ab" again, or the c
         // would replace it.
         click();
         events.TextInput("c");
       }, "Abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case begins from the same unfocused name; the changes are cleared after it is set, so
    // the edit's own notifications are what gets checked.
    field.SetText("Orbi");
    changes.clear();
    click();
    ASSERT_TRUE(field.isFocused());
    EXPECT_EQ(field.selectionStart(), 0);
    EXPECT_EQ(field.selectionEnd(), 4);
    c.edit();
    EXPECT_EQ(field.text, c.text);
    // Stops here if no change was announced, since back() on an empty vector is undefined.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), c.text);
    leave();
    EXPECT_FALSE(field.isFocused());
    EXPECT_FALSE(field.hasSelection());
  }
  // Focus that arrives another way (keyboard navigation) selects too.
  field.SetText("Orbi");
  // Clearing the selection first makes Next give the focus afresh to the field, the one control on
  // the canvas.
  events.SetSelected(nullptr);
  events.Navigate(NavKey::Next);
  ASSERT_TRUE(field.isFocused());
  events.TextInput("Q");
  EXPECT_EQ(field.text, "Q");
}

// A label with a phrase is translated again on each language switch, while one with plain text
// keeps it. The text rasterizer's default language has to follow the switch too.
TEST_F(UiTest, LanguageSwitchReRendersLabelsThatCarryAPhrase) {
  Localization::Reset();
  Localization::LoadFrom(std::string(ORB_SOURCE_DIR) + "/data/lang");
  // The returned id is that of a change listener, needed at the end to remove it.
  const int binding = BindTextsToLocalization();
  Text& play = CreateLabel(*canvas, "PlayLabel", {});
  play.SetPhrase("PLAY");
  Text& plain = CreateLabel(*canvas, "Coins", {}, "1250");
  EXPECT_EQ(play.text, "PLAY");
  Localization::SetCurrentLanguage("German");
  EXPECT_EQ(play.text, "SPIELEN");
  EXPECT_EQ(TextRasterizer::DefaultLanguage(), "de");
  Localization::SetCurrentLanguage("Korean");
  EXPECT_EQ(play.text, "플레이");
  EXPECT_EQ(TextRasterizer::DefaultLanguage(), "ko");
  EXPECT_EQ(plain.text, "1250");
  // A phrase the table lacks shows its name, the English text.
  play.SetPhrase("Not A Phrase");
  EXPECT_EQ(play.text, "Not A Phrase");
  // The listener, the language and the resolver are global and would otherwise carry over into
  // later tests.
  Localization::RemoveChangeListener(binding);
  Localization::Reset();
  Text::SetPhraseResolver({});
}

}  // namespace
}  // namespace orb::ui
