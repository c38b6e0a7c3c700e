// Sprites drawn offscreen: placement through the camera, tint, mirroring,
// sorting, culling, and what a missing or broken picture does.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "RenderFixture.h"
#include "platform/core/Log.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/SvgRasterizer.h"
#include "platform/render/TextureCache.h"

namespace orb {
namespace {

using test::RenderFixture;

class Sprites : public RenderFixture {
 protected:
  void SetUp() override {
    WriteSprite("test/white", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>"
                              "<rect width='32' height='32' fill='#ffffff'/></svg>");
    WriteTwoTone("test/redblue", "#ff0000", "#0000ff");
  }
  SpriteRenderer& Add(const std::string& sprite, glm::vec2 at, Color color = Color::White()) {
    auto& s = engine.CreateObject(sprite).AddComponent<SpriteRenderer>(sprite, color);
    s.transform().SetLocalPosition({at, 0.0f});
    return s;
  }
};

TEST_F(Sprites, LandsWhereTheCameraSaysInItsTint) {
  // 10 units tall in 100 pixels: 10 pixels per unit; a 2x2 unit square.
  auto& s = Add("test/white", {3.0f, 1.5f}, {1.0f, 0.5f, 0.0f, 1.0f});
  s.transform().SetLocalScale({2.0f, 2.0f, 1.0f});
  camera->transform().SetLocalPosition({1.0f, 0.0f, -10.0f});
  const Image image = Draw();
  const glm::vec2 centre = camera->WorldToScreen({3.0f, 1.5f, 0.0f}, {kWidth, kHeight});
  EXPECT_FLOAT_EQ(centre.x, 120.0f);
  EXPECT_FLOAT_EQ(centre.y, 35.0f);
  ExpectColorNear(PixelAt(image, centre), {1.0f, 0.5f, 0.0f, 1.0f});
  ExpectColorNear(PixelAt(image, centre + glm::vec2(8.5f, 8.5f)), {1.0f, 0.5f, 0.0f, 1.0f});  // inside the edge
  ExpectColorNear(PixelAt(image, centre + glm::vec2(11.5f, 0.0f)), Color::Black());           // just outside
  ExpectColorNear(PixelAt(image, {5, 90}), Color::Black());
  EXPECT_EQ(renderer.Stats().drawn, 1);
}

TEST_F(Sprites, AlphaBlendsWithTheBackground) {
  camera->backgroundColor = {0.0f, 0.0f, 1.0f, 1.0f};
  Add("test/white", {0, 0}, {1.0f, 0.0f, 0.0f, 0.5f});
  const Image image = Draw();
  ExpectColorNear(PixelAt(image, {100, 50}), {0.5f, 0.0f, 0.5f, 1.0f}, 0.04f);
}

TEST_F(Sprites, HalfTurnAboutXMirrorsUpsideDownLikeFlipY) {
  auto& upright = Add("test/redblue", {-3, 0});
  upright.transform().SetLocalScale({4.0f, 4.0f, 1.0f});
  auto& turned = Add("test/redblue", {3, 0});
  turned.transform().SetLocalScale({4.0f, 4.0f, 1.0f});
  turned.transform().SetLocalRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(1, 0, 0)));
  const Image image = Draw();
  const glm::vec2 a = camera->WorldToScreen({-3, 0, 0}, {kWidth, kHeight});
  const glm::vec2 b = camera->WorldToScreen({3, 0, 0}, {kWidth, kHeight});
  ExpectColorNear(PixelAt(image, a + glm::vec2(0, -10)), {1, 0, 0, 1});  // red on top
  ExpectColorNear(PixelAt(image, a + glm::vec2(0, 10)), {0, 0, 1, 1});
  ExpectColorNear(PixelAt(image, b + glm::vec2(0, -10)), {0, 0, 1, 1});  // blue on top
  ExpectColorNear(PixelAt(image, b + glm::vec2(0, 10)), {1, 0, 0, 1});

