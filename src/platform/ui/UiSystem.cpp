/*
 * Draws the canvases and feeds window input to the UI's event system. UiSystem registers an
 * overlay, input listeners and text input hooks in its constructor, and its destructor takes them
 * back. A drawing pass gathers the tints of the selectables, then walks the canvases in sorted
 * order and draws images, texts and the caret, sharing one map of canvas matrices. Texts that
 * shrink to fit are sized by measurement, and DrawnTextStyle takes the same route as drawing, so
 * both get the same size.
 */
#include "platform/ui/UiSystem.h"

#include <SDL.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/render/Input.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextRasterizer.h"
#include "platform/render/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace orb::ui {
namespace {

// Alpha is multiplied too: a half transparent tint on a half transparent graphic gives 0.25.
Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// An element's rectangle on the screen: centre, size in pixels, and its turn.
struct ScreenBox {
  glm::vec2 center{0.0f};
  glm::vec2 size{0.0f};
  float angle = 0.0f;  // degrees, counter-clockwise
  // Left, top, width and height, without the turn: centre (100, 50) and size (40, 20) give (80,
  // 40, 40, 20).
  glm::vec4 Rect() const { return {center.x - size.x * 0.5f, center.y - size.y * 0.5f, size.x, size.y}; }
};

// Canvas matrices of the objects drawn in one pass, each worked out once:
// the UI's trees are walked parents first, and every element's matrix is its
// parent's times its own.
using CanvasMatrices = std::unordered_map<const GameObject*, glm::mat4>;

// CanvasMatrixOf, with the same products in the same order (the same
// values), through matrices already worked out in this pass.
glm::mat4 CanvasMatrixIn(const GameObject& object, CanvasMatrices& known) {
  // A stored matrix is not checked against later moves, so the map must not outlive the pass it
  // was made for.
  if (auto it = known.find(&object); it != known.end()) return it->second;
  glm::mat4 m;
  if (const Canvas* canvas = object.GetComponent<Canvas>()) {
    // The canvas covers the window; its own transform is ignored.
    const glm::vec2 origin = canvas->Size() * PivotOf(object);
    // Puts the origin at the canvas's pivot: a 1000 by 500 canvas with its pivot in the middle
    // starts from (500, 250).
    m = glm::translate(glm::mat4(1.0f), glm::vec3(origin, 0.0f));
  } else {
    // The rectangle is synced before the local matrix is read from the transform; the other order
    // could use an outdated layout.
    if (const RectTransform* rt = object.GetComponent<RectTransform>()) rt->Sync();
    const glm::mat4 local = object.transform.LocalMatrix();
    // The recursion climbs until it meets a stored matrix, a canvas or an object without a parent.
    m = object.Parent() ? CanvasMatrixIn(*object.Parent(), known) * local : local;
  }
  known.emplace(&object, m);
  return m;
}

// Measures the width and height as screen distances between the midpoints of opposite edges, so
// scaling by any ancestor counts and a turn does not distort them.
ScreenBox BoxOf(const RectTransform& rt, const Canvas& canvas, const glm::mat4& m) {
  const ui::Rect local = rt.LocalRect();
  auto toScreen = [&](glm::vec2 p) { return canvas.CanvasToScreen(glm::vec2(m * glm::vec4(p, 0.0f, 1.0f))); };
  const glm::vec2 c = local.center();
  ScreenBox box;
  box.center = toScreen(c);
  box.size = {glm::distance(toScreen({local.min.x, c.y}), toScreen({local.max.x, c.y})),
              glm::distance(toScreen({c.x, local.min.y}), toScreen({c.x, local.max.y}))};
  // The first column is where the local x axis points: (0, 1) after a quarter turn gives 90
  // degrees.
  box.angle = glm::degrees(std::atan2(m[0][1], m[0][0]));
  return box;
}

// Colour and alpha modulation stay on an SDL texture until they are set again, so whoever tints a
// shared texture has to reset it. Components are clamped and rounded: 0.5 becomes 128.
void SetTint(SDL_Texture* texture, Color c) {
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  SDL_SetTextureColorMod(texture, byte(c.r), byte(c.g), byte(c.b));
  SDL_SetTextureAlphaMod(texture, byte(c.a));
}

// Cuts the sprite into a 3 by 3 grid. Corners keep their proportions unless the rectangle is too
// small for them, edges stretch along one axis and the middle along both.
void DrawSliced(Renderer& renderer, const Image& image, const ScreenBox& box, float scale, Color color) {
  const float cornerPixels = std::max(1.0f, image.sliceCorner * scale);
  const CachedTexture& tex = renderer.Textures().Sprite(image.sprite, static_cast<int>(std::ceil(cornerPixels)));
  // Without the real texture there are no borders to cut, so the sprite is drawn whole.
  if (!tex.texture || tex.placeholder) {
    renderer.DrawSprite(image.sprite, box.Rect(), color);
    return;
  }
  // The borders are fractions of the texture, read below as left, bottom, right and top. At most
  // half each, so opposite cuts cannot cross.
  const glm::vec4 b = glm::clamp(image.sliceBorder, glm::vec4(0.0f), glm::vec4(0.5f));
  const float tw = static_cast<float>(tex.width), th = static_cast<float>(tex.height);
  // Source columns and rows (texture pixels), destination ones (screen pixels).
  const float sx[4] = {0, b.x * tw, tw - b.z * tw, tw};
  const float sy[4] = {0, b.w * th, th - b.y * th, th};
  const glm::vec4 r = box.Rect();
  // The slice corner sets the height the whole texture would have on screen, not that of one
  // corner: at 48 pixels, a top border of 0.25 is drawn 12 pixels high.
  const float unit = cornerPixels / th;  // screen pixels per texture pixel at the corners
  float left = (sx[1] - sx[0]) * unit, right = (sx[3] - sx[2]) * unit;
  float top = (sy[1] - sy[0]) * unit, bottom = (sy[3] - sy[2]) * unit;
  // Corners never overlap on a small rectangle.
  if (left + right > r.z) {
    // Both sides shrink by one factor: 30 and 30 in a width of 40 become 20 and 20, with nothing
    // left between them.
    const float k = r.z / (left + right);
    left *= k;
    right *= k;
  }
  if (top + bottom > r.w) {
    const float k = r.w / (top + bottom);
    top *= k;
    bottom *= k;
  }
  const float dx[4] = {r.x, r.x + left, r.x + r.z - right, r.x + r.z};
  const float dy[4] = {r.y, r.y + top, r.y + r.w - bottom, r.y + r.w};
  SetTint(tex.texture, color);
  SDL_SetTextureBlendMode(tex.texture, SDL_BLENDMODE_BLEND);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Sizes are differences of truncated edges, so neighbouring cells meet exactly, with no
      // texture column or row lost or used twice.
      const SDL_Rect src{static_cast<int>(sx[col]), static_cast<int>(sy[row]),
                         std::max(0, static_cast<int>(sx[col + 1]) - static_cast<int>(sx[col])),
                         std::max(0, static_cast<int>(sy[row + 1]) - static_cast<int>(sy[row]))};
      const SDL_FRect dst{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
      // A border of 0 leaves its row or column empty, and such cells are skipped.
      if (src.w <= 0 || src.h <= 0 || dst.w <= 0.0f || dst.h <= 0.0f) continue;
      SDL_RenderCopyF(renderer.SdlRenderer(), tex.texture, &src, &dst);
    }
  }
  // The texture comes from the renderer's cache, and a later user would otherwise inherit this
  // tint.
  SetTint(tex.texture, Color::White());
}

