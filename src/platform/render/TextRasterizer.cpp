#include "platform/render/TextRasterizer.h"

#include <cairo.h>
#include <fmt/format.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/render/CairoImage.h"

namespace orb {
namespace {

constexpr int kMaxSide = 8192;

std::string& DefaultLanguageRef() {
  static std::string language;
  return language;
}

uint8_t Channel(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

std::string ValidUtf8(std::string_view text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
  gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out = fixed;
  g_free(fixed);
  return out;
}

// cairo keeps the last 256 scaled fonts that no one holds any more, with their
// glyphs, in case they are asked for again. Creating and dropping as many
// empty fonts of a face of our own pushes those out, and cairo frees them
// (their glyphs, their share of the compositor's glyph cache, and the
// FreeType faces they were the last to use). These placeholders draw nothing
// and hold no glyphs.
void PushOutHeldScaledFonts() {
  constexpr int kHeld = 256 + 8;  // cairo's count, with a margin
  cairo_font_face_t* face = cairo_user_font_face_create();
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  for (int i = 0; i < kHeld; ++i) {
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, 1.0 + i, 1.0 + i);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &identity, options);
    cairo_scaled_font_destroy(font);
  }
  cairo_font_options_destroy(options);
  cairo_font_face_destroy(face);
}

bool IsKorean(const std::string& language) {
  return language.size() >= 2 && (language[0] == 'k' || language[0] == 'K') && (language[1] == 'o' || language[1] == 'O') &&
         (language.size() == 2 || language[2] == '-' || language[2] == '_');
}

bool IsHangul(gunichar c) {
  return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
}

// Pango breaks Korean lines between any two syllables, as it does Chinese and
// Japanese; Korean is set with whole words per line. Each word with Hangul
// in it that fits a line on its own is marked unbreakable, so lines break at
// its spaces; a word wider than a line keeps its breaks between syllables.
void KeepKoreanWordsWhole(PangoLayout* layout, const std::string& text, int wrapWidth) {
  PangoAttrList* attrs = pango_layout_get_attributes(layout);
  attrs = attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new();
  bool marked = false;
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  for (const char* p = begin; p < end;) {
    if (g_unichar_isspace(g_utf8_get_char(p))) {
      p = g_utf8_next_char(p);
      continue;
    }
    const char* wordEnd = p;
    bool hangul = false;
    while (wordEnd < end && !g_unichar_isspace(g_utf8_get_char(wordEnd))) {
      hangul = hangul || IsHangul(g_utf8_get_char(wordEnd));
      wordEnd = g_utf8_next_char(wordEnd);
    }
    const int from = static_cast<int>(p - begin), to = static_cast<int>(wordEnd - begin);
    if (hangul) {
      // The layout has no width yet: every line is whole, and the word's
      // two ends lie on one line.
      PangoRectangle first{}, last{};
      pango_layout_index_to_pos(layout, from, &first);
      pango_layout_index_to_pos(layout, to, &last);
      if (std::abs(last.x - first.x) <= wrapWidth * PANGO_SCALE) {
        PangoAttribute* keep = pango_attr_allow_breaks_new(FALSE);
        keep->start_index = static_cast<guint>(from);
        keep->end_index = static_cast<guint>(to);
        pango_attr_list_insert(attrs, keep);
        marked = true;
      }
    }
    p = wordEnd;
  }
  if (marked) pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
}

}  // namespace

struct TextRasterizer::Impl {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;

