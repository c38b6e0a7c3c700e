// Trails, world text, interpolated drawing, screenshots and picture decoding.
#include <gtest/gtest.h>


#include <fstream>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "RenderFixture.h"
#include "platform/core/Data.h"
#include "support/TempDir.h"
#include "platform/render/TextureCache.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/TrailRenderer.h"

namespace orb {
namespace {

using test::RenderFixture;

int CountNear(const Image& image, const Color& c, glm::ivec4 rect = {0, 0, 1 << 20, 1 << 20}) {
  int n = 0;
  for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.w, image.height); ++y) {
    for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.z, image.width); ++x) {
      const uint8_t* p = image.At(x, y);
      if (std::abs(p[0] - c.r * 255) < 20 && std::abs(p[1] - c.g * 255) < 20 && std::abs(p[2] - c.b * 255) < 20) ++n;
    }
  }
  return n;
}

class Drawing : public RenderFixture {};

TEST_F(Drawing, TrailFollowsThePathFadesAndClears) {
  auto& go = engine.CreateObject("mover");
  auto& trail = go.AddComponent<TrailRenderer>();
  trail.time = 10.0f;
  trail.startWidth = 1.0f;
  trail.endWidth = 1.0f;
  trail.startColor = {0, 1, 0, 1};
  trail.endColor = {0, 1, 0, 1};
  // Move from x = -6 to x = 6 along y = 2, one unit a frame.
  for (int x = -6; x <= 6; ++x) {
    go.transform.SetLocalPosition({static_cast<float>(x), 2.0f, 0.0f});
    engine.RunFrame(1.0f / 60.0f);
  }
  Image image = renderer.ReadPixels();
  const glm::vec2 row = camera->WorldToScreen({0, 2, 0}, {kWidth, kHeight});
  // A 10 pixel wide green band over the whole path, nothing off it.
  EXPECT_GT(CountNear(image, {0, 1, 0, 1}, {45, static_cast<int>(row.y) - 3, 110, 6}), 600);
  EXPECT_EQ(CountNear(image, {0, 1, 0, 1}, {0, 70, kWidth, 30}), 0);
  EXPECT_GE(trail.Points().size(), 12u);

  trail.Clear();
  trail.emitting = false;
  image = Draw();
  EXPECT_EQ(CountNear(image, {0, 1, 0, 1}), 0);

  // Points older than the lifetime drop off.
  trail.emitting = true;
  trail.time = 0.05f;
  Draw();
  go.transform.SetLocalPosition({0.0f, 0.0f, 0.0f});
  Draw();
  for (int i = 0; i < 10; ++i) engine.RunFrame(1.0f / 60.0f);
  EXPECT_LE(trail.Points().size(), 1u);
}

TEST_F(Drawing, WorldTextIsDrawnTintedAboveItsObject) {
  auto& label = engine.CreateObject("label").AddComponent<TextRenderer>("Orbi");
  label.fontSize = 20.0f;
  label.characterSize = 0.1f;  // 2 units: 20 pixels per em here
  label.color = {1.0f, 1.0f, 0.0f, 1.0f};
  label.transform().SetLocalPosition({0.0f, 3.0f, 0.0f});
  const Image image = Draw();
  // Centred on (0, 3): pixel (100, 20).
  EXPECT_GT(CountNear(image, {1, 1, 0, 1}, {70, 8, 60, 24}), 40);
  EXPECT_EQ(CountNear(image, {1, 1, 0, 1}, {0, 40, kWidth, 60}), 0);
  EXPECT_EQ(renderer.Stats().drawn, 1);

  label.text = "東京 Москва 서울";
  label.language = "ja";
  EXPECT_GT(CountNear(Draw(), {1, 1, 0, 1}), 60);
}