// The first source that applies wins: a picture in memory, a plain fill when no sprite is named, a
// sliced sprite, then a plain sprite. Nothing is drawn when the tinted colour is fully clear or a
// side is under half a pixel.
void DrawImage(Renderer& renderer, const Image& image, const Canvas& canvas, Color tint, CanvasMatrices& known) {
  const RectTransform* rt = image.rectTransform();
  if (!rt) return;
  const Color color = Multiply(image.color, tint);
  if (color.a <= 0.0f) return;
  ScreenBox box = BoxOf(*rt, canvas, CanvasMatrixIn(rt->gameObject(), known));
  if (box.size.x < 0.5f || box.size.y < 0.5f) return;
  if (image.picture) {
    if (image.preserveAspect && !image.picture->Empty()) {
      const float aspect = static_cast<float>(image.picture->width) / static_cast<float>(image.picture->height);
      // The limiting side is kept and the other cut down around the same centre: a square picture
      // in a 200 by 100 box is drawn 100 by 100.
      box.size = box.size.x / box.size.y > aspect ? glm::vec2(box.size.y * aspect, box.size.y)
                                                  : glm::vec2(box.size.x, box.size.x / aspect);
    }
    const std::string key = std::to_string(reinterpret_cast<uintptr_t>(image.picture.get()));
    renderer.DrawImage(key, *image.picture, box.Rect(), color);
    return;
  }
  if (image.sprite.empty()) {
    renderer.FillRect(box.Rect(), color);
    return;
  }
  // Slicing fills the whole box, so preserveAspect has no effect on this path.
  if (image.type == Image::Type::Sliced) {
    DrawSliced(renderer, image, box, canvas.ScaleFactor(), color);
    return;
  }
  if (image.preserveAspect) {
    const float aspect = renderer.Textures().SpriteAspect(image.sprite);
    box.size = box.size.x / box.size.y > aspect ? glm::vec2(box.size.y * aspect, box.size.y)
                                                : glm::vec2(box.size.x, box.size.x / aspect);
  }
  renderer.DrawSprite(image.sprite, box.Rect(), color, box.angle);
}

