#pragma once
// Text to RGBA images through Pango and fontconfig. No SDL here: world text
// and the UI's labels both use it.
//
//   TextStyle style;
//   style.family = "DejaVu Sans";  style.pixelSize = 32;  style.language = "ja";
//   std::shared_ptr<const Image> image = TextRasterizer::Shared().Render("プレイ", style);
//
// Fonts are chosen by family name; characters the family lacks come from
// fontconfig's fallback fonts, so every script of the game's languages
// renders (Latin, Cyrillic, CJK, Turkish letters). The language tells Pango
// which regional glyph forms to use (Japanese and Chinese share code points).
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Color.h"
#include "platform/render/Image.h"

struct _PangoLayout;  // Pango's layout type

namespace orb {

enum class TextAlign { Left, Center, Right };
// Which height of a drawn text sits at its anchor point.
enum class TextVerticalAnchor { Top, Middle, Baseline, Bottom };

struct TextStyle {
  std::string family = "DejaVu Sans";
  float pixelSize = 16.0f;  // em size in pixels, 1..512
  Color color = Color::White();
  TextAlign align = TextAlign::Center;  // for lines of different widths
  std::string language;  // BCP 47 tag ("ja", "zh-cn", "ko", "ru"); empty: the default language
  bool bold = false;
  // Pixels; 0 keeps every line whole. Lines break at spaces, Korean too (its
  // words are not broken between syllables); a word wider than this breaks
  // between its characters.
  int wrapWidth = 0;
  // A dark edge this many pixels wide around the glyphs, so text stays legible
  // over anything. Drawn black: a tint applied later keeps it dark.
  float outline = 0.0f;
  float outlineAlpha = 0.6f;
};

class TextRasterizer {
 public:
  // At most maxEntries rendered strings and maxBytes of pixels are kept; the
  // least recently used go first.
  explicit TextRasterizer(size_t maxEntries = 512, size_t maxBytes = size_t{8} << 20);
  ~TextRasterizer();
  TextRasterizer(const TextRasterizer&) = delete;
  TextRasterizer& operator=(const TextRasterizer&) = delete;

  // The rasteriser the renderer and the UI share.
  static TextRasterizer& Shared();

  // The text drawn tightly (ink and line box together); baseline set. Empty
  // text gives an empty image. Invalid UTF-8 is repaired, never trusted.
  std::shared_ptr<const Image> Render(std::string_view text, const TextStyle& style);
  // The same without the cache.
  Image RenderUncached(std::string_view text, const TextStyle& style);

  // The size of the text Render would draw (its ink and line boxes, without
  // the picture's margin), measured without drawing; lines counts the
  // wrapped lines, and wordBroken tells whether wrapping had to break a line
  // inside a word (a word wider than the wrap width).
  struct Extent {
    int width = 0;
    int height = 0;
    int lines = 0;
    bool wordBroken = false;
  };
  Extent Measure(std::string_view text, const TextStyle& style);

  // Characters no installed font can show (drawn as boxes); 0 when all render.
  int MissingGlyphs(std::string_view text, const TextStyle& style);

  // Language used when a style names none (the game's current language).
  static void SetDefaultLanguage(std::string language);
  static const std::string& DefaultLanguage();

  // Lets go of every font the text engine holds with what it drew with them:
  // cairo keeps each glyph it drew per font and pixel size (and up to 256
  // fonts no one uses any more, glyphs and all), FreeType its faces and
  // sizes, Pango its font sets. They are bounded by count, not bytes, and in
  // a long session they keep growing; after this they fill again with only
  // what is still drawn. Pictures already made are not affected.
  void ReleaseFonts();
  size_t FontReleases() const { return fontReleases_; }

  // Choosing the fonts of a family, size, weight and language the first time
  // costs 1-2 ms (fontconfig sorting every installed font, then the faces
  // opened at that size); afterwards a layout is 10 us. A match's first frame
  // lays out 20-30 such pairs at once. WarmFonts lays out a short sample for
  // the pairs queued, until budgetMs is spent, and returns how many are left:
  // a release queues every pair drawn with since the one before, and
  // QueueWarmUp adds pairs about to be drawn (the nameplates' sizes).
  void QueueWarmUp(const TextStyle& style);
  size_t WarmFonts(double budgetMs);
  size_t FontsToWarm() const { return warm_.size(); }

  size_t CachedCount() const { return lru_.size(); }
  size_t CachedBytes() const { return bytes_; }
  size_t CacheHits() const { return hits_; }
  void ClearCache();

 private:
  struct Impl;
  ::_PangoLayout* MakeLayout(std::string_view text, const TextStyle& style);
  struct Entry {
    std::string key;
    std::shared_ptr<const Image> image;
  };
  std::unique_ptr<Impl> impl_;
  size_t maxEntries_;
  size_t maxBytes_;
  size_t bytes_ = 0;
  std::list<Entry> lru_;  // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  size_t hits_ = 0;
  size_t fontReleases_ = 0;
  // Font pairs (family, size, weight, language) laid out since the last
  // release, and those waiting to be laid out again.
  struct FontPair {
    std::string family, language;
    float pixelSize = 0.0f;
    bool bold = false;
  };
  static std::string PairKey(const FontPair& pair);
  void NoteUse(const TextStyle& style, const std::string& language, float pixelSize);
  std::unordered_map<std::string, FontPair> used_;
  std::vector<FontPair> warm_;
};

}  // namespace orb