// A world text off the picture is not rasterised, but one that reaches into
// it by a few pixels, from any side and however it is aligned, is drawn.
TEST_F(Drawing, WorldTextIsRasterisedOnlyWhenItMayReachThePicture) {
  // The picture spans x -10..10 and y -5..5; "Orbi" at 20 pixels per em is
  // about 4.2 units wide and 2.6 tall.
  struct Case {
    glm::vec2 at;
    TextAlign align;
    TextVerticalAnchor anchor;
    bool drawn;
  };
  const Case cases[] = {
      {{-13.5f, 0.0f}, TextAlign::Left, TextVerticalAnchor::Middle, true},
      {{13.5f, 0.0f}, TextAlign::Right, TextVerticalAnchor::Middle, true},
      {{-11.6f, 0.0f}, TextAlign::Center, TextVerticalAnchor::Middle, true},
      {{0.0f, 6.8f}, TextAlign::Center, TextVerticalAnchor::Top, true},
      {{0.0f, -6.8f}, TextAlign::Center, TextVerticalAnchor::Bottom, true},
      {{-14.5f, 0.0f}, TextAlign::Right, TextVerticalAnchor::Middle, false},
      {{-40.0f, 0.0f}, TextAlign::Center, TextVerticalAnchor::Middle, false},
      {{0.0f, 30.0f}, TextAlign::Center, TextVerticalAnchor::Top, false},
  };
  auto& label = engine.CreateObject("label").AddComponent<TextRenderer>("Orbi");
  label.fontSize = 20.0f;
  label.characterSize = 0.1f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at.x << ", " << c.at.y);
    renderer.ResetTextures();
    label.alignment = c.align;
    label.anchor = c.anchor;
    label.transform().SetLocalPosition({c.at.x, c.at.y, 0.0f});
    const Image image = Draw();
    EXPECT_EQ(renderer.Stats().texturesMade, c.drawn ? 1 : 0);
    EXPECT_EQ(renderer.Stats().drawn, c.drawn ? 1 : 0);
    if (c.drawn) {
      EXPECT_GT(CountNear(image, {1, 1, 1, 1}), 0);
    }
  }
}

// Past the frame's budget of texture work, a sprite or label that changes
// size draws the size it had for a frame and makes the new one next; new
// pictures and changed texts are made at once, and nothing goes undrawn.
TEST_F(Drawing, SizeStepsPastTheFrameBudgetWaitAFrameNewPicturesDoNot) {
  WriteSprite("test/white", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>"
                            "<rect width='32' height='32' fill='#fff'/></svg>");
  WriteSprite("test/red", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>"
                          "<rect width='32' height='32' fill='#f00'/></svg>");
  // The same scene in a second engine, drawn with every size made at once.
  struct Scene {
    SpriteRenderer* white;
    SpriteRenderer* red;
    TextRenderer* label;
    void Scale(float sprites, float text) {
      for (auto* s : {white, red}) s->transform().SetLocalScale({sprites, sprites, 1.0f});
      label->transform().SetLocalScale({text, text, 1.0f});
    }
  };
  const auto build = [](Engine& e) {
    Scene scene{&e.CreateObject("white").AddComponent<SpriteRenderer>("test/white"),
                &e.CreateObject("red").AddComponent<SpriteRenderer>("test/red"),
                &e.CreateObject("label").AddComponent<TextRenderer>("Orbi")};
    scene.white->transform().SetLocalPosition({-6.0f, 0.0f, 0.0f});
    scene.red->transform().SetLocalPosition({6.0f, 0.0f, 0.0f});
    scene.label->transform().SetLocalPosition({0.0f, 3.0f, 0.0f});
    return scene;
  };
  Engine referenceEngine;
  Camera& referenceCamera = referenceEngine.CreateObject("Main Camera").AddComponent<Camera>();
  referenceCamera.orthographicSize = camera->orthographicSize;
  referenceCamera.backgroundColor = camera->backgroundColor;
  Renderer reference(referenceEngine, kWidth, kHeight);
  Scene ref = build(referenceEngine);
  const auto expected = [&] {
    referenceEngine.RunFrame(1.0f / 60.0f);
    return reference.ReadPixels().pixels;
  };
  Scene scene = build(engine);
  renderer.SetResizeBudget(std::chrono::nanoseconds(1));
  Draw();
  EXPECT_EQ(renderer.Stats().texturesMade, 3);  // new pictures, over the budget or not
  expected();

  scene.Scale(3.0f, 3.0f);
  ref.Scale(3.0f, 3.0f);
  Image image = Draw();
  EXPECT_EQ(renderer.Stats().texturesMade, 1);  // the white one's; the others next frame
  EXPECT_EQ(renderer.Stats().drawn, 3);
  ExpectColorNear(PixelAt(image, {160, 50}), {1, 0, 0, 1});  // the red one, from its smaller picture
  EXPECT_GT(CountNear(image, {1, 1, 1, 1}, {60, 0, 80, 40}), 40);  // the label too
  expected();
  Draw();
  EXPECT_EQ(renderer.Stats().texturesMade, 1);
  expected();
  image = Draw();
  EXPECT_EQ(renderer.Stats().texturesMade, 1);
  EXPECT_EQ(image.pixels, expected());
  EXPECT_EQ(Draw().pixels, expected());
  EXPECT_EQ(renderer.Stats().texturesMade, 0);

  // A changed text is made even over the budget: an old picture would show
  // the old text.
  scene.Scale(6.0f, 1.0f);
  ref.Scale(6.0f, 1.0f);
  scene.label->text = ref.label->text = "Orbo";
  image = Draw();
  EXPECT_EQ(renderer.Stats().texturesMade, 2);  // the white one's new size, then the new text past the budget
  EXPECT_EQ(image.pixels, expected());
}