TextStyle StyleOf(const Text& text, const ScreenBox& box, float pixelsPerUnit) {
  TextStyle style;
  style.family = text.font;
  // 36 units at 1.5 pixels per unit give 54 pixels. The lower bound of 1 is also what
  // LargestFitting needs for its upper limit.
  style.pixelSize = std::clamp(text.fontSize * pixelsPerUnit, 1.0f, 512.0f);
  style.color = text.color;
  style.bold = text.bold;
  // Relies on TextAnchor listing its values row by row, three to a row: value 5 is column 2, row
  // 1, the right end of the middle row.
  const int column = static_cast<int>(text.alignment) % 3;
  style.align = column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right;
  // Zero means no wrapping, so a wrapping text in a very narrow box still gets a width of 1.
  style.wrapWidth = text.wrap ? std::max(1, static_cast<int>(box.size.x)) : 0;
  return style;
}

// Returns the point of the box the text is attached to, and in vAnchor which part of the text's
// height sits there. For a 200 by 100 box at (10, 20), alignment value 4 gives (110, 70) and
// Middle.
glm::vec2 TextOrigin(const Text& text, const ScreenBox& box, TextVerticalAnchor& vAnchor) {
  const glm::vec4 r = box.Rect();
  const int column = static_cast<int>(text.alignment) % 3;
  const int row = static_cast<int>(text.alignment) / 3;
  glm::vec2 p;
  p.x = column == 0 ? r.x : column == 1 ? r.x + r.z * 0.5f : r.x + r.z;
  p.y = row == 0 ? r.y : row == 1 ? r.y + r.w * 0.5f : r.y + r.w;
  vAnchor = row == 0 ? TextVerticalAnchor::Top : row == 1 ? TextVerticalAnchor::Middle : TextVerticalAnchor::Bottom;
  return p;
}

// Takes the length of the matrix's y axis, so turning a text does not change its size, and only
// vertical scale enlarges the font.
float PixelsPerUnit(const glm::mat4& m, const Canvas& canvas) {
  return canvas.ScaleFactor() * glm::length(glm::vec2(m[1][0], m[1][1]));
}