  turned.transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
  turned.flipY = true;
  const Image flipped = Draw();
  ExpectColorNear(PixelAt(flipped, b + glm::vec2(0, -10)), {0, 0, 1, 1});
  ExpectColorNear(PixelAt(flipped, b + glm::vec2(0, 10)), {1, 0, 0, 1});
}

TEST_F(Sprites, QuarterTurnAboutTheViewAxisTurnsThePicture) {
  auto& s = Add("test/redblue", {0, 0});
  s.transform().SetLocalScale({4.0f, 4.0f, 1.0f});
  s.transform().SetLocalAngle(90.0f);  // counter-clockwise: the red top goes left
  const Image image = Draw();
  ExpectColorNear(PixelAt(image, {90, 50}), {1, 0, 0, 1});
  ExpectColorNear(PixelAt(image, {110, 50}), {0, 0, 1, 1});
}

TEST_F(Sprites, SortsByLayerThenOrderThenCreation) {
  auto& red = Add("test/white", {0, 0}, {1, 0, 0, 1});
  auto& green = Add("test/white", {0, 0}, {0, 1, 0, 1});
  EXPECT_EQ(PixelAt(Draw(), {100, 50}).g, 1.0f);  // same layer and order: later on top
  red.sortingOrder = 1;
  ExpectColorNear(PixelAt(Draw(), {100, 50}), {1, 0, 0, 1});
  green.sortingLayer = 1;
  ExpectColorNear(PixelAt(Draw(), {100, 50}), {0, 1, 0, 1});
  green.SetEnabled(false);
  ExpectColorNear(PixelAt(Draw(), {100, 50}), {1, 0, 0, 1});
  red.gameObject().SetActive(false);
  ExpectColorNear(PixelAt(Draw(), {100, 50}), Color::Black());
}

// The registry of drawables closes the holes destroyed ones leave; one
// destroyed after that must leave its own slot, not a neighbour's.
TEST_F(Sprites, DestroyedSpritesLeaveTheRegistryInCreationOrder) {
  std::vector<SpriteRenderer*> s;
  for (int i = 0; i < 5; ++i) s.push_back(&Add("test/white", {static_cast<float>(i), 0.0f}));
  const auto ours = [&] {
    std::vector<Drawable*> out;
    for (Drawable* d : Drawable::All()) {
      if (&d->gameObject().engine() == &engine) out.push_back(d);
    }
    return out;
  };
  engine.Destroy(s[1]->gameObject());
  engine.Destroy(s[3]->gameObject());
  Draw();
  EXPECT_EQ(ours(), (std::vector<Drawable*>{s[0], s[2], s[4]}));
  auto& later = Add("test/white", {0, 0});
  engine.Destroy(s[2]->gameObject());
  Draw();
  EXPECT_EQ(ours(), (std::vector<Drawable*>{s[0], s[4], &later}));
  Draw();  // objects are freed after the frame's drawing: the next one draws the three
  EXPECT_EQ(renderer.Stats().drawn, 3);
}

TEST_F(Sprites, OffscreenSpritesAreCulled) {
  Add("test/white", {0, 0});
  Add("test/white", {50, 0});
  Draw();
  EXPECT_EQ(renderer.Stats().drawn, 1);
  EXPECT_EQ(renderer.Stats().culled, 1);
}