// A score counting up holds the texture of its current value only (and those
// of the last half second), not two seconds of old values; a value another
// label still shows stays.
TEST_F(Drawing, ChangingTextLetsItsOldPicturesGo) {
  auto& score = engine.CreateObject("score").AddComponent<TextRenderer>("0");
  auto& other = engine.CreateObject("other").AddComponent<TextRenderer>("0");
  for (auto* label : {&score, &other}) label->fontSize = 20.0f;
  other.transform().SetLocalPosition({0.0f, 3.0f, 0.0f});
  for (int frame = 1; frame <= 90; ++frame) {
    score.text = std::to_string(frame);
    engine.RunFrame(1.0f / 60.0f);
  }
  const size_t held = renderer.Textures().Count();
  EXPECT_GE(held, 2u);
  EXPECT_LE(held, 32u);  // the values of one idle check at most, not 120
  EXPECT_NE(renderer.Textures().Bytes(), 0u);
  EXPECT_GT(CountNear(renderer.ReadPixels(), {1, 1, 1, 1}, {70, 8, 60, 24}), 10);  // "0" still shown
}

// A blob growing from 10 to 90 pixels passes a dozen picture sizes; those it
// left go half a second later, not six, while the size another body of the
// same kind still draws stays.
TEST_F(Drawing, GrowingSpriteLetsTheSizesItLeftGo) {
  WriteSprite("test/white", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>"
                            "<rect width='32' height='32' fill='#ffffff'/></svg>");
  auto& grows = engine.CreateObject("grows").AddComponent<SpriteRenderer>("test/white");
  auto& stays = engine.CreateObject("stays").AddComponent<SpriteRenderer>("test/white");
  stays.transform().SetLocalPosition({-8.0f, 0.0f, 0.0f});
  for (int frame = 0; frame <= 60; ++frame) {
    const float scale = 1.0f + 8.0f * static_cast<float>(frame) / 60.0f;
    grows.transform().SetLocalScale({scale, scale, 1.0f});
    engine.RunFrame(1.0f / 60.0f);
  }
  for (int frame = 0; frame < 31; ++frame) engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(renderer.Textures().Count(), 2u);
  EXPECT_EQ(renderer.Stats().drawn, 2);
}