// The largest whole pixel size from 1 to most at which fits holds (fits is
// taken to hold for every size below one where it holds); 0 when none.
// guess, where the answer likely lies, saves measurements.
template <typename Fits>
float LargestFitting(float most, float guess, Fits&& fits) {
  float low = 0.0f, high = std::floor(most) + 1.0f;  // fits(low) holds (or low is 0), fits(high) does not
  // most must be at least 1, or the clamp's bounds would be reversed.
  guess = std::clamp(std::floor(guess), 1.0f, high - 1.0f);
  if (fits(guess)) {
    low = guess;
    // A good guess ends the search after two measurements: 37 fits and 38 does not.
    if (guess + 1.0f < high && !fits(guess + 1.0f)) return guess;
    low = guess + 1.0f < high ? guess + 1.0f : low;
  } else {
    high = guess;
  }
  // Halves the gap between a size that fits and one that does not, until they are neighbours.
  while (high - low > 1.0f) {
    const float mid = std::floor((low + high) * 0.5f);
    (fits(mid) ? low : high) = mid;
  }
  return low;
}

// The default value is stored too: it records that a text already fits, so that it is not measured
// again.
struct Fit {
  float pixelSize = 0.0f;  // 0: drawn as set
  bool wrapped = false;    // on lines of the room's width
};

// A text that fits its room on one line is drawn as set. A longer one is
// drawn on one line at the largest whole pixel size whose line fits the room.
// A wrapping label of several words whose line would shrink below three
// quarters of its size takes more lines instead, when that keeps it larger:
// the largest size whose lines fit the room and the rectangle's height with no
// word broken. Sizes are measured, not drawn, and each fit is remembered.
void FitText(const Text& text, const ScreenBox& box, float pixelsPerUnit, TextStyle& style) {
  const float margin = text.fitMargin * pixelsPerUnit;
  const float room = box.size.x - 2.0f * margin;
  // With no room left between the margins the text keeps its set size.
  if (room < 1.0f) return;
  // The height gives up only a quarter of the margin at top and bottom: a 400 by 100 box with a 20
  // pixel margin leaves 360 by 90.
  const float height = std::max(1.0f, box.size.y - 0.5f * margin);
  const bool mayWrap = text.wrap && text.text.find(' ') != std::string::npos;
  static std::unordered_map<std::string, Fit> known;
  // The key has to hold whatever can change the measured size. Colour and alignment are left out
  // because they do not affect the fit; a new style field that alters widths must be added.
  std::string key = text.text;
  for (const auto& part : {style.family, TextRasterizer::DefaultLanguage()}) key.append("\x1f").append(part);
  key += fmt::format("\x1f{}\x1f{}\x1f{:.3f}\x1f{:.3f}\x1f{:.3f}", style.bold ? 1 : 0, mayWrap ? 1 : 0, style.pixelSize,
                     room, height);
  auto apply = [&](const Fit& fit) {
    if (fit.pixelSize <= 0.0f) return;
    style.pixelSize = fit.pixelSize;
    if (fit.wrapped) style.wrapWidth = static_cast<int>(room);
  };
  if (auto it = known.find(key); it != known.end()) {
    apply(it->second);
    return;
  }
  // Bounds the memory by starting over. This must come before the reference below is taken, since
  // clearing would leave it dangling.
  if (known.size() >= 4096) known.clear();
  // Inserts a default entry at once, so the early return below leaves behind the answer that the
  // text is drawn as set.
  Fit& fit = known[std::move(key)];

  TextRasterizer& raster = TextRasterizer::Shared();
  const float nominal = style.pixelSize;
  TextStyle line = style;
  line.wrapWidth = 0;
  const float fullWidth = static_cast<float>(raster.Measure(text.text, line).width);
  if (fullWidth <= room) return;  // drawn as set
  auto lineFits = [&](float size) {
    line.pixelSize = size;
    return static_cast<float>(raster.Measure(text.text, line).width) <= room;
  };
  // Width grows roughly with size, which gives the guess: 50 pixels, a line of 480 and a room of
  // 360 suggest 37.5, so the search starts at 37. If no size fits, 1 is used.
  fit.pixelSize = std::max(1.0f, LargestFitting(nominal, nominal * room / fullWidth, lineFits));
  // In that example 37 is below 37.5, three quarters of 50, so wrapping is tried.
  if (mayWrap && fit.pixelSize < 0.75f * nominal) {
    TextStyle wrapped = style;
    wrapped.wrapWidth = static_cast<int>(room);
    auto linesFit = [&](float size) {
      wrapped.pixelSize = size;
      const TextRasterizer::Extent e = raster.Measure(text.text, wrapped);
      return !e.wordBroken && static_cast<float>(e.width) <= room && static_cast<float>(e.height) <= height;
    };
    const float size = linesFit(nominal) ? nominal : LargestFitting(nominal, nominal * 0.9f, linesFit);
    // One line wins a tie, and also stays when no wrapped size fits and the search returned 0.
    if (size > fit.pixelSize) fit = {size, true};
  }
  apply(fit);
}