// The renderer drops most off-screen sprites on a bounding circle before it
// works out their corners: a sprite whose edge or corner reaches into the
// picture through turned, scaled and moving parents must still be drawn, and
// the same sprite a few pixels further out is still culled. The picture is
// 200 x 100 pixels, 10 per unit: it shows x in [-10, 10], y in [-5, 5].
TEST_F(Sprites, SpritesReachingIntoThePictureAreDrawnHoweverTheyHang) {
  struct Case {
    const char* what;
    glm::vec3 parentAt;          // where the parent is now (it moved from parentFrom)
    glm::vec3 parentFrom;
    float parentAngle;           // degrees about the view axis
    glm::vec3 parentScale;
    glm::vec3 childAt;           // in the parent's space (it moved from childFrom)
    glm::vec3 childFrom;
    float childAngle;
    glm::vec3 childScale;
    glm::vec3 outward;           // world direction off the picture
  };
  const float corner = std::sqrt(2.0f);  // half a unit square's diagonal, times 2
  const std::vector<Case> cases = {
      // A long thin strip whose far end reaches 1.5 pixels past the left edge.
      {"long strip", {0, 0, 0}, {0, 0, 0}, 0, {1, 1, 1}, {-12.0f + 0.15f, 0, 0}, {-12.0f + 0.15f, 0, 0}, 0,
       {4, 1, 1}, {-1, 0, 0}},
      // Under a parent far to the right, scaled 3: the left edge reaches in.
      {"scaled parent", {20, 0, 0}, {20, 0, 0}, 0, {3, 3, 1}, {(11.5f - 0.15f - 20.0f) / 3.0f, 0, 0},
       {(11.5f - 0.15f - 20.0f) / 3.0f, 0, 0}, 0, {1, 1, 1}, {1, 0, 0}},
      // A 2 x 2 square turned 45 degrees by its parent: only its lower corner
      // pokes down through the top edge.
      {"turned corner", {0, 5.0f + corner - 0.15f, 0}, {0, 5.0f + corner - 0.15f, 0}, 45, {2, 2, 1}, {0, 0, 0},
       {0, 0, 0}, 0, {1, 1, 1}, {0, 1, 0}},
      // A parent moving in from far below: at alpha 0.5 the child's top edge
      // is 1.5 pixels above the bottom edge (at alpha 1 it would be far off).
      {"moving parent", {0, -40.0f, 0}, {0, 40.0f - 2.0f * (5.0f + 0.5f - 0.15f), 0}, 0, {1, 1, 1},
       {0, 0, 0}, {0, 0, 0}, 0, {1, 1, 1}, {0, -1, 0}},
      // The same with the sprite itself moving under a parent at rest.
      {"moving sprite", {0, 0, 0}, {0, 0, 0}, 0, {1, 1, 1}, {0, -40.0f, 0},
       {0, 40.0f - 2.0f * (5.0f + 0.5f - 0.15f), 0}, 0, {1, 1, 1}, {0, -1, 0}},
      // Turned twice and stretched: a 6 x 1 strip at 90 degrees in all,
      // reaching up into the picture from below.
      {"turned and stretched child", {0, -5.0f - 3.0f + 0.15f, 0}, {0, -5.0f - 3.0f + 0.15f, 0}, 30, {1, 1, 1},
       {0, 0, 0}, {0, 0, 0}, 60, {6, 1, 1}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const float out : {0.0f, 0.35f}) {  // reaching in, then 2 pixels short of the picture
      GameObject& parent = engine.CreateObject("parent");
      // Moved out along the parent, or along the sprite for the moving one.
      const bool spriteMoves = c.childFrom != c.childAt;
      const glm::vec3 parentOut = spriteMoves ? glm::vec3(0.0f) : c.outward * out;
      const glm::vec3 spriteOut = spriteMoves ? c.outward * out : glm::vec3(0.0f);
      parent.transform.SetLocalPosition(c.parentAt + parentOut);
      parent.transform.hasPreviousStepPosition = c.parentFrom != c.parentAt;
      parent.transform.previousStepPosition = c.parentFrom + parentOut;
      parent.transform.SetLocalAngle(c.parentAngle);
      parent.transform.SetLocalScale(c.parentScale);
      auto& s = engine.CreateObject("child").AddComponent<SpriteRenderer>("test/white");
      s.gameObject().SetParent(&parent);
      s.transform().SetLocalPosition(c.childAt + spriteOut);
      s.transform().hasPreviousStepPosition = spriteMoves;
      s.transform().previousStepPosition = c.childFrom + spriteOut;
      s.transform().SetLocalAngle(c.childAngle);
      s.transform().SetLocalScale(c.childScale);
      renderer.Render(0.5f);
      EXPECT_EQ(renderer.Stats().drawn, out == 0.0f ? 1 : 0) << "moved out by " << out;
      EXPECT_EQ(renderer.Stats().culled, out == 0.0f ? 0 : 1) << "moved out by " << out;
      engine.Destroy(parent);
      engine.RunFrame(1.0f / 60.0f);  // the objects go after the frame
    }
  }
}

