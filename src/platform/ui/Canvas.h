#pragma once
// The canvas: the root of a UI tree, drawn over the world.
//
// The reference resolution is 1920 x 1080 and the canvas matches the window's
// height: one canvas unit is windowHeight / 1080 pixels, the canvas is 1080
// units tall and (windowWidth / scale) units wide. A window narrower than
// 16:9 matches its width instead: the canvas is 1920 units wide and taller
// than 1080, so a layout made for the reference shape still fits. Canvas coordinates
// have their origin at the lower-left corner of the window, y up; screen
// coordinates are window pixels with the origin at the top-left, y down.
// Canvases draw by sortingOrder (higher on top), then creation order; inside
// a canvas the hierarchy order is the draw order (later siblings on top).
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Object.h"

namespace orb::ui {

class Canvas : public Component {
 public:
  glm::vec2 referenceResolution{1920.0f, 1080.0f};
  int sortingOrder = 0;

  Canvas();
  ~Canvas() override;

  // Window pixels per canvas unit.
  float ScaleFactor() const;
  // Canvas size in canvas units.
  glm::vec2 Size() const;
  glm::vec2 ScreenToCanvas(glm::vec2 screen) const;
  glm::vec2 CanvasToScreen(glm::vec2 canvasPoint) const;

  // The window's size in pixels, for every canvas (set by the window each
  // frame; 1920 x 1080 without a window).
  static void SetScreenSize(glm::ivec2 pixels);
  static glm::ivec2 ScreenSize();

  // Live canvases of an engine, bottom first (sortingOrder, then creation).
  static std::vector<Canvas*> Sorted(const Engine& engine);

  uint64_t creationIndex() const { return creation_; }

 private:
  uint64_t creation_;
};

// Calls fn for obj and every active descendant, parents before children,
// siblings in order: the draw order.
template <typename Fn>
void ForEachInDrawOrder(GameObject& object, Fn&& fn) {
  if (!object.activeInHierarchy()) return;
  fn(object);
  for (GameObject* child : object.Children()) ForEachInDrawOrder(*child, fn);
}

}  // namespace orb::ui
