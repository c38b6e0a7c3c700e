// Text through Pango: every script of the game's languages renders, the
// language picks regional glyph forms, and rendered strings are cached.
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

#include <string>

// The heap is read from glibc's allocator, which the sanitizers replace.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define ORB_GLIBC_HEAP 1
#include <malloc.h>
#endif

#include "platform/render/TextRasterizer.h"

namespace orb {
namespace {

struct Phrase {
  const char* language;
  const char* text;
};

class TextScripts : public ::testing::TestWithParam<Phrase> {};

TEST_P(TextScripts, RendersVisiblePixelsWithTheRequestedFamily) {
  TextStyle style;
  style.pixelSize = 32;
  style.language = GetParam().language;
  for (const char* family : {"DejaVu Sans", "Comic Neue", "No Such Family"}) {
    style.family = family;
    const Image image = TextRasterizer::Shared().RenderUncached(GetParam().text, style);
    ASSERT_FALSE(image.Empty()) << family;
    EXPECT_GT(image.CountOpaque(64), 40) << family << ": " << GetParam().text;
    EXPECT_GT(image.height, 20);
    EXPECT_GT(image.baseline, 0);
    EXPECT_LT(image.baseline, image.height);
    // Every character found a font (fallback included): no missing-glyph boxes.
    EXPECT_EQ(TextRasterizer::Shared().MissingGlyphs(GetParam().text, style), 0) << family;
  }
}

INSTANTIATE_TEST_SUITE_P(ElevenLanguages, TextScripts,
                         ::testing::Values(Phrase{"en", "Play"}, Phrase{"zh-cn", "开始游戏"},
                                           Phrase{"ja", "プレイ開始"}, Phrase{"ko", "플레이"},
                                           Phrase{"ru", "Играть"}, Phrase{"es", "Jugar ñ"},
                                           Phrase{"pt", "Jogar ção"}, Phrase{"fr", "Jouer àé"},
                                           Phrase{"de", "Spielen äöüß"}, Phrase{"tr", "Oyna ğışİ"},
                                           Phrase{"it", "Gioca è"}),
                         [](const auto& info) {
                           std::string name = info.param.language;  // "zh-cn" -> "zh_cn"
                           for (char& ch : name) ch = ch == '-' ? '_' : ch;
                           return name;
                         });

TEST(Text, JapaneseAndChineseLanguagesChooseTheirOwnGlyphForms) {
  // 直 is drawn differently in Japanese and Simplified Chinese typography.
  TextStyle style;
  style.pixelSize = 48;
  style.language = "ja";
  const Image ja = TextRasterizer::Shared().RenderUncached("直", style);
  style.language = "zh-cn";
  const Image zh = TextRasterizer::Shared().RenderUncached("直", style);
  ASSERT_GT(ja.CountOpaque(64), 50);
  ASSERT_GT(zh.CountOpaque(64), 50);
  EXPECT_NE(ja.pixels, zh.pixels);
}

// Wrapped lines break at spaces: a Korean line does not break between the
// syllables of a word that fits a line, a word wider than the line still
// breaks (and is reported), and the measured size is the drawn picture's
// less its one-pixel margin.
TEST(Text, WrappingKeepsWordsWholeKoreanIncludedAndMeasuresWhatIsDrawn) {
  struct Case {
    const char* language;
    const char* text;
    float size;
    int wrap;
    bool bold;
    bool broken;  // a word is wider than the line
  };
  const Case cases[] = {
      {"ko", "드래그해서 움직이고, 작은 상대는 먹고 큰 상대는 피하세요.", 24, 200, false, false},
      {"ko", "게임이 마음에 드시나요? 평가해 주세요!", 32, 170, true, false},
      {"ko", "개인정보처리방침개인정보처리방침", 24, 100, false, true},
      {"ru", "Политика конфиденциальности", 16, 200, true, true},  // the second word is 202 pixels wide
      {"ru", "Политика конфиденциальности", 15, 200, true, false},
      {"en", "Drag to move, eat smaller blobs and flee bigger ones.", 24, 180, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.text + " at " + std::to_string(c.wrap));
    TextStyle style;
    style.language = c.language;
    style.pixelSize = c.size;
    style.bold = c.bold;
    style.wrapWidth = c.wrap;
    const TextRasterizer::Extent e = TextRasterizer::Shared().Measure(c.text, style);
    EXPECT_GE(e.lines, 2);
    EXPECT_EQ(e.wordBroken, c.broken);
    EXPECT_LE(e.width, c.wrap + 1);
    const Image picture = TextRasterizer::Shared().RenderUncached(c.text, style);
    EXPECT_EQ(picture.width, e.width + 2);
    EXPECT_EQ(picture.height, e.height + 2);
  }
  // Without a wrap width nothing wraps, and nothing is broken.
  TextStyle line;
  line.language = "ko";
  const TextRasterizer::Extent one = TextRasterizer::Shared().Measure("작은 상대는 먹고 큰 상대는 피하세요", line);
  EXPECT_EQ(one.lines, 1);
  EXPECT_FALSE(one.wordBroken);
  EXPECT_EQ(TextRasterizer::Shared().Measure("", line).width, 0);
}

TEST(Text, CacheReturnsTheSamePictureAndKeepsItsBound) {
  TextRasterizer raster(3);
  TextStyle style;
  const auto first = raster.Render("one", style);
  EXPECT_EQ(raster.Render("one", style), first);
  EXPECT_EQ(raster.CacheHits(), 1u);
  style.color = {1, 0, 0, 1};
  EXPECT_NE(raster.Render("one", style), first);  // colour is part of the key
  raster.Render("two", style);
  raster.Render("three", style);
  EXPECT_EQ(raster.CachedCount(), 3u);
  style.color = Color::White();
  EXPECT_NE(raster.Render("one", style), first);  // the oldest entry was dropped
}

// The text engine keeps every glyph it drew per font and size; letting go of
// the fonts must give that memory back, and text drawn afterwards must come
// out as before.
TEST(Text, ReleasingTheFontsGivesBackWhatTheirGlyphsHeld) {
  TextRasterizer raster;
  TextStyle style;
  style.language = "zh-cn";
  const char* text = "开始游戏 Play 123 商店 每日奖励";
  const Image before = raster.RenderUncached(text, style);
  raster.ReleaseFonts();
#ifdef ORB_GLIBC_HEAP
  auto inUse = [] { return static_cast<double>(mallinfo2().uordblks); };
  const double base = inUse();
#endif
  for (int size = 20; size < 120; ++size) {
    style.pixelSize = static_cast<float>(size);
    raster.RenderUncached(text, style);
  }
#ifdef ORB_GLIBC_HEAP
  const double grown = inUse() - base;
  ASSERT_GT(grown, 1e6) << "drawing at a hundred sizes should hold glyphs";
#endif
  raster.ReleaseFonts();
#ifdef ORB_GLIBC_HEAP
  // The text engine sorts fonts on worker threads (hundreds of them in this
  // test), which may drop the old map's last fonts only after the release
  // has pushed cairo's held fonts out; those then wait for the next release,
  // as in the game. Seen under load in about one run in fifty: give the
  // threads a moment and release again, a few times at most. A release that
  // frees nothing still fails.
  for (int again = 0; again < 10 && inUse() - base >= 0.2 * grown; ++again) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    raster.ReleaseFonts();
  }
  EXPECT_LT(inUse() - base, 0.2 * grown) << "grown by " << grown << " bytes";
#endif
  EXPECT_GE(raster.FontReleases(), 2u);

