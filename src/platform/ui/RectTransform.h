#pragma once
// Anchored rectangles of the UI.
//
// Units are canvas units (1080 units tall on 16:9 and wider, see Canvas.h), y up.
// A RectTransform places its object inside the parent's rectangle:
//   size            = parent size * (anchorMax - anchorMin) + sizeDelta
//   anchor point    = parent's lower-left + parent size * lerp(anchorMin, anchorMax, pivot)
//   pivot position  = anchor point + anchoredPosition
// The object's transform.localPosition() is the pivot's position in the
// parent's local coordinates (origin at the parent's pivot), so moving
// transform.localPosition() moves the rectangle too: a menu panel slides by
// writing its local position between (0, 0) and (0, -1080). Changing the
// anchors or the parent's size keeps anchoredPosition. Rotation and scale of
// the transform apply about the pivot.
#include <glm/glm.hpp>

#include "platform/core/Object.h"

namespace orb::ui {

class Canvas;

struct Rect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};

  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 sizeDelta{100.0f};

  // The pivot's offset from the anchor point.
  glm::vec2 anchoredPosition() const;
  void SetAnchoredPosition(glm::vec2 position);

  // Presets: both anchors at one point of the parent (0..1 per axis), or
  // stretched over the parent with these insets (left, bottom, right, top).
  void SetAnchor(glm::vec2 anchor);
  void Stretch(float left = 0.0f, float bottom = 0.0f, float right = 0.0f, float top = 0.0f);

  // Size of the rectangle in its own units.
  glm::vec2 Size() const;
  // The rectangle in its own coordinates (origin at the pivot).
  Rect LocalRect() const;
  // The rectangle in the canvas's coordinates (exact when no rotation).
  Rect CanvasRect() const;
  // Own coordinates to canvas coordinates, and back.
  glm::mat4 CanvasMatrix() const;
  glm::vec2 LocalToCanvas(glm::vec2 local) const;
  glm::vec2 CanvasToLocal(glm::vec2 canvasPoint) const;

  // The canvas this rectangle lies in (nearest ancestor with one), or null.
  Canvas* GetCanvas() const;
  // Screen pixel (origin top-left, y down) to canvas point and back.
  glm::vec2 ScreenToCanvas(glm::vec2 screen) const;
  glm::vec2 CanvasToScreen(glm::vec2 canvasPoint) const;
  // Where the pivot sits on the screen; setting it moves the rectangle so its
  // pivot lies under that screen pixel (a joystick put under the finger).
  glm::vec2 ScreenPosition() const;
  void SetScreenPosition(glm::vec2 screen);
  // The rectangle's centre on the screen.
  glm::vec2 ScreenCenter() const;

  // Brings transform.localPosition() and anchoredPosition into agreement:
  // a local position written since the last sync wins; otherwise the anchored
  // position is re-applied (the parent may have changed size).
  void Sync() const;

 private:
  glm::vec2 AnchorPoint() const;
  glm::vec2 ParentSize() const;
  mutable glm::vec2 anchored_{0.0f};
  mutable glm::vec2 lastLocal_{0.0f};
  mutable bool synced_ = false;
  mutable bool anchoredSet_ = false;
};

// The size of an object's rectangle: its RectTransform's, the canvas's for the
// canvas object, the parent's for an object without a RectTransform.
glm::vec2 RectSizeOf(const GameObject& object);
// The pivot of an object's rectangle ((0.5, 0.5) without a RectTransform).
glm::vec2 PivotOf(const GameObject& object);
// Own coordinates of an object to canvas coordinates.
glm::mat4 CanvasMatrixOf(const GameObject& object);

// A screen point (pixels, origin top-left) to the rectangle's own coordinates
// (origin at its pivot). False when the rectangle is in no canvas or the
// point cannot be mapped (a rectangle scaled to nothing).
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screenPoint, glm::vec2& localPoint);

}  // namespace orb::ui
