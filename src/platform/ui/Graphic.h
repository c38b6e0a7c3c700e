#pragma once
// What the UI draws: images and text. Both are Graphics: a colour (with
// alpha) and a raycast-target flag (whether pointer hits stop at it).
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Object.h"

namespace orb {
struct Image;
}

namespace orb::ui {

class RectTransform;

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  Graphic();
  ~Graphic() override;
  // The rectangle of this object (null when it has none).
  RectTransform* rectTransform() const;
  // Whether a canvas point falls inside the rectangle (rotation and scale included).
  bool ContainsCanvasPoint(glm::vec2 canvasPoint) const;

  static const std::vector<Graphic*>& All();
};

// A picture: a sprite from data/sprites ("ui/button_blue"), or a picture made
// at run time (a decoded download). Sliced images keep their corners unscaled.
class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced };

  std::string sprite;                         // sprite name; empty: a plain rectangle of colour
  std::shared_ptr<const orb::Image> picture;  // drawn instead of sprite when set
  Type type = Type::Simple;
  bool preserveAspect = false;  // Simple: fit inside the rectangle, centred
  // Sliced: the border of the source (left, bottom, right, top) as fractions
  // of the sprite's width and height, drawn sliceCorner canvas units per
  // source fraction 1 (so a 0.25 border with sliceCorner 80 gives 20-unit corners).
  glm::vec4 sliceBorder{0.25f};
  float sliceCorner = 80.0f;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// A label. When phrase is set, text is the phrase's translation in the
// current language and follows every language change (see SetPhrase).
class Text : public Graphic {
 public:
  std::string text;
  std::string font = "DejaVu Sans";
  float fontSize = 36.0f;  // canvas units
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;  // wrap lines at the rectangle's width; false: overflow
  // A text whose line is wider than its rectangle, less fitMargin on each
  // side, is drawn at the size that fits it on one line (a translation longer
  // than the English one); a text that fits is drawn as set.
  bool shrinkToFit = false;
  float fitMargin = 0.0f;  // canvas units
  bool bold = false;

  Text();
  ~Text() override;

  // Shows the translation of phrase now and after every language change. An
  // empty name stops following and keeps the current text.
  void SetPhrase(std::string phrase);
  const std::string& phrase() const { return phrase_; }

  // Where translations come from (the localization service, wired at start).
  using PhraseResolver = std::function<std::optional<std::string>(std::string_view)>;
  static void SetPhraseResolver(PhraseResolver resolver);
  // Re-reads the translation of every text that carries a phrase.
  static void RefreshPhrases();

  static const std::vector<Text*>& AllTexts();

 private:
  void ApplyPhrase();
  std::string phrase_;
};

using Label = Text;

}  // namespace orb::ui