// The style a text is drawn with in its box, fitted when it shrinks to fit.
TextStyle FittedStyle(const Text& text, const ScreenBox& box, float pixelsPerUnit) {
  TextStyle style = StyleOf(text, box, pixelsPerUnit);
  if (text.shrinkToFit && style.pixelSize >= 1.0f) FitText(text, box, pixelsPerUnit, style);
  return style;
}

void DrawText(Renderer& renderer, const Text& text, const Canvas& canvas, Color tint, CanvasMatrices& known) {
  const RectTransform* rt = text.rectTransform();
  if (!rt || text.text.empty()) return;
  const glm::mat4 m = CanvasMatrixIn(rt->gameObject(), known);
  const ScreenBox box = BoxOf(*rt, canvas, m);
  if (Multiply(text.color, tint).a <= 0.0f) return;
  TextStyle style = FittedStyle(text, box, PixelsPerUnit(m, canvas));
  // StyleOf fills in the untinted colour, so the tint is applied here, after the fit.
  style.color = Multiply(text.color, tint);
  if (style.pixelSize < 1.0f) return;
  TextVerticalAnchor vAnchor;
  const glm::vec2 origin = TextOrigin(text, box, vAnchor);
  renderer.DrawText(text.text, style, origin, vAnchor);
}

// Draws either a band over the selection or a blinking caret, placed by measuring the text in
// front of it.
void DrawCaret(Renderer& renderer, const InputField& field, const Canvas& canvas, CanvasMatrices& known) {
  const Text* text = field.textComponent;
  if (!text || !text->rectTransform() || !text->IsActiveAndEnabled()) return;
  // While the input method has uncommitted text, the caret is shown in place of the selection.
  const bool selection = field.hasSelection() && field.composition().empty();
  // Shown for 530 milliseconds, then hidden for as long: visible at 400, hidden at 600.
  if (!selection && (SDL_GetTicks() / 530) % 2 == 1) return;  // the caret blinks, a selection does not
  const RectTransform& rt = *text->rectTransform();
  const glm::mat4 m = CanvasMatrixIn(rt.gameObject(), known);
  const ScreenBox box = BoxOf(rt, canvas, m);
  const TextStyle style = StyleOf(*text, box, PixelsPerUnit(m, canvas));
  const std::string shown = text->text;
  auto widthUpTo = [&](int codePoints) {
    // Positions count code points while substr counts bytes; the conversion keeps a character of
    // several bytes from being cut in two.
    const std::string before = shown.substr(0, CodePointOffset(shown, codePoints));
    return before.empty() ? 0.0f : static_cast<float>(TextRasterizer::Shared().Render(before, style)->width);
  };
  const float all = shown.empty() ? 0.0f : static_cast<float>(TextRasterizer::Shared().Render(shown, style)->width);
  const glm::vec4 r = box.Rect();
  // The left end of the drawn line, from which the prefix widths are counted: text 80 wide,
  // centred in a box of 200, starts 60 in.
  float startX = r.x;
  if (style.align == TextAlign::Center) startX = r.x + (r.z - all) * 0.5f;
  if (style.align == TextAlign::Right) startX = r.x + r.z - all;
  // The band and caret are centred in the box whatever the text's vertical alignment, which suits
  // text set in the middle row.
  const float height = style.pixelSize * 1.2f;
  const float top = r.y + (r.w - height) * 0.5f;
  if (selection) {
    // A translucent band over the selected text.
    const float from = widthUpTo(field.selectionStart());
    const float to = widthUpTo(field.selectionEnd());
    renderer.FillRect({startX + from, top, to - from, height}, Color{0.26f, 0.52f, 0.96f, 0.35f});
    return;
  }
  // The caret stands behind the uncommitted text: caret position 3 with 2 composed code points
  // measures the first 5.
  const float prefix = widthUpTo(field.caretPosition() + CodePointCount(field.composition()));
  // The thickness grows with the font from a minimum of 2 pixels: 42 pixel text gets 3.
  renderer.FillRect({startX + prefix, top, std::max(2.0f, style.pixelSize / 14.0f), height}, text->color);
}

}  // namespace