  style.pixelSize = 16.0f;
  const Image after = raster.RenderUncached(text, style);
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
  EXPECT_EQ(after.baseline, before.baseline);
  EXPECT_EQ(after.pixels, before.pixels);
}

// After a release the fonts drawn with are found again a few at a time: the
// pairs drawn (not those only measured) are queued once each, the budget
// stops the work, and what is drawn afterwards is the same to the byte.
TEST(Text, ReleasedFontsAreFoundAgainWithinABudget) {
  TextRasterizer raster;
  TextStyle a, b, c;
  a.pixelSize = 20.0f;
  b.pixelSize = 31.0f;
  b.bold = true;
  c.family = "Liberation Serif";
  c.language = "ja";
  c.pixelSize = 24.0f;
  const Image before = raster.RenderUncached("Orbi 玩家", c);
  for (const TextStyle* style : {&a, &b, &a}) raster.RenderUncached("Orbi", *style);
  TextStyle measured = a;
  measured.pixelSize = 77.0f;
  raster.Measure("Orbi", measured);
  EXPECT_EQ(raster.FontsToWarm(), 0u);
  raster.ReleaseFonts();
  EXPECT_EQ(raster.FontsToWarm(), 3u);
  EXPECT_EQ(raster.WarmFonts(0.0), 2u);  // one pair at least, then the budget is spent
  raster.QueueWarmUp(measured);
  EXPECT_EQ(raster.FontsToWarm(), 3u);
  EXPECT_EQ(raster.WarmFonts(60'000.0), 0u);
  raster.ReleaseFonts();
  EXPECT_EQ(raster.FontsToWarm(), 0u);  // warming up is not drawing
  const Image after = raster.RenderUncached("Orbi 玩家", c);
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.pixels, before.pixels);
}

TEST(Text, MissingGlyphsAreCounted) {
  // A supplementary private-use code point no installed font draws.
  EXPECT_GT(TextRasterizer::Shared().MissingGlyphs("\xf4\x8f\xbf\xbd", TextStyle{}), 0);
}

TEST(Text, EmptyAndInvalidUtf8AreHandled) {
  TextStyle style;
  EXPECT_TRUE(TextRasterizer::Shared().RenderUncached("", style).Empty());
  const std::string broken = std::string("ok") + static_cast<char>(0xC3) + static_cast<char>(0x28) + "\xff";
  const Image image = TextRasterizer::Shared().RenderUncached(broken, style);
  EXPECT_GT(image.CountOpaque(64), 0);
}

TEST(Text, ColourIsDrawnInTheRequestedColour) {
  TextStyle style;
  style.pixelSize = 40;
  style.color = {1.0f, 0.0f, 0.0f, 1.0f};
  const Image image = TextRasterizer::Shared().RenderUncached("H", style);
  int red = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      if (p[3] == 255) {
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 0);
        ++red;
      }
    }
  }
  EXPECT_GT(red, 20);
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

// Counts visible pixels that are dark (an outline) and light (the glyphs).
std::pair<int, int> DarkAndLight(const Image& image) {
  int dark = 0, light = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      if (p[3] < 128) continue;
      if (p[0] < 60 && p[1] < 60 && p[2] < 60) ++dark;
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++light;
    }
  }
  return {dark, light};
}

TEST(Text, AnOutlineAddsADarkEdgeAndRoomForIt) {
  TextStyle plain;
  plain.pixelSize = 48.0f;
  plain.bold = true;
  TextStyle outlined = plain;
  outlined.outline = 3.0f;
  outlined.outlineAlpha = 1.0f;
  const Image a = TextRasterizer::Shared().RenderUncached("Blob 小球", plain);
  const Image b = TextRasterizer::Shared().RenderUncached("Blob 小球", outlined);
  EXPECT_GE(b.width, a.width + 6);
  EXPECT_GE(b.height, a.height + 6);
  EXPECT_EQ(DarkAndLight(a).first, 0);
  const auto [dark, light] = DarkAndLight(b);
  EXPECT_GT(dark, 200);
  EXPECT_GT(light, 200);
  EXPECT_EQ(b.baseline, a.baseline + 3);
}

}  // namespace
}  // namespace orb
