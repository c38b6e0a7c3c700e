// The texture cache: within its byte budget, text that nothing draws any more
// goes after a short while and other pictures too once nothing draws them, so a long
// session stays flat.
#include "platform/render/TextureCache.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/SvgRasterizer.h"

namespace orb {
namespace {

Image Picture(int w, int h) {
  Image image;
  image.width = w;
  image.height = h;
  image.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
  return image;
}

// Without a renderer the cache keeps its entries and byte counts all the same.
TEST(TextureCache, WhatNobodyDrawsGoesAfterItsIdleTimeWhatIsDrawnStays) {
  TextureCache cache(nullptr);
  cache.Insert("sprite", Picture(64, 64));
  for (int i = 0; i < 50; ++i) cache.Insert("score " + std::to_string(i), Picture(100, 20), TextureCache::Keep::WhileDrawn);
  cache.Insert("nameplate", Picture(100, 20), TextureCache::Keep::WhileDrawn);
  const uint64_t idle = std::min(TextureCache::kIdleFrames, TextureCache::kKeptIdleFrames);
  for (uint64_t frame = 0; frame + 1 < idle; ++frame) {
    cache.BeginFrame();
    ASSERT_NE(cache.Find("nameplate"), nullptr);  // drawn every frame
  }
  EXPECT_EQ(cache.Count(), 52u);  // nothing went before its idle time
  // Text and sprites alike go once nothing draws them for their idle time.
  const uint64_t longest = std::max(TextureCache::kIdleFrames, TextureCache::kKeptIdleFrames);
  for (uint64_t frame = 0; frame < longest + 60; ++frame) {
    cache.BeginFrame();
    ASSERT_NE(cache.Find("nameplate"), nullptr);
  }
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(cache.Find("sprite"), nullptr);
  EXPECT_EQ(cache.Bytes(), Picture(100, 20).Bytes());
}

TEST(TextureCache, StaysWithinItsBudgetButKeepsWhatThisFrameUses) {
  const size_t one = Picture(100, 100).Bytes();
  TextureCache cache(nullptr, one * 3);
  for (int i = 0; i < 10; ++i) {
    cache.BeginFrame();
    cache.Insert("s" + std::to_string(i), Picture(100, 100));
  }
  EXPECT_LE(cache.Bytes(), one * 3);
  EXPECT_NE(cache.Find("s9"), nullptr);
  EXPECT_EQ(cache.Find("s0"), nullptr);
  // Over budget within one frame: nothing this frame drew is dropped.
  cache.BeginFrame();
  for (int i = 0; i < 5; ++i) cache.Insert("t" + std::to_string(i), Picture(100, 100));
  for (int i = 0; i < 5; ++i) EXPECT_NE(cache.Find("t" + std::to_string(i)), nullptr) << i;
  // Nor what the frame before drew: drawn every frame, it is not made anew
  // each frame. What went undrawn for longer goes.
  cache.BeginFrame();
  cache.Insert("u", Picture(100, 100));
  for (int i = 0; i < 5; ++i) EXPECT_NE(cache.Find("t" + std::to_string(i)), nullptr) << i;
  cache.BeginFrame();
  cache.BeginFrame();
  cache.Insert("v", Picture(100, 100));
  EXPECT_EQ(cache.Find("u"), nullptr);
  EXPECT_LE(cache.Bytes(), one * 6);
}

// A released key goes at the next idle check (at most 30 frames) unless
// something draws it again first; what another caller drew in the same frame
// before the release stays.
TEST(TextureCache, ReleasedTextGoesAtTheNextCheckUnlessDrawnAgain) {
  TextureCache cache(nullptr);
  for (const char* key : {"score 1", "score 2", "shared", "drawn again"}) {
    cache.Insert(key, Picture(100, 20), TextureCache::Keep::WhileDrawn);
  }
  cache.BeginFrame();
  ASSERT_NE(cache.Find("shared"), nullptr);  // another caller, earlier in this frame
  for (const char* key : {"score 1", "shared", "drawn again", "not cached"}) cache.Release(key);
  cache.Release("score 1");  // twice is once
  cache.BeginFrame();
  ASSERT_NE(cache.Find("drawn again"), nullptr);
  for (int frame = 0; frame < 30; ++frame) {
    cache.BeginFrame();
    ASSERT_NE(cache.Find("shared"), nullptr);
    ASSERT_NE(cache.Find("drawn again"), nullptr);
    ASSERT_NE(cache.Find("score 2"), nullptr);
  }
  EXPECT_EQ(cache.Find("score 1"), nullptr);
  EXPECT_EQ(cache.Count(), 3u);
  EXPECT_EQ(cache.Bytes(), 3 * Picture(100, 20).Bytes());
  // Cleared and refilled, an old release does not drop the new entry.
  cache.Release("score 2");
  cache.Clear();
  cache.Insert("score 2", Picture(100, 20), TextureCache::Keep::WhileDrawn);
  for (int frame = 0; frame < 31; ++frame) cache.BeginFrame();
  EXPECT_NE(cache.Find("score 2"), nullptr);
}

// Large released textures go at the next frame, unless drawn again after the
// release; small ones wait for the idle check.
TEST(TextureCache, LargeReleasedTexturesGoAtTheNextFrame) {
  TextureCache cache(nullptr);
  cache.Insert("blob@555", Picture(555, 555));
  cache.Insert("blob@694", Picture(694, 694));
  cache.Insert("score 1", Picture(100, 20), TextureCache::Keep::WhileDrawn);
  ASSERT_GE(Picture(555, 555).Bytes(), TextureCache::kLargeBytes);
  cache.BeginFrame();
  cache.Release("blob@555");
  cache.Release("blob@694");
  cache.Release("score 1");
  ASSERT_NE(cache.Find("blob@694"), nullptr);  // another blob still draws it
  cache.BeginFrame();
  EXPECT_EQ(cache.Find("blob@555"), nullptr);
  EXPECT_NE(cache.Find("blob@694"), nullptr);
  EXPECT_EQ(cache.Count(), 2u);
  for (int frame = 0; frame < 30; ++frame) {
    cache.BeginFrame();
    ASSERT_NE(cache.Find("blob@694"), nullptr);
  }
  EXPECT_EQ(cache.Find("score 1"), nullptr);
  EXPECT_EQ(cache.Count(), 1u);
}

// A new screen lets go of the one before before it makes its first picture,
// all but what it has drawn or kept so far; at the frame after, of what it
// did not draw. Until it makes something, nothing goes.
TEST(TextureCache, ANewScreenLetsGoOfTheOneBeforeBeforeMakingItsOwn) {
  TextureCache cache(nullptr);
  const size_t one = Picture(100, 20).Bytes();
  for (const char* key : {"menu title", "menu button", "floor", "coin"}) cache.Insert(key, Picture(100, 20));
  cache.BeginFrame();
  cache.NewScreen();
  ASSERT_NE(cache.Find("floor"), nullptr);  // drawn in this frame already
  cache.KeepForScreen("coin");              // to be drawn later in it
  cache.KeepForScreen("not cached");
  EXPECT_EQ(cache.Count(), 4u);
  cache.Insert("nameplate", Picture(100, 20), TextureCache::Keep::WhileDrawn);
  EXPECT_EQ(cache.Find("menu title"), nullptr);
  EXPECT_EQ(cache.Find("menu button"), nullptr);
  EXPECT_EQ(cache.Count(), 3u);
  EXPECT_EQ(cache.work().droppedBytes, 2 * one);
  cache.BeginFrame();
  EXPECT_EQ(cache.Find("coin"), nullptr);  // kept, but the screen did not draw it
  EXPECT_EQ(cache.Count(), 2u);
  // Later frames are ordinary ones: what goes undrawn stays for its idle time.
  cache.BeginFrame();
  cache.Insert("hud", Picture(100, 20));
  cache.BeginFrame();
  cache.Insert("score", Picture(100, 20), TextureCache::Keep::WhileDrawn);
  EXPECT_EQ(cache.Count(), 4u);
  // A screen that makes nothing lets go at the frame after.
  cache.BeginFrame();
  cache.NewScreen();
  ASSERT_NE(cache.Find("hud"), nullptr);
  cache.BeginFrame();
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_NE(cache.Find("hud"), nullptr);
}

}  // namespace
}  // namespace orb