TEST_F(Sprites, RasterisedAtTheDrawnSizeWithinBuckets) {
  auto& s = Add("test/white", {0, 0});
  s.transform().SetLocalScale({3.0f, 3.0f, 1.0f});  // 30 pixels tall
  Draw();
  EXPECT_EQ(s.rasterPixels, BucketPixels(30.0f));
  const int first = s.rasterPixels;
  camera->orthographicSize = 4.5f;  // a little zoom keeps the picture
  Draw();
  EXPECT_EQ(s.rasterPixels, first);
  camera->orthographicSize = 1.0f;  // five times closer: a sharper picture
  Draw();
  EXPECT_GE(s.rasterPixels, 150);
}

// A blob one step smaller than another of the same picture draws from the
// larger texture: after the idle time one texture is left, not one per size.
// Two steps apart, each keeps its own (scaled down by 1.56 it would blur).
TEST_F(Sprites, OneStepSmallerSharesTheLargerPicture) {
  auto& small = Add("test/white", {-4, 0});
  small.transform().SetLocalScale({3.0f, 3.0f, 1.0f});  // 30 pixels: the step of 31
  auto& large = Add("test/white", {4, 0});
  large.transform().SetLocalScale({3.6f, 3.6f, 1.0f});  // 36 pixels: the step of 39
  for (uint64_t frame = 0; frame < TextureCache::kKeptIdleFrames + 40; ++frame) Draw();
  EXPECT_EQ(small.rasterPixels, 31);
  EXPECT_EQ(large.rasterPixels, 39);
  EXPECT_EQ(renderer.Textures().Count(), 1u);
  const Image image = Draw();
  ExpectColorNear(PixelAt(image, camera->WorldToScreen({-4.0f, 0.0f, 0.0f}, {kWidth, kHeight})), Color::White());
  EXPECT_EQ(renderer.Stats().drawn, 2);

  large.transform().SetLocalScale({5.0f, 5.0f, 1.0f});  // 50 pixels: the step of 60
  for (uint64_t frame = 0; frame < TextureCache::kKeptIdleFrames + 40; ++frame) Draw();
  EXPECT_EQ(renderer.Textures().Count(), 2u);
}

// At a new screen the pictures of the screen before go before the first new
// one is made; what the new screen's sprites drew before is not made again,
// even when they are drawn after the new one.
TEST_F(Sprites, ANewScreenLetsGoOfTheOneBeforeButNotOfWhatItStillDraws) {
  auto& stays = Add("test/white", {-4, 0});  // the world behind both screens
  stays.sortingOrder = 10;
  auto& leaves = Add("test/redblue", {4, 0});
  Draw();
  ASSERT_EQ(renderer.Textures().Count(), 2u);
  leaves.gameObject().SetActive(false);
  auto& arrives = Add("test/redblue", {0, 2});
  arrives.transform().SetLocalScale({4.0f, 4.0f, 1.0f});  // another size: a new picture
  engine.MarkNewScreen();
  const Image image = Draw();
  EXPECT_EQ(renderer.Stats().texturesMade, 1);
  EXPECT_EQ(renderer.Stats().texturesDropped, 1);
  EXPECT_EQ(renderer.Textures().Count(), 2u);
  EXPECT_EQ(renderer.Stats().drawn, 2);
  ExpectColorNear(PixelAt(image, camera->WorldToScreen({-4.0f, 0.0f, 0.0f}, {kWidth, kHeight})), Color::White());
  Draw();
  EXPECT_EQ(renderer.Stats().texturesMade, 0);
  EXPECT_EQ(renderer.Textures().Count(), 2u);
}

