#include "platform/render/TextRasterizer.h"

#include <cairo.h>
#include <fmt/format.h>
#include <pango/pangocairo.h>

#include <algorithm>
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
  ++fontReleases_;
  Log::Debug("text: fonts and their glyphs let go of (release {} of this run)", fontReleases_);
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
  if (style.wrapWidth > 0) {
    pango_layout_set_width(layout, style.wrapWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  return layout;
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

  PangoRectangle ink{}, logical{};
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  // The box holds both the line box and any ink outside it (accents, swashes).
  const int x0 = std::min(ink.width > 0 ? ink.x : logical.x, logical.x);
  const int y0 = std::min(ink.height > 0 ? ink.y : logical.y, logical.y);
  const int x1 = std::max(ink.x + ink.width, logical.x + logical.width);
  const int y1 = std::max(ink.y + ink.height, logical.y + logical.height);
  const float outline = std::clamp(style.outline, 0.0f, 64.0f);
  const int pad = 1 + static_cast<int>(std::ceil(outline));
  const int width = std::clamp(x1 - x0 + 2 * pad, 1, kMaxSide);
  const int height = std::clamp(y1 - y0 + 2 * pad, 1, kMaxSide);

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
