#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace orb::ui {
namespace {

glm::ivec2 gScreen{1920, 1080};
uint64_t gNextCanvas = 0;

std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> all;
  return all;
}

}  // namespace

Canvas::Canvas() : creation_(gNextCanvas++) { Registry().push_back(this); }

Canvas::~Canvas() {
  auto& all = Registry();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

float Canvas::ScaleFactor() const {
  // Matches the height, unless the screen is narrower than the reference
  // shape (4:3 tablets, a narrowed window): then the width, so a layout made
  // for the reference always fits and the extra room goes above and below.
  const float h = referenceResolution.y > 0.0f ? referenceResolution.y : 1080.0f;
  const float w = referenceResolution.x > 0.0f ? referenceResolution.x : 1920.0f;
  return std::min(static_cast<float>(std::max(1, gScreen.y)) / h, static_cast<float>(std::max(1, gScreen.x)) / w);
}

glm::vec2 Canvas::Size() const {
  const float scale = ScaleFactor();
  return {static_cast<float>(std::max(1, gScreen.x)) / scale, static_cast<float>(std::max(1, gScreen.y)) / scale};
}

glm::vec2 Canvas::ScreenToCanvas(glm::vec2 screen) const {
  const float scale = ScaleFactor();
  return {screen.x / scale, (static_cast<float>(gScreen.y) - screen.y) / scale};
}

glm::vec2 Canvas::CanvasToScreen(glm::vec2 p) const {
  const float scale = ScaleFactor();
  return {p.x * scale, static_cast<float>(gScreen.y) - p.y * scale};
}

void Canvas::SetScreenSize(glm::ivec2 pixels) { gScreen = glm::max(pixels, glm::ivec2(1)); }
glm::ivec2 Canvas::ScreenSize() { return gScreen; }

std::vector<Canvas*> Canvas::Sorted(const Engine& engine) {
  std::vector<Canvas*> out;
  for (Canvas* c : Registry()) {
    if (&c->gameObject().engine() == &engine && !c->gameObject().IsDestroyed()) out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->creationIndex() < b->creationIndex();
  });
  return out;
}

}  // namespace orb::ui