TEST(Buckets, StepByAQuarterAndStayBounded) {
  EXPECT_EQ(BucketPixels(0.0f), 8);
  EXPECT_EQ(BucketPixels(8.0f), 8);
  EXPECT_EQ(BucketPixels(9.0f), 10);
  EXPECT_EQ(BucketPixels(1e9f), 2048);
  for (float px = 1.0f; px < 2000.0f; px *= 1.07f) {
    const int b = BucketPixels(px);
    EXPECT_GE(b, px);
    EXPECT_LE(b, std::max(8.0f, px * 1.25f + 1.0f));
    // A step is its own step (the renderer's bucket goes through the cache's).
    EXPECT_EQ(BucketPixels(static_cast<float>(b)), b) << px;
  }
  EXPECT_EQ(BucketPixels(31.0f), 31);
  EXPECT_EQ(BucketPixels(32.0f), 39);
  EXPECT_EQ(BucketPixels(556.0f), 556);
}

struct BadSprite {
  const char* name;
  const char* content;  // nullptr: no file at all
};

class BrokenSprites : public RenderFixture, public ::testing::WithParamInterface<BadSprite> {};

TEST_P(BrokenSprites, DrawThePlaceholderAndLogOnceNamingTheFile) {
  if (GetParam().content != nullptr) WriteSprite(GetParam().name, GetParam().content);
  auto& s = engine.CreateObject("bad").AddComponent<SpriteRenderer>(GetParam().name, Color{0, 1, 0, 1});
  s.transform().SetLocalScale({4.0f, 4.0f, 1.0f});
  const int warnings = Log::WarningCount();
  const Image image = Draw();
  EXPECT_EQ(Log::WarningCount(), warnings + 1);
  // Magenta and black squares, not the tint.
  int magenta = 0, black = 0;
  for (int y = 31; y < 69; ++y) {
    for (int x = 81; x < 119; ++x) {
      const uint8_t* p = image.At(x, y);
      if (p[0] > 200 && p[1] < 40 && p[2] > 200) ++magenta;
      if (p[0] < 40 && p[1] < 40 && p[2] < 40) ++black;
    }
  }
  EXPECT_GT(magenta, 300);
  EXPECT_GT(black, 300);
  // Drawing again, at another size, or after the textures were lost: no new line.
  s.transform().SetLocalScale({8.0f, 8.0f, 1.0f});
  Draw();
  renderer.ResetTextures();
  Draw();
  EXPECT_EQ(Log::WarningCount(), warnings + 1);
}

INSTANTIATE_TEST_SUITE_P(MissingOrBroken, BrokenSprites,
                         ::testing::Values(BadSprite{"test/missing", nullptr},
                                           BadSprite{"test/garbage", "this is not <svg at all"},
                                           BadSprite{"test/truncated", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect"},
                                           BadSprite{"test/nosize", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='4' height='4'/></svg>"}),
                         [](const auto& info) { return std::string(info.param.name).substr(5); });  // "test/missing" -> "missing"

TEST(Svg, GameArtRasterisesAtTheAskedSize) {
  for (const char* name : {"blob/body", "blob/ghost", "skins/Skin0"}) {
    const auto image = RasterizeSvgFile(std::filesystem::path(ORB_SOURCE_DIR) / "data/sprites" / (std::string(name) + ".svg"), 64, 64);
    ASSERT_TRUE(image.ok()) << name << ": " << image.error();
    EXPECT_EQ(image->width, 64);
    EXPECT_GT(image->CountOpaque(128), 500) << name;
  }
  EXPECT_FALSE(RasterizeSvgData("<svg", 16, 16).ok());
  EXPECT_FALSE(RasterizeSvgData("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1 1'/>", 0, 16).ok());
}

}  // namespace
}  // namespace orb
