#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/render/Input.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextRasterizer.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiSystem.h"

namespace orb::ui {
namespace {

// Offscreen 640 x 360: one canvas unit is a third of a pixel.
class UiDrawTest : public ::testing::Test {
 protected:
  void TearDown() override { Canvas::SetScreenSize({1920, 1080}); }
  const uint8_t* Pixel(const orb::Image& picture, glm::vec2 canvasPoint) {
    const int x = static_cast<int>(canvasPoint.x / 3.0f), y = 359 - static_cast<int>(canvasPoint.y / 3.0f);
    return picture.At(x, y);
  }
  Engine engine;
  Renderer renderer{engine, 640, 360};
  UiSystem ui{engine, &renderer};
  GameObject* canvas = &CreateCanvas(engine, "Canvas");
};

TEST_F(UiDrawTest, CanvasesDrawInHierarchyOrderOverTheWorld) {
  CreateImage(*canvas, "Red", RectDef::At({0, 0}, {300, 300}, {600, 300}), "", Color{1, 0, 0, 1});
  // A later sibling covers the right half of the red one.
  CreateImage(*canvas, "Blue", RectDef::At({0, 0}, {600, 300}, {300, 300}), "", Color{0, 0, 1, 1});
  GameObject& hidden = CreatePanel(*canvas, "Hidden", RectDef::Stretched(), "", Color{0, 1, 0, 1});
  hidden.SetActive(false);
  Text& label = CreateLabel(*canvas, "Title", RectDef::At({0.5f, 1}, {0, -150}, {1200, 200}), "ORBIVORE", 120.0f);
  (void)label;
  engine.RunFrame(1.0f / 60.0f);
  const orb::Image picture = renderer.ReadPixels();
  ASSERT_EQ(picture.width, 640);

  const uint8_t* red = Pixel(picture, {400, 450});
  EXPECT_GT(red[0], 200);
  EXPECT_LT(red[2], 50);
  const uint8_t* blue = Pixel(picture, {800, 450});
  EXPECT_LT(blue[0], 50);
  EXPECT_GT(blue[2], 200);
  const uint8_t* outside = Pixel(picture, {1500, 450});
  EXPECT_LT(outside[1], 50);  // the hidden green panel is not drawn
  // The label left ink in its rectangle (white text on the black background).
  int bright = 0;
  for (int y = 360 - 1080 / 3; y < 360 - 850 / 3; ++y) {
    for (int x = 160; x < 480; ++x) bright += picture.At(x, y)[0] > 128 ? 1 : 0;
  }
  EXPECT_GT(bright, 200);
}

// A label that does not wrap overflows its rectangle on both sides; one that
// shrinks to fit keeps every pixel of ink inside it, less its margin. A
// wrapping label shrinks onto one line while that keeps three quarters of its
// size or it is one word, and takes two lines inside its rectangle when one
// would be smaller.
TEST_F(UiDrawTest, AShrinkToFitLabelStaysInsideItsRectangle) {
  struct Ink {
    int left = 640, right = -1, top = 360, bottom = -1;
  };
  struct Case {
    const char* text;
    bool wrap;
    bool shrink;
    float margin;  // canvas units
    float height;  // of the rectangle, canvas units
  };
  auto ink = [&](const Case& c) {
    GameObject& panel = CreateRect(*canvas, "Panel", RectDef::Stretched()).gameObject();
    Text& label = CreateLabel(panel, "Label", RectDef::At({0.5f, 0.5f}, {0, 0}, {300, c.height}), c.text, 60.0f);
    label.bold = true;
    label.wrap = c.wrap;
    label.shrinkToFit = c.shrink;
    label.fitMargin = c.margin;
    engine.RunFrame(1.0f / 60.0f);
    const orb::Image picture = renderer.ReadPixels();
    panel.SetActive(false);
    Ink box;
    for (int y = 0; y < 360; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (picture.At(x, y)[0] > 128) {
          box = {std::min(box.left, x), std::max(box.right, x), std::min(box.top, y), std::max(box.bottom, y)};
        }
      }
    }
    return box;
  };
  // The rectangle: 300 units centred on 960, pixels 270 to 370.
  const Ink overflowing = ink({"IZQUIERDA", false, false, 0, 90});
  EXPECT_LT(overflowing.left, 268);
  EXPECT_GT(overflowing.right, 372);
  const Ink fitted = ink({"IZQUIERDA", false, true, 0, 90});
  EXPECT_GE(fitted.left, 268);
  EXPECT_LE(fitted.right, 372);
  EXPECT_GT(fitted.right - fitted.left, 80);  // shrunk to the width, not to nothing
  const int lineHeight = fitted.bottom - fitted.top;