void DrawCanvases(Engine& engine, Renderer& renderer) {
  // Set before the canvases are measured, so the pass uses the current output size.
  Canvas::SetScreenSize(renderer.OutputSize());
  // Gathered up front, so each graphic finds its tint by one lookup instead of a search through
  // the selectables.
  std::unordered_map<const Graphic*, Color> tints;
  for (const Selectable* s : Selectable::All()) {
    // The list of selectables is shared between engines, so those of other engines are passed
    // over.
    if (&s->gameObject().engine() != &engine) continue;
    if (const Graphic* g = s->TargetGraphic()) tints[g] = s->CurrentTint();
  }
  const EventSystem* events = EventSystem::Current();
  // Made afresh for each pass, so movement between frames is picked up.
  CanvasMatrices known;
  for (Canvas* canvas : Canvas::Sorted(engine)) {
    if (!canvas->IsActiveAndEnabled()) continue;
    ForEachInDrawOrder(canvas->gameObject(), [&](GameObject& object) {
      for (const auto& component : object.Components()) {
        auto* graphic = dynamic_cast<Graphic*>(component.get());
        if (!graphic || !graphic->IsActiveAndEnabled()) continue;
        auto tint = tints.find(graphic);
        // White leaves the colour of a graphic without a selectable as it is.
        const Color t = tint == tints.end() ? Color::White() : tint->second;
        if (auto* image = dynamic_cast<Image*>(graphic)) DrawImage(renderer, *image, *canvas, t, known);
        if (auto* text = dynamic_cast<Text*>(graphic)) DrawText(renderer, *text, *canvas, t, known);
      }
      // The caret is drawn at the field's own turn in the walk, after the components on that
      // object, and only if the field is both selected and focused.
      if (events && events->Selected() == &object) {
        if (auto* field = object.GetComponent<InputField>(); field && field->isFocused()) {
          DrawCaret(renderer, *field, *canvas, known);
        }
      }
    });
  }
}

// Gives the untinted style. Without a canvas there is no box to fit, so the font size is taken as
// pixels and shrinking is skipped.
TextStyle DrawnTextStyle(const Text& text) {
  const RectTransform* rt = text.rectTransform();
  const Canvas* canvas = rt ? rt->GetCanvas() : nullptr;
  if (!canvas) return StyleOf(text, ScreenBox{}, 1.0f);
  CanvasMatrices known;
  const glm::mat4 m = CanvasMatrixIn(rt->gameObject(), known);
  return FittedStyle(text, BoxOf(*rt, *canvas, m), PixelsPerUnit(m, *canvas));
}

// ---------------------------------------------------------------- UiSystem