  Impl() {
    fontMap = pango_cairo_font_map_new();
    context = pango_font_map_create_context(fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
  }
  ~Impl() {
    g_object_unref(context);
    g_object_unref(fontMap);
  }
};

TextRasterizer::TextRasterizer(size_t maxEntries, size_t maxBytes)
    : impl_(std::make_unique<Impl>()), maxEntries_(std::max<size_t>(1, maxEntries)), maxBytes_(maxBytes) {}
TextRasterizer::~TextRasterizer() = default;

TextRasterizer& TextRasterizer::Shared() {
  static TextRasterizer shared;
  return shared;
}

void TextRasterizer::SetDefaultLanguage(std::string language) { DefaultLanguageRef() = std::move(language); }
const std::string& TextRasterizer::DefaultLanguage() { return DefaultLanguageRef(); }

void TextRasterizer::ReleaseFonts() {
  // The layouts made here never outlive a call, so nothing else holds the
  // context or the fonts it chose.
  impl_.reset();
  PushOutHeldScaledFonts();
  impl_ = std::make_unique<Impl>();
  // What was drawn before is most likely drawn again soon: its fonts are
  // found again a few at a time (WarmFonts) rather than all in one frame.
  for (auto& [key, pair] : used_) warm_.push_back(std::move(pair));
  used_.clear();
  ++fontReleases_;
  Log::Debug("text: fonts and their glyphs let go of (release {} of this run)", fontReleases_);
}

std::string TextRasterizer::PairKey(const FontPair& pair) {
  return fmt::format("{}\x1f{}\x1f{:.3f}\x1f{}", pair.family, pair.language, pair.pixelSize, pair.bold ? 1 : 0);
}

void TextRasterizer::NoteUse(const TextStyle& style, const std::string& language, float pixelSize) {
  // Bounded: the game draws 50-100 pairs between releases.
  constexpr size_t kMaxPairs = 256;
  if (used_.size() >= kMaxPairs) return;
  FontPair pair{style.family, language, pixelSize, style.bold};
  std::string key = PairKey(pair);
  used_.try_emplace(std::move(key), std::move(pair));
}

void TextRasterizer::QueueWarmUp(const TextStyle& style) {
  const std::string& language = style.language.empty() ? DefaultLanguage() : style.language;
  warm_.push_back({style.family, language, style.pixelSize, style.bold});
}

size_t TextRasterizer::WarmFonts(double budgetMs) {
  const auto start = std::chrono::steady_clock::now();
  while (!warm_.empty()) {
    const FontPair pair = std::move(warm_.back());
    warm_.pop_back();
    TextStyle style;
    style.family = pair.family;
    style.language = pair.language;
    style.pixelSize = pair.pixelSize;
    style.bold = pair.bold;
    // The layout alone chooses and opens the fonts; nothing is drawn.
    PangoLayout* layout = MakeLayout("Ag", style);
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    if (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() >= budgetMs) break;
  }
  return warm_.size();
}

void TextRasterizer::ClearCache() {
  lru_.clear();
  index_.clear();
  bytes_ = 0;
}

std::shared_ptr<const Image> TextRasterizer::Render(std::string_view text, const TextStyle& style) {
  const std::string& language = style.language.empty() ? DefaultLanguage() : style.language;
  std::string key = fmt::format("{}\x1f{}\x1f{:.2f}\x1f{:02x}{:02x}{:02x}{:02x}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{:.2f}\x1f{:.2f}",
                                text, style.family, style.pixelSize, Channel(style.color.r), Channel(style.color.g),
                                Channel(style.color.b), Channel(style.color.a), static_cast<int>(style.align),
                                language, style.bold ? 1 : 0, style.wrapWidth, style.outline, style.outlineAlpha);
  if (auto it = index_.find(key); it != index_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    ++hits_;
    return it->second->image;
  }
  auto image = std::make_shared<const Image>(RenderUncached(text, style));
  lru_.push_front(Entry{key, image});
  index_[std::move(key)] = lru_.begin();
  bytes_ += image->Bytes();
  // The newest entry stays even when it alone is over the budget.
  while (lru_.size() > 1 && (lru_.size() > maxEntries_ || bytes_ > maxBytes_)) {
    bytes_ -= lru_.back().image->Bytes();
    index_.erase(lru_.back().key);
    lru_.pop_back();
  }
  return image;
}

PangoLayout* TextRasterizer::MakeLayout(std::string_view rawText, const TextStyle& style) {
  const std::string text = ValidUtf8(rawText);
  const std::string& language = style.language.empty() ? DefaultLanguage() : style.language;
  const float pixelSize = std::clamp(std::isfinite(style.pixelSize) ? style.pixelSize : 16.0f, 1.0f, 512.0f);

  PangoLanguage* pangoLanguage = pango_language_from_string(language.empty() ? nullptr : language.c_str());
  pango_context_set_language(impl_->context, pangoLanguage);
  PangoLayout* layout = pango_layout_new(impl_->context);

  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, style.family.empty() ? "Sans" : style.family.c_str());
  pango_font_description_set_absolute_size(desc, pixelSize * PANGO_SCALE);
  pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);

  if (!language.empty()) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_language_new(pangoLanguage));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_alignment(layout, style.align == TextAlign::Left    ? PANGO_ALIGN_LEFT
                                     : style.align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                                       : PANGO_ALIGN_CENTER);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  if (style.wrapWidth > 0) {
    if (IsKorean(language)) KeepKoreanWordsWhole(layout, text, style.wrapWidth);
    pango_layout_set_width(layout, style.wrapWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  return layout;
}

namespace {

// The picture's box around a layout: the line boxes and any ink outside them
// (accents, swashes), with a pixel's room and the outline around it.
struct PictureBox {
  int x0 = 0, y0 = 0, width = 0, height = 0, pad = 0;
};

PictureBox BoxOf(PangoLayout* layout, const TextStyle& style) {
  PangoRectangle ink{}, logical{};
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  PictureBox box;
  box.x0 = std::min(ink.width > 0 ? ink.x : logical.x, logical.x);
  box.y0 = std::min(ink.height > 0 ? ink.y : logical.y, logical.y);
  const int x1 = std::max(ink.x + ink.width, logical.x + logical.width);
  const int y1 = std::max(ink.y + ink.height, logical.y + logical.height);
  const float outline = std::clamp(style.outline, 0.0f, 64.0f);
  box.pad = 1 + static_cast<int>(std::ceil(outline));
  box.width = std::clamp(x1 - box.x0 + 2 * box.pad, 1, kMaxSide);
  box.height = std::clamp(y1 - box.y0 + 2 * box.pad, 1, kMaxSide);
  return box;
}

}  // namespace

TextRasterizer::Extent TextRasterizer::Measure(std::string_view text, const TextStyle& style) {
  if (text.empty()) return {};
  PangoLayout* layout = MakeLayout(text, style);
  const PictureBox box = BoxOf(layout, style);
  Extent extent{box.width - 2 * box.pad, box.height - 2 * box.pad, pango_layout_get_line_count(layout), false};
  // A line that starts where no line break is allowed starts inside a word;
  // so does a Korean line that starts right after a syllable.
  const bool korean = IsKorean(style.language.empty() ? DefaultLanguage() : style.language);
  int count = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &count);
  const char* chars = pango_layout_get_text(layout);
  for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
    const auto* line = static_cast<const PangoLayoutLine*>(l->data);
    if (line->start_index == 0) continue;
    const char* start = chars + line->start_index;
    const long offset = g_utf8_pointer_to_offset(chars, start);
    if (offset >= count || attrs[offset].is_mandatory_break) continue;
    const gunichar before = g_utf8_get_char(g_utf8_prev_char(start));
    if (!attrs[offset].is_line_break || (korean && IsHangul(before))) extent.wordBroken = true;
  }
  g_object_unref(layout);
  return extent;
}