  // 30 units of margin: pixels 280 to 360. The word is too long to keep three
  // quarters of its size, and is not broken.
  for (const bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "wrapping" : "one line");
    const Ink kept = ink({"IZQUIERDA", wrap, true, 30, 90});
    EXPECT_GE(kept.left, 279);
    EXPECT_LE(kept.right, 361);
    EXPECT_GT(kept.right - kept.left, 65);
    EXPECT_LE(kept.bottom - kept.top, lineHeight);  // one line
  }
  // Far too long for one line: two lines inside the rectangle (pixels 150 to
  // 210 high), each larger than the one line would be.
  const Ink oneLine = ink({"ABC DEF ABC DEF", false, true, 0, 180});
  const Ink twoLines = ink({"ABC DEF ABC DEF", true, true, 0, 180});
  EXPECT_GE(twoLines.left, 268);
  EXPECT_LE(twoLines.right, 372);
  EXPECT_GE(twoLines.top, 149);
  EXPECT_LE(twoLines.bottom, 211);
  EXPECT_GT(twoLines.bottom - twoLines.top, 2 * (oneLine.bottom - oneLine.top));
}

// A shrunk label takes the largest whole pixel size at which its text fits
// the room (the rectangle less the margin on each side): on one line, or, for
// a wrapping label that one line would shrink below three quarters, on lines
// within the rectangle's height with no word broken, whichever is larger.
TEST(UiFit, AShrunkLabelTakesTheLargestSizeItsRectangleAllows) {
  struct Case {
    const char* text;
    glm::ivec2 screen;
    glm::vec2 rect;  // canvas units
    float size, margin;
    bool wrap;
    int lines;  // as fitted; 0: drawn as set
  };
  const Case cases[] = {
      // The second word alone is a little wider than the room at the set size.
      {"Политика конфиденциальности", {1280, 720}, {340, 76}, 24, 20, true, 2},
      {"Политика конфиденциальности", {1920, 1080}, {340, 76}, 24, 20, true, 2},
      {"RÉCUPÉRER", {1280, 720}, {142, 68}, 24, 4, false, 1},
      {"RÉCUPÉRER", {1280, 720}, {142, 68}, 24, 4, true, 1},  // one word never wraps
      {"Atendimento ao cliente", {1920, 1080}, {340, 76}, 24, 20, true, 1},
      {"Politique de confidentialité", {1280, 720}, {340, 76}, 24, 20, true, 1},  // keeps 3/4 on one line
      {"ABC DEF ABC DEF ABC DEF", {1280, 720}, {300, 40}, 36, 0, true, 1},      // no room for two lines
      {"COLLECT", {1280, 720}, {142, 68}, 24, 4, false, 0},
  };
  TextRasterizer& raster = TextRasterizer::Shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.screen.y));
    Canvas::SetScreenSize(c.screen);
    Engine engine;
    GameObject& canvas = CreateCanvas(engine, "Canvas");
    Text& label = CreateLabel(canvas, "Label", RectDef::At({0.5f, 0.5f}, {0, 0}, c.rect), c.text, c.size);
    label.bold = true;
    label.wrap = c.wrap;
    label.shrinkToFit = true;
    label.fitMargin = c.margin;
    const float unit = static_cast<float>(c.screen.y) / 1080.0f;
    const float room = (c.rect.x - 2.0f * c.margin) * unit, height = (c.rect.y - 0.5f * c.margin) * unit;
    const TextStyle fitted = DrawnTextStyle(label);
    if (c.lines == 0) {
      EXPECT_FLOAT_EQ(fitted.pixelSize, c.size * unit);
      continue;
    }
    auto fits = [&](float size) {  // in the fitted layout: one line, or wrapped in the room
      TextStyle style = fitted;
      style.pixelSize = size;
      if (c.lines == 1) style.wrapWidth = 0;
      const TextRasterizer::Extent e = raster.Measure(c.text, style);
      return static_cast<float>(e.width) <= room && static_cast<float>(e.height) <= (c.lines == 1 ? 1e6f : height) &&
             !e.wordBroken;
    };
    EXPECT_LT(fitted.pixelSize, c.size * unit);
    EXPECT_TRUE(fits(fitted.pixelSize)) << fitted.pixelSize;
    EXPECT_FALSE(fits(fitted.pixelSize + 1.0f)) << fitted.pixelSize;
    EXPECT_EQ(raster.Measure(c.text, fitted).lines, c.lines) << fitted.pixelSize;
  }
  Canvas::SetScreenSize({1920, 1080});
}