UiSystem::UiSystem(Engine& engine, Renderer* renderer, Window* window)
    : engine_(engine), renderer_(renderer), window_(window), events_(engine) {
  // The callbacks registered from here on capture this object, so it must stay at its address
  // until the destructor has removed them.
  engine_.AddSystem(*this);
  // Without a renderer nothing is drawn, but input is still handled.
  if (renderer_) {
    Canvas::SetScreenSize(renderer_->OutputSize());
    overlay_ = renderer_->AddOverlay([this](Renderer& r) { DrawCanvases(engine_, r); }, 100);
  }
  listeners_.push_back(Input::AddPointerListener([this](const PointerEvent& e) {
    const bool mouse = e.pointerId < 0;
    // Moves pass whatever the button field says, so hovering keeps working.
    if (mouse && e.button != 1 && e.phase != PointerPhase::Move) return;  // the left button only
    const int id = mouse ? EventSystem::kMousePointer : FingerSlot(e.pointerId);
    switch (e.phase) {
      case PointerPhase::Down: events_.PointerDown(id, e.position); break;
      case PointerPhase::Move: events_.PointerMove(id, e.position); break;
      case PointerPhase::Up:
        events_.PointerUp(id, e.position);
        // Forgotten only after the release was delivered under the same slot; the next touch with
        // this finger id gets a new one.
        if (!mouse) fingers_.erase(e.pointerId);
        break;
    }
  }));
  listeners_.push_back(Input::AddTextListener([this](const TextEvent& e) {
    // Text still being composed replaces the composition and is kept apart from committed text.
    if (e.editing) {
      events_.TextEditing(e.text);
    } else {
      events_.TextInput(e.text);
    }
  }));
  listeners_.push_back(Input::AddKeyListener([this](Key key, bool down) {
    if (!down || !navigationEnabled) return;
    // Arrows and Enter count only while something is selected; Tab, Escape and the editing keys
    // are passed on regardless.
    const bool focused = events_.Selected() != nullptr;
    switch (key) {
      case Key::Tab:
        events_.Navigate(Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift) ? NavKey::Previous : NavKey::Next);
        break;
      case Key::Up: if (focused) events_.Navigate(NavKey::Up); break;
      case Key::Down: if (focused) events_.Navigate(NavKey::Down); break;
      case Key::Left: if (focused) events_.Navigate(NavKey::Left); break;
      case Key::Right: if (focused) events_.Navigate(NavKey::Right); break;
      case Key::Enter: if (focused) events_.Navigate(NavKey::Submit); break;
      case Key::Escape: events_.Navigate(NavKey::Cancel); break;
      case Key::Backspace: events_.Navigate(NavKey::Backspace); break;
      case Key::Delete: events_.Navigate(NavKey::Delete); break;
      case Key::Home: events_.Navigate(NavKey::Home); break;
      case Key::End: events_.Navigate(NavKey::End); break;
      default: break;
    }
  }));
  // The hooks are static and serve every input field, not just those of this engine.
  InputField::SetTextInputHooks({[this](glm::vec4 rect) {
                                   Input::SetTextInputActive(true);
                                   // The text input flag is set even without SDL video; only the
                                   // rectangle is skipped.
                                   if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
                                   // The input method's window goes next to the field (screen points).
                                   const glm::vec2 scale = window_ ? window_->PixelScale() : glm::vec2(1.0f);
                                   // The field's rectangle is in pixels, so it is divided by the
                                   // pixel scale: at a scale of 2, pixel 400 is point 200.
                                   SDL_Rect r{static_cast<int>(rect.x / scale.x), static_cast<int>(rect.y / scale.y),
                                              static_cast<int>(rect.z / scale.x), static_cast<int>(rect.w / scale.y)};
                                   SDL_SetTextInputRect(&r);
                                 },
                                 [] { Input::SetTextInputActive(false); }});
}

// Undoes the constructor's registrations in reverse order.
UiSystem::~UiSystem() {
  InputField::SetTextInputHooks({});
  for (int id : listeners_) Input::RemoveListener(id);
  if (renderer_ && overlay_) renderer_->RemoveOverlay(overlay_);
  engine_.RemoveSystem(*this);
}

// Maps a 64-bit finger id to a small int for the event system. A finger keeps its slot from its
// first event until its release, and the numbers wrap at 1000000, so slots are told apart only
// among fingers down at about the same time.
int UiSystem::FingerSlot(int64_t finger) {
  auto it = fingers_.find(finger);
  if (it != fingers_.end()) return it->second;
  const int slot = nextFinger_++ % 1000000;
  fingers_[finger] = slot;
  return slot;
}

// Set here as well as when drawing, so canvas sizes read before the next draw follow a resized
// window.
void UiSystem::OnInput() {
  if (renderer_) Canvas::SetScreenSize(renderer_->OutputSize());
}

}  // namespace orb::ui
