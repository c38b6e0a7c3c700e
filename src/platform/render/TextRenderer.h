#pragma once
// World-space text (nickname labels): a line of text placed, turned and
// scaled by the object's transform and drawn among the sprites.
//
//   auto& label = tag.AddComponent<TextRenderer>();
//   label.text = "Orbi";  label.fontFamily = "Comic Neue";  label.fontSize = 15;
//
// The em height in world units is fontSize x characterSize. The text is
// rasterised (Pango) at the pixel size it is drawn at and cached.
#include <string>

#include "platform/core/Color.h"
#include "platform/render/Drawable.h"
#include "platform/render/TextRasterizer.h"
#include "platform/render/TextureCache.h"

namespace orb {

class TextRenderer : public Drawable {
 public:
  std::string text;
  std::string fontFamily = "DejaVu Sans";
  float fontSize = 15.0f;
  float characterSize = 0.1f;  // world units per font size unit
  Color color = Color::White();
  TextAlign alignment = TextAlign::Center;  // also where the object's origin sits horizontally
  TextVerticalAnchor anchor = TextVerticalAnchor::Middle;
  std::string language;  // empty: TextRasterizer's default language
  bool bold = false;
  float outline = 0.0f;  // dark edge around the glyphs, as a fraction of the font size
  std::string drawnKey;  // the renderer's: the cached picture drawn last

  // The renderer's: what the texture drawn last was made from, so an
  // unchanged label finds it again without building its key.
  struct Drawn {
    std::string text;
    std::string fontFamily;
    std::string language;
    int pixels = 0;
    TextAlign alignment = TextAlign::Center;
    bool bold = false;
    float outline = 0.0f;
    TextureCache::Handle texture;
  };
  Drawn drawn;

  TextRenderer() : Drawable(Kind::Text) {}
  explicit TextRenderer(std::string value) : Drawable(Kind::Text), text(std::move(value)) {}
};

using WorldText = TextRenderer;

}  // namespace orb