TEST_F(UiDrawTest, DisabledButtonDrawsWithItsDisabledTint) {
  Button& button = CreateButton(*canvas, "Boost", RectDef::At({0, 0}, {300, 300}, {300, 300}));
  button.colors.disabled = {0.5f, 0.5f, 0.5f, 1.0f};
  engine.RunFrame(1.0f / 60.0f);
  const orb::Image before = renderer.ReadPixels();
  EXPECT_GT(Pixel(before, {300, 300})[0], 240);
  button.interactable = false;
  engine.RunFrame(1.0f / 60.0f);
  const orb::Image after = renderer.ReadPixels();
  const uint8_t* p = Pixel(after, {300, 300});
  EXPECT_NEAR(p[0], 128, 3);
}

// The platform's input reaches the UI: fingers, the mouse and keys, injected
// the way the automation channel does it.
TEST(UiSystemInput, FingersMouseAndKeysDriveTheEventSystem) {
  Input::Reset();
  Engine engine;
  InputSystem input(engine);
  UiSystem ui(engine, nullptr);
  Canvas::SetScreenSize({1280, 720});
  GameObject& canvas = CreateCanvas(engine, "Canvas");
  Button& play = CreateButton(canvas, "Play", RectDef::At({0.5f, 0.5f}, {0, 0}, {400, 200}));
  int clicks = 0;
  play.onClick.AddListener([&] { ++clicks; });
  auto frame = [&] { engine.RunFrame(1.0f / 60.0f); };

  Input::InjectPointer(PointerPhase::Down, {640, 360}, 1, 123456789);  // a finger
  frame();
  EXPECT_EQ(play.CurrentState(), Selectable::State::Pressed);
  Input::InjectPointer(PointerPhase::Up, {640, 360}, 1, 123456789);
  frame();
  EXPECT_EQ(clicks, 1);
  // The right mouse button does not press UI.
  Input::InjectPointer(PointerPhase::Down, {640, 360}, 3);
  Input::InjectPointer(PointerPhase::Up, {640, 360}, 3);
  frame();
  EXPECT_EQ(clicks, 1);
  Input::InjectPointer(PointerPhase::Down, {640, 360}, 1);
  Input::InjectPointer(PointerPhase::Up, {640, 360}, 1);
  frame();
  EXPECT_EQ(clicks, 2);
  // Enter does nothing until Tab gives a control the focus.
  ui.events().SetSelected(nullptr);
  Input::InjectKey(Key::Enter, true);
  frame();
  Input::InjectKey(Key::Enter, false);
  Input::InjectKey(Key::Tab, true);
  frame();
  Input::InjectKey(Key::Tab, false);
  Input::InjectKey(Key::Enter, true);
  frame();
  EXPECT_EQ(clicks, 3);
  int cancels = 0;
  ui.events().SetCancelHandler([&] { ++cancels; });
  Input::InjectKey(Key::Escape, true);
  frame();
  EXPECT_EQ(cancels, 1);
  Canvas::SetScreenSize({1920, 1080});
  Input::Reset();
}

}  // namespace
}  // namespace orb::ui
