/*
 * Works out where anchored rectangles lie and maps points between their own, canvas and screen
 * coordinates. The transform's local position and the anchored offset describe the same place; a
 * sync reconciles them, using the last position it wrote to notice writes made by others. Sizes
 * and matrices are not cached but computed by walking up the parents to the canvas. That walk
 * syncs the rectangles it passes, so even a const query can move transforms.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/ui/Canvas.h"

namespace orb::ui {
namespace {

Canvas* CanvasOf(const GameObject* object) {
  for (const GameObject* o = object; o; o = o->Parent()) {
    if (Canvas* c = o->GetComponent<Canvas>()) return c;
  }
  return nullptr;
}

}  // namespace

// The canvas is asked first, so a RectTransform on the canvas object has no say in its size. An
// object with neither passes on the size of its nearest ancestor that has one, and without any the
// size is zero.
glm::vec2 RectSizeOf(const GameObject& object) {
  if (const Canvas* canvas = object.GetComponent<Canvas>()) return canvas->Size();
  if (const RectTransform* rt = object.GetComponent<RectTransform>()) return rt->Size();
  if (object.Parent()) return RectSizeOf(*object.Parent());
  return glm::vec2(0.0f);
}

glm::vec2 PivotOf(const GameObject& object) {
  if (const RectTransform* rt = object.GetComponent<RectTransform>()) return rt->pivot;
  return glm::vec2(0.5f);
}

glm::mat4 CanvasMatrixOf(const GameObject& object) {
  if (const Canvas* canvas = object.GetComponent<Canvas>()) {
    // The canvas covers the window; its own transform is ignored.
    const glm::vec2 origin = canvas->Size() * PivotOf(object);
    // Canvas points start at the lower-left corner, local ones at the pivot: on a 1920 by 1080
    // canvas with a centred pivot, local (0, 0) becomes (960, 540).
    return glm::translate(glm::mat4(1.0f), glm::vec3(origin, 0.0f));
  }
  // Must come before LocalMatrix is read, or the matrix would still hold the place from before an
  // anchor or parent size change.
  if (const RectTransform* rt = object.GetComponent<RectTransform>()) rt->Sync();
  const glm::mat4 local = object.transform.LocalMatrix();
  if (!object.Parent()) return local;
  return CanvasMatrixOf(*object.Parent()) * local;
}

// ---------------------------------------------------------------- RectTransform

glm::vec2 RectTransform::ParentSize() const {
  const GameObject& self = gameObject();
  if (self.GetComponent<Canvas>()) return glm::vec2(0.0f);
  return self.Parent() ? RectSizeOf(*self.Parent()) : glm::vec2(0.0f);
}

glm::vec2 RectTransform::Size() const {
  if (const Canvas* canvas = gameObject().GetComponent<Canvas>()) return canvas->Size();
  return ParentSize() * (anchorMax - anchorMin) + sizeDelta;
}

// Measured from the parent's pivot, as local positions are. For a 400 by 200 parent with a centred
// pivot, parentMin is (-200, -100), so both anchors at (0, 1) give (-200, 100).
glm::vec2 RectTransform::AnchorPoint() const {
  const GameObject& self = gameObject();
  const glm::vec2 parentSize = ParentSize();
  const glm::vec2 parentPivot = self.Parent() ? PivotOf(*self.Parent()) : glm::vec2(0.5f);
  const glm::vec2 parentMin = -parentPivot * parentSize;
  return parentMin + parentSize * (anchorMin + (anchorMax - anchorMin) * pivot);
}

// Const because queries call it; the state it changes is mutable or belongs to the transform. The
// canvas object is left alone, since its size and place come from the canvas.
void RectTransform::Sync() const {
  if (gameObject().GetComponent<Canvas>()) return;
  Transform& transform = gameObject().transform;
  const glm::vec3& local = transform.localPosition();
  const glm::vec2 current(local.x, local.y);
  const glm::vec2 anchor = AnchorPoint();
  if (!synced_) {
    // A position given before the first layout (through the transform) counts
    // unless the anchored position was set explicitly.
    if (!anchoredSet_ && current != glm::vec2(0.0f)) anchored_ = current - anchor;
    synced_ = true;
  } else if (current != lastLocal_) {
    // With the anchor point at 100 and an offset of 20 the last position is 120. If other code
    // writes 150, the offset becomes 50; if instead the anchor point moves to 200, the offset
    // stays 20 and the object goes to 220.
    anchored_ = current - anchor;
  }
  const glm::vec2 placed = anchor + anchored_;
  transform.SetLocalPosition(glm::vec3(placed, local.z));
  // Must equal exactly what was written to the transform, or the next sync would take its own
  // write for someone else's.
  lastLocal_ = placed;
}

glm::vec2 RectTransform::anchoredPosition() const {
  Sync();
  return anchored_;
}

void RectTransform::SetAnchoredPosition(glm::vec2 position) {
  if (synced_) Sync();  // keep a pending local-position write from overriding this one
  anchored_ = position;
  anchoredSet_ = true;
  if (synced_) {
    const glm::vec2 placed = AnchorPoint() + anchored_;
    Transform& transform = gameObject().transform;
    transform.SetLocalPosition(glm::vec3(placed, transform.localPosition().z));
    lastLocal_ = placed;
  } else {
    // The flag set above makes this first sync keep the given offset and ignore a position already
    // in the transform.
    Sync();
  }
}

void RectTransform::SetAnchor(glm::vec2 anchor) {
  // The first sync turns a pending local position into an offset under the old anchors; the second
  // applies that offset to the new ones. Without the first, the pending write would be measured
  // from the wrong anchor point.
  Sync();
  anchorMin = anchorMax = anchor;
  Sync();
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  Sync();
  anchorMin = glm::vec2(0.0f);
  anchorMax = glm::vec2(1.0f);
  // For left 10, right 30 and a centred pivot the width is the parent's minus 40 and the offset is
  // 5 - 15 = -10. In a 400 wide parent that spans -190 to 170.
  sizeDelta = glm::vec2(-(left + right), -(bottom + top));
  // The pivot sits between the insets.
  SetAnchoredPosition(glm::vec2(left * (1.0f - pivot.x) - right * pivot.x, bottom * (1.0f - pivot.y) - top * pivot.y));
}

Rect RectTransform::LocalRect() const {
  const glm::vec2 size = Size();
  return {-pivot * size, (glm::vec2(1.0f) - pivot) * size};
}

glm::mat4 RectTransform::CanvasMatrix() const { return CanvasMatrixOf(gameObject()); }

glm::vec2 RectTransform::LocalToCanvas(glm::vec2 p) const {
  const glm::vec4 v = CanvasMatrix() * glm::vec4(p, 0.0f, 1.0f);
  return {v.x, v.y};
}

glm::vec2 RectTransform::CanvasToLocal(glm::vec2 p) const {
  const glm::vec4 v = glm::inverse(CanvasMatrix()) * glm::vec4(p, 0.0f, 1.0f);
  return {v.x, v.y};
}

Rect RectTransform::CanvasRect() const {
  const glm::mat4 m = CanvasMatrix();
  const Rect local = LocalRect();
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  // Under rotation any corner can be the outermost one, so all four are mapped, not just min and
  // max.
  for (glm::vec2 corner : {local.min, local.max, glm::vec2(local.min.x, local.max.y), glm::vec2(local.max.x, local.min.y)}) {
    const glm::vec4 v = m * glm::vec4(corner, 0.0f, 1.0f);
    lo = glm::min(lo, glm::vec2(v));
    hi = glm::max(hi, glm::vec2(v));
  }
  return {lo, hi};
}

Canvas* RectTransform::GetCanvas() const { return CanvasOf(&gameObject()); }

glm::vec2 RectTransform::ScreenToCanvas(glm::vec2 screen) const {
  const Canvas* canvas = GetCanvas();
  return canvas ? canvas->ScreenToCanvas(screen) : screen;
}

glm::vec2 RectTransform::CanvasToScreen(glm::vec2 p) const {
  const Canvas* canvas = GetCanvas();
  return canvas ? canvas->CanvasToScreen(p) : p;
}

glm::vec2 RectTransform::ScreenPosition() const { return CanvasToScreen(LocalToCanvas(glm::vec2(0.0f))); }

glm::vec2 RectTransform::ScreenCenter() const { return CanvasToScreen(LocalToCanvas(LocalRect().center())); }

// Goes through the transform rather than the offset: the target is mapped into the parent's
// coordinates, written as the local position, and the last sync derives the offset from it.
void RectTransform::SetScreenPosition(glm::vec2 screen) {
  const GameObject* parent = gameObject().Parent();
  const glm::vec2 target = ScreenToCanvas(screen);
  glm::vec2 inParent = target;
  if (parent) {
    const glm::vec4 v = glm::inverse(CanvasMatrixOf(*parent)) * glm::vec4(target, 0.0f, 1.0f);
    inParent = glm::vec2(v);
  }
  // Marks the rectangle as synced before the write. Otherwise a first position of exactly (0, 0)
  // would look like no position at all and be replaced by the anchored one.
  Sync();
  Transform& transform = gameObject().transform;
  transform.SetLocalPosition(glm::vec3(inParent, transform.localPosition().z));
  Sync();
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screenPoint, glm::vec2& localPoint) {
  const Canvas* canvas = rect.GetCanvas();
  if (!canvas) return false;
  const glm::mat4 m = rect.CanvasMatrix();
  // A zero scale on either axis makes this determinant zero and the matrix impossible to invert.
  // The caller's localPoint is left unchanged on this path.
  if (std::abs(glm::determinant(glm::mat2(m))) < 1e-12f) return false;
  localPoint = rect.CanvasToLocal(canvas->ScreenToCanvas(screenPoint));
  return std::isfinite(localPoint.x) && std::isfinite(localPoint.y);
}

}  // namespace orb::ui