int TextRasterizer::MissingGlyphs(std::string_view text, const TextStyle& style) {
  if (text.empty()) return 0;
  PangoLayout* layout = MakeLayout(text, style);
  const int missing = pango_layout_get_unknown_glyphs_count(layout);
  g_object_unref(layout);
  return missing;
}

Image TextRasterizer::RenderUncached(std::string_view text, const TextStyle& style) {
  if (text.empty()) return Image();
  PangoLayout* layout = MakeLayout(text, style);
  // What is drawn, not what is only measured (labels that shrink to fit try
  // many sizes).
  NoteUse(style, style.language.empty() ? DefaultLanguage() : style.language,
          std::clamp(std::isfinite(style.pixelSize) ? style.pixelSize : 16.0f, 1.0f, 512.0f));

  const PictureBox box = BoxOf(layout, style);
  const int x0 = box.x0, y0 = box.y0, pad = box.pad, width = box.width, height = box.height;
  const float outline = std::clamp(style.outline, 0.0f, 64.0f);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  Image image;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = cairo_create(surface);
    cairo_move_to(cr, pad - x0, pad - y0);
    if (outline > 0.0f) {
      // Outlined text (nameplates, drawn at many sizes as blobs grow and the
      // camera zooms) is stroked and then filled from its glyph outlines.
      // Drawing it as glyphs would make cairo keep a picture of every glyph
      // at every size it was drawn at, for good: a cache that grows for
      // hours; the outlines it keeps are a fraction of that.
      pango_cairo_layout_path(cr, layout);
      cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, std::clamp(style.outlineAlpha, 0.0f, 1.0f) * style.color.a);
      cairo_set_line_width(cr, 2.0 * outline);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke_preserve(cr);
      cairo_set_source_rgba(cr, style.color.r, style.color.g, style.color.b, style.color.a);
      cairo_fill(cr);
    } else {
      cairo_set_source_rgba(cr, style.color.r, style.color.g, style.color.b, style.color.a);
      pango_cairo_show_layout(cr, layout);
    }
    cairo_destroy(cr);
    image = ImageFromCairo(surface);
    image.baseline = pango_layout_get_baseline(layout) / PANGO_SCALE + pad - y0;
  } else {
    Log::Warn("text of {}x{} pixels could not be allocated", width, height);
  }
  cairo_surface_destroy(surface);
  g_object_unref(layout);
  return image;
}

}  // namespace orb
