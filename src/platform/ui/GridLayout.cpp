/*
 * Places the active children that have a RectTransform in centred rows, top row first. Each late
 * update gathers the current children and compares them and the settings with what the last
 * arrangement recorded, and only a difference leads to new writes.
 */
#include "platform/ui/GridLayout.h"

#include <algorithm>

#include "platform/ui/RectTransform.h"

namespace orb::ui {

void GridLayout::Shown(std::vector<RectTransform*>& out) const {
  out.clear();
  for (GameObject* child : gameObject().Children()) {
    if (!child->activeSelf()) continue;
    if (auto* rt = child->GetComponent<RectTransform>()) out.push_back(rt);
  }
}

void GridLayout::LateUpdate() {
  Shown(scratch_);
  if (scratch_ == arranged_ && columns == arrangedColumns_ && cell == arrangedCell_ && spacing == arrangedSpacing_) return;
  Arrange();
}

void GridLayout::Arrange() {
  Shown(arranged_);
  arrangedColumns_ = columns;
  arrangedCell_ = cell;
  arrangedSpacing_ = spacing;
  const std::vector<RectTransform*>& shown = arranged_;
  const int count = static_cast<int>(shown.size());
  const int perRow = std::max(1, columns);
  // A grid with fewer children than columns is centred on the columns in use: 2 children at 4
  // columns give cols 2, while 6 children give cols 4 and rows (6 + 3) / 4 = 2.
  const int cols = std::max(1, std::min(perRow, count));
  const int rows = (count + perRow - 1) / perRow;
  const glm::vec2 total(static_cast<float>(cols) * cell.x + static_cast<float>(cols - 1) * spacing.x,
                        static_cast<float>(rows) * cell.y + static_cast<float>(std::max(rows - 1, 0)) * spacing.y);
  for (int i = 0; i < count; ++i) {
    const int c = i % perRow, r = i / perRow;
    // With 2 columns, cell 300 and spacing 30 the total is 630, so the centres fall at -315 + 150
    // = -165 and -315 + 450 + 30 = 165.
    const glm::vec2 at(-0.5f * total.x + (static_cast<float>(c) + 0.5f) * cell.x + static_cast<float>(c) * spacing.x,
                       0.5f * total.y - (static_cast<float>(r) + 0.5f) * cell.y - static_cast<float>(r) * spacing.y);
    shown[static_cast<size_t>(i)]->SetAnchor({0.5f, 0.5f});
    shown[static_cast<size_t>(i)]->sizeDelta = cell;
    shown[static_cast<size_t>(i)]->SetAnchoredPosition(at);
  }
}

}  // namespace orb::ui