TEST_F(Drawing, BodiesAreDrawnBetweenTheirLastTwoPhysicsStates) {
  WriteSprite("test/white", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>"
                            "<rect width='32' height='32' fill='#fff'/></svg>");
  auto& s = engine.CreateObject("body").AddComponent<SpriteRenderer>("test/white");
  Transform& t = s.transform();
  t.hasPreviousStepPosition = true;
  t.previousStepPosition = {-4.0f, 0.0f, 0.0f};
  t.SetLocalPosition({4.0f, 0.0f, 0.0f});
  renderer.Render(0.5f);
  Image image = renderer.ReadPixels();
  EXPECT_GT(CountNear(image, Color::White(), {95, 45, 10, 10}), 90);  // half way: the centre
  renderer.Render(1.0f);
  image = renderer.ReadPixels();
  EXPECT_EQ(CountNear(image, Color::White(), {95, 45, 10, 10}), 0);
  EXPECT_GT(CountNear(image, Color::White(), {135, 45, 10, 10}), 90);
}

TEST_F(Drawing, ScreenshotWritesAPngThatDecodesToTheFrame) {
  camera->backgroundColor = {0.2f, 0.4f, 0.6f, 1.0f};
  renderer.FillRect({10, 10, 20, 20}, {1, 0, 0, 1});  // drawn over by the next frame
  Draw();
  renderer.FillRect({10, 10, 20, 20}, {1, 0, 0, 1});
  const auto path = scratch_ / "shot.png";
  ASSERT_TRUE(renderer.Screenshot(path));
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const Expected<Image> decoded = DecodeImage(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(decoded->width, kWidth);
  EXPECT_EQ(decoded->height, kHeight);
  ExpectColorNear(PixelAt(*decoded, {15, 15}), {1, 0, 0, 1});
  ExpectColorNear(PixelAt(*decoded, {150, 70}), {0.2f, 0.4f, 0.6f, 1});
  EXPECT_FALSE(renderer.Screenshot(scratch_ / "no-such-folder" / "shot.png"));
}

TEST_F(Drawing, OverlaysDrawOnTopInTheirOrder) {
  WriteSprite("test/white", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>"
                            "<rect width='32' height='32' fill='#fff'/></svg>");
  engine.CreateObject("world").AddComponent<SpriteRenderer>("test/white").transform().SetLocalScale({20, 20, 1});
  glm::vec2 textSize{0.0f};
  const int late = renderer.AddOverlay([](Renderer& r) { r.FillRect({0, 0, 50, 50}, {0, 0, 1, 1}); }, 2);
  renderer.AddOverlay(
      [&](Renderer& r) {
        r.FillRect({0, 0, 100, 100}, {1, 0, 0, 1});
        r.DrawSprite("test/white", {120, 10, 20, 20}, {0, 1, 0, 1});
        TextStyle style;
        style.pixelSize = 20;
        style.color = {1, 1, 0, 1};
        style.align = TextAlign::Left;
        textSize = r.DrawText("Hi", style, {150, 60});
      },
      1);
  Image image = Draw();
  ExpectColorNear(PixelAt(image, {25, 25}), {0, 0, 1, 1});
  ExpectColorNear(PixelAt(image, {75, 75}), {1, 0, 0, 1});
  ExpectColorNear(PixelAt(image, {130, 20}), {0, 1, 0, 1});
  EXPECT_GT(textSize.x, 10.0f);
  EXPECT_GT(CountNear(image, {1, 1, 0, 1}, {150, 60, static_cast<int>(textSize.x), static_cast<int>(textSize.y)}), 20);
  renderer.RemoveOverlay(late);
  ExpectColorNear(PixelAt(Draw(), {25, 25}), {1, 0, 0, 1});
}

// SDL's software triangles overflow on a large quad with a large texture and
// read outside it (a crash on machines without GL). Turned, mirrored and partly
// off the picture: every covered pixel shows the sprite, no seam shows where
// the quad is cut up, and nothing lands outside it.
TEST(SoftwareDrawing, LargeTurnedOrMirroredSpritesPartlyOffThePictureDrawWhole) {
  test::TempDir scratch("render");
  std::filesystem::create_directories(scratch / "sprites" / "test");
  std::ofstream(scratch / "sprites" / "test" / "two.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64'><rect width='64' height='32' fill='#f00'/>"
         "<rect y='32' width='64' height='32' fill='#00f'/></svg>";
  const std::filesystem::path oldRoot = DataRoot();
  SetDataRoot(scratch.path());
  Engine engine;
  Renderer renderer(engine, 1280, 720);
  auto& camera = engine.CreateObject("cam").AddComponent<Camera>();
  camera.orthographicSize = 5.0f;  // 72 pixels a unit
  camera.backgroundColor = Color::Black();
  struct Case {
    float angle;        // counter-clockwise
    glm::vec2 centre;   // on the picture; the lower part lies off it
    float side;         // pixels
    bool mirrored;      // upside down in the world (the red half below)
  };
  for (const Case& c : {Case{10.0f, {640, 700}, 1100, false}, Case{-3.5f, {640, 700}, 1000, false},
                        Case{180.0f, {640, 700}, 1100, false},
                        Case{10.0f, {640, 1240}, 1100, false},  // a sliver at the bottom
                        Case{0.0f, {640, 792}, 1584, true}}) {  // last: its object stays
    SCOPED_TRACE(c.angle);
    int overlay = 0;
    GameObject* world = nullptr;
    if (c.mirrored) {
      world = &engine.CreateObject("mirrored");
      world->AddComponent<SpriteRenderer>("test/two");
      world->transform.SetLocalPosition({(c.centre.x - 640) / 72, -(c.centre.y - 360) / 72, 0});
      world->transform.SetLocalScale({c.side / 72, -c.side / 72, 1});
    } else {
      overlay = renderer.AddOverlay([&](Renderer& r) {
        r.DrawSprite("test/two", {c.centre - c.side * 0.5f, c.side, c.side}, Color::White(), c.angle);
      });
    }
    engine.RunFrame(1.0f / 60.0f);
    const Image image = renderer.ReadPixels();
    if (world) engine.Destroy(*world);
    renderer.RemoveOverlay(overlay);
    const float a = glm::radians(c.angle), half = c.side * 0.5f;
    int wrong = 0, outside = 0;
    for (int y = 0; y < image.height; y += 3) {
      for (int x = 0; x < image.width; x += 3) {
        // The pixel in the sprite's own frame (y down, before the turn).
        const glm::vec2 d = glm::vec2(x + 0.5f, y + 0.5f) - c.centre;
        const glm::vec2 local(d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a));
        const uint8_t* px = image.At(x, y);
        const bool inside = std::abs(local.x) < half - 3.0f && std::abs(local.y) < half - 3.0f;
        const bool edge = std::abs(std::abs(local.x) - half) <= 3.0f || std::abs(std::abs(local.y) - half) <= 3.0f ||
                          std::abs(local.y) <= 3.0f;
        if (edge) continue;
        if (!inside) {
          outside += px[0] > 40 || px[2] > 40;
          continue;
        }
        const bool red = px[0] > 200 && px[2] < 40, blue = px[2] > 200 && px[0] < 40;
        wrong += (local.y < 0.0f) != c.mirrored ? !red : !blue;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(CountNear(image, {1, 0, 0, 1}) + CountNear(image, {0, 0, 1, 1}), 10000);  // something was drawn
  }
  SetDataRoot(oldRoot);
}

TEST_F(Drawing, TextureCacheKeepsToItsBudgetButNeverDropsWhatThisOrTheLastFrameUsed) {
  TextureCache cache(renderer.SdlRenderer(), 3 * 16 * 16 * 4);  // room for three 16x16 pictures
  const Image picture(16, 16);
  for (int i = 0; i < 5; ++i) cache.Insert("a" + std::to_string(i), picture);
  EXPECT_EQ(cache.Count(), 5u);  // all used in this frame: over budget for now
  cache.BeginFrame();
  cache.Insert("c", picture);
  EXPECT_EQ(cache.Count(), 6u);  // the frame before used them: still over budget
  cache.BeginFrame();
  cache.BeginFrame();
  cache.Find("a4");
  cache.Insert("b", picture);
  EXPECT_LE(cache.Bytes(), 3u * 16 * 16 * 4);
  EXPECT_NE(cache.Find("a4"), nullptr);
  EXPECT_NE(cache.Find("b"), nullptr);
  EXPECT_EQ(cache.Find("a0"), nullptr);  // the oldest went first
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.Bytes(), 0u);
}

TEST_F(Drawing, TextureHandlesFindTheirEntryUntilAnyEntryGoes) {
  TextureCache cache(renderer.SdlRenderer(), 2 * 16 * 16 * 4);  // room for two 16x16 pictures
  const Image picture(16, 16);
  TextureCache::Handle a, b, none;
  const CachedTexture* made = &cache.Get("a", [&] { return picture; }, TextureCache::Keep::WithinBudget, &a);
  EXPECT_EQ(cache.Find(a), made);
  EXPECT_EQ(cache.Find(none), nullptr);
  cache.Find("b", &b);  // not there: the handle finds nothing
  EXPECT_EQ(cache.Find(b), nullptr);
  cache.Insert("b", picture, TextureCache::Keep::WithinBudget, &b);
  EXPECT_EQ(cache.Find(b), cache.Find("b"));
  EXPECT_EQ(cache.Find(a), made);
  // A handle marks its entry as drawn, as a look-up by key does: "a" is
  // the most recent, so a third picture pushes "b" out (two frames later:
  // what the last frame drew stays).
  cache.BeginFrame();
  cache.Find(b);
  cache.BeginFrame();
  cache.BeginFrame();
  ASSERT_NE(cache.Find(a), nullptr);
  cache.Insert("c", picture);
  EXPECT_NE(cache.Find("a"), nullptr);
  EXPECT_EQ(cache.Find("b"), nullptr);
  EXPECT_EQ(cache.Find(b), nullptr);
  EXPECT_EQ(cache.Find(a), nullptr);  // any drop makes every handle look up by key again
  cache.Find("a", &a);
  EXPECT_NE(cache.Find(a), nullptr);
  cache.Clear();
  EXPECT_EQ(cache.Find(a), nullptr);
}

// A frame tells what it spent making and freeing textures, so that the
// time to draw can be told apart from the time to make pictures and hand
// them to the GPU driver.
TEST_F(Drawing, AFrameCountsTheTexturesItMadeAndFreed) {
  WriteSprite("test/white", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>"
                            "<rect width='32' height='32' fill='#fff'/></svg>");
  auto& s = engine.CreateObject("sprite").AddComponent<SpriteRenderer>("test/white");
  auto& label = engine.CreateObject("label").AddComponent<TextRenderer>("Orbi");
  label.transform().SetLocalPosition({0.0f, 3.0f, 0.0f});
  Draw();
  EXPECT_EQ(renderer.Stats().texturesMade, 2);  // the sprite's picture and the text's
  EXPECT_EQ(renderer.Stats().texturesDropped, 0);
  EXPECT_GT(renderer.Stats().textureTime.count(), 0);
  Draw();  // nothing new
  EXPECT_EQ(renderer.Stats().texturesMade, 0);
  EXPECT_EQ(renderer.Stats().textureTime.count(), 0);
  s.transform().SetLocalScale({4.0f, 4.0f, 1.0f});  // a new size of the sprite
  label.text = "Orbo";
  Draw();
  EXPECT_EQ(renderer.Stats().texturesMade, 2);
  EXPECT_GT(renderer.Stats().textureTime.count(), 0);
  renderer.ResetTextures();  // every texture freed, then made again as drawn
  Draw();
  EXPECT_EQ(renderer.Stats().texturesMade, 2);
  const uint64_t made = renderer.Textures().work().made, dropped = renderer.Textures().work().dropped;
  EXPECT_EQ(made, 6u);
  EXPECT_EQ(dropped, 4u);  // the four pictures held before the reset
}

// A drawable finds the texture it drew last without its key; whatever goes
// into the picture must still make a new one when it changes.
TEST_F(Drawing, ChangedSpritesAndLabelsGetNewPictures) {
  WriteSprite("test/white", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>"
                            "<rect width='32' height='32' fill='#fff'/></svg>");
  WriteSprite("test/red", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>"
                          "<rect width='32' height='32' fill='#f00'/></svg>");
  auto& s = engine.CreateObject("sprite").AddComponent<SpriteRenderer>("test/white");
  s.transform().SetLocalPosition({-5.0f, 0.0f, 0.0f});
  auto& label = engine.CreateObject("label").AddComponent<TextRenderer>("Orbi");
  label.transform().SetLocalPosition({4.0f, 0.0f, 0.0f});
  Draw();
  Draw();
  ASSERT_EQ(renderer.Stats().texturesMade, 0);
  s.sprite = "test/red";
  ExpectColorNear(PixelAt(Draw(), {50, 50}), {1, 0, 0, 1});
  EXPECT_EQ(renderer.Stats().texturesMade, 1);
  s.transform().SetLocalScale({3.0f, 3.0f, 1.0f});  // a new size
  Draw();
  EXPECT_EQ(renderer.Stats().texturesMade, 1);
  s.sprite = "test/white";  // back: its first picture was a smaller size
  ExpectColorNear(PixelAt(Draw(), {50, 50}), Color::White());
  EXPECT_EQ(renderer.Stats().texturesMade, 1);

  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"text", [&] { label.text = "Orbo"; }},
      {"font", [&] { label.fontFamily = "DejaVu Serif"; }},
      {"language", [&] { label.language = "ja"; }},
      {"size", [&] { label.fontSize = 30.0f; }},
      {"alignment", [&] { label.alignment = TextAlign::Left; }},
      {"bold", [&] { label.bold = true; }},
      {"outline", [&] { label.outline = 0.1f; }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    Draw();
    EXPECT_EQ(renderer.Stats().texturesMade, 1);
    Draw();
    EXPECT_EQ(renderer.Stats().texturesMade, 0);
  }
  label.color = {1, 0, 0, 1};  // a tint costs no new picture
  Draw();
  EXPECT_EQ(renderer.Stats().texturesMade, 0);
  renderer.ResetTextures();  // the handles go stale with the textures
  Draw();
  EXPECT_EQ(renderer.Stats().texturesMade, 2);
  // Drawn by a renderer that then goes, and by another: the first one's
  // handles find nothing in the second's textures.
  {
    Renderer first(engine, kWidth, kHeight);
    first.Render(1.0f);
  }
  Renderer second(engine, kWidth, kHeight);
  second.Render(1.0f);
  EXPECT_EQ(second.Stats().texturesMade, 2);
}

TEST(DecodeImage, BadBytesAreAnErrorValue) {
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      {'h', 'e', 'l', 'l', 'o'},
      {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'},  // a PNG cut short
      {0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F'},                        // a JPEG cut short
  };
  for (const auto& bytes : bad) {
    const Expected<Image> result = DecodeImage(bytes);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error().empty());
  }
  EXPECT_FALSE(DecodeImage(nullptr, 10).ok());
}

TEST(DecodeImage, ReadsWhatSavePngWrote) {
  Image image(3, 2);
  image.At(2, 1)[0] = 200;
  image.At(2, 1)[3] = 255;
  image.At(0, 0)[3] = 128;
  const test::TempDir dir("decode");
  const auto path = dir / "image.png";
  ASSERT_TRUE(SavePng(image, path.string()));
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const Expected<Image> back = DecodeImage(bytes);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->pixels, image.pixels);
}

}  // namespace
}  // namespace orb
