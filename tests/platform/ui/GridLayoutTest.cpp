// The grid lays its active children out row by row, centred, and does so
// again only when what it lays out changes: a settled grid leaves its
// children's transforms alone frame after frame.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/UiBuilder.h"

namespace orb {
namespace {

class Grid : public ::testing::Test {
 protected:
  Grid() {
    GameObject& canvas = ui::CreateCanvas(engine, "Canvas");
    GameObject& content = ui::CreateRect(canvas, "Content", ui::RectDef::At({0.5f, 0.5f}, {0, 0}, {600, 400})).gameObject();
    grid = &content.AddComponent<ui::GridLayout>();
    grid->columns = 3;
    grid->cell = {100.0f, 100.0f};
    grid->spacing = {10.0f, 10.0f};
    for (int i = 0; i < 5; ++i) items.push_back(&ui::CreateRect(content, "Item" + std::to_string(i)));
    engine.RunFrame(1.0f / 60.0f);
  }
  // Runs a frame with every item's change flags cleared first; which moved.
  std::vector<bool> FrameMoves() {
    for (ui::RectTransform* item : items) item->transform().ClearChanges();
    engine.RunFrame(1.0f / 60.0f);
    std::vector<bool> moved;
    for (ui::RectTransform* item : items) moved.push_back(item->transform().changes() != 0);
    return moved;
  }
  Engine engine;
  ui::GridLayout* grid = nullptr;
  std::vector<ui::RectTransform*> items;
};

TEST_F(Grid, PlacesItemsRowByRowAndRewritesNothingOnceSettled) {
  // Three columns of 100 with 10 between: a 320 x 210 block centred on the content.
  const std::vector<glm::vec2> at = {{-110, 55}, {0, 55}, {110, 55}, {-110, -55}, {0, -55}};
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i]->anchoredPosition(), at[i]) << i;
    EXPECT_EQ(items[i]->sizeDelta, glm::vec2(100.0f)) << i;
  }
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(FrameMoves(), std::vector<bool>(5, false)) << frame;
}

TEST_F(Grid, ArrangesAgainWhenAnItemIsHiddenOrShownOrTheColumnsChange) {
  items[1]->gameObject().SetActive(false);
  FrameMoves();
  EXPECT_EQ(items[2]->anchoredPosition(), glm::vec2(0, 55));
  EXPECT_EQ(items[3]->anchoredPosition(), glm::vec2(110, 55));
  EXPECT_EQ(items[4]->anchoredPosition(), glm::vec2(-110, -55));  // the next row, from the left
  EXPECT_EQ(FrameMoves(), std::vector<bool>(5, false));

  items[1]->gameObject().SetActive(true);
  FrameMoves();
  EXPECT_EQ(items[1]->anchoredPosition(), glm::vec2(0, 55));
  EXPECT_EQ(items[4]->anchoredPosition(), glm::vec2(0, -55));

  grid->columns = 5;
  FrameMoves();
  EXPECT_EQ(items[0]->anchoredPosition(), glm::vec2(-220, 0));
  EXPECT_EQ(items[4]->anchoredPosition(), glm::vec2(220, 0));
  EXPECT_EQ(FrameMoves(), std::vector<bool>(5, false));
}

}  // namespace
}  // namespace orb
