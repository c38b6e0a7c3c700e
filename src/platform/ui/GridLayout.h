#pragma once
// Lays its active children out in a grid, row by row from the top left,
// centred in its own rectangle (the shop's pages show only their own items).
//
// The children are placed when the grid wakes and again whenever what it
// lays out changes: which children are active, their order, the columns,
// the cell or the spacing. A settled grid writes nothing, so its children's
// transforms stay unchanged from frame to frame.
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Object.h"

namespace orb::ui {

class RectTransform;

class GridLayout : public Component {
 public:
  int columns = 4;
  glm::vec2 cell{300.0f};
  glm::vec2 spacing{30.0f};

  void Awake() override { Arrange(); }
  void LateUpdate() override;
  // Places every active child now.
  void Arrange();

 private:
  void Shown(std::vector<RectTransform*>& out) const;
  // What the last arrangement laid out.
  std::vector<RectTransform*> arranged_;
  int arrangedColumns_ = 0;
  glm::vec2 arrangedCell_{0.0f}, arrangedSpacing_{0.0f};
  std::vector<RectTransform*> scratch_;
};

}  // namespace orb::ui
