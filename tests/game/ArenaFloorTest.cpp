// The arena's drawn edge: a frame one thickness wide round the walls whose
// pieces tile it exactly (no strip past its side, none over another) and
// whose pictures face the arena; the floor's tiles fill the play area and
// stop at the walls.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/SpriteRenderer.h"
#include "scenes/ArenaTemplates.h"

namespace orb::test {
namespace {

struct Box {
  glm::vec2 lo, hi;
  float Area() const { return std::max(0.0f, hi.x - lo.x) * std::max(0.0f, hi.y - lo.y); }
};

Box Overlap(const Box& a, const Box& b) { return {glm::max(a.lo, b.lo), glm::min(a.hi, b.hi)}; }

struct Piece {
  std::string name;
  Box box;
  float angle;
};

glm::vec2 Turn(glm::vec2 v, float degrees) {
  const float r = glm::radians(degrees);
  return {v.x * std::cos(r) - v.y * std::sin(r), v.x * std::sin(r) + v.y * std::cos(r)};
}

std::vector<Piece> EdgePieces(const GameObject& floor) {
  std::vector<Piece> out;
  for (const GameObject* child : floor.Children()) {
    if (child->name != "Border" && child->name != "BorderCorner") continue;
    const auto* r = child->GetComponent<SpriteRenderer>();
    const float angle = child->transform.LocalAngle();
    // Quarter turns only: the drawn size swaps axes at 90 and 270 degrees.
    const glm::vec2 half = 0.5f * glm::abs(Turn(r->size, angle));
    const glm::vec2 c(child->transform.localPosition());
    out.push_back({child->name, {c - half, c + half}, angle});
  }
  return out;
}

struct Arena {
  const char* name;
  glm::vec2 lo, hi;
  float thick;
};

void PrintTo(const Arena& a, std::ostream* os) { *os << a.name; }

class ArenaFloor : public ::testing::TestWithParam<Arena> {};

TEST_P(ArenaFloor, EdgePiecesTileTheFrameExactlyAndFaceTheArena) {
  const Arena a = GetParam();
  Engine engine;
  SceneArt art;
  art.floorTile = "arena/background";
  art.border = "arena/border";
  art.borderCorner = "arena/border_corner";
  art.floorTileSize = 25.0f;
  art.borderThickness = a.thick;
  const GameObject& floor = BuildArenaFloor(engine, a.lo, a.hi, art);
  const std::vector<Piece> pieces = EdgePieces(floor);
  ASSERT_FALSE(pieces.empty());

  const Box outer{a.lo - a.thick, a.hi + a.thick};
  const Box inner{a.lo, a.hi};
  const float eps = 1e-3f;
  const glm::vec2 centre = 0.5f * (a.lo + a.hi);
  float area = 0.0f;
  int corners = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    SCOPED_TRACE(p.name + " at " + std::to_string(p.box.lo.x) + "," + std::to_string(p.box.lo.y));
    EXPECT_GE(p.box.lo.x, outer.lo.x - eps);
    EXPECT_GE(p.box.lo.y, outer.lo.y - eps);
    EXPECT_LE(p.box.hi.x, outer.hi.x + eps);
    EXPECT_LE(p.box.hi.y, outer.hi.y + eps);
    EXPECT_LT(Overlap(p.box, inner).Area(), eps) << "covers the play area";
    for (size_t j = i + 1; j < pieces.size(); ++j) {
      EXPECT_LT(Overlap(p.box, pieces[j].box).Area(), eps) << "crosses " << pieces[j].name;
    }
    area += p.box.Area();
    const glm::vec2 mid = 0.5f * (p.box.lo + p.box.hi);
    if (p.name == "BorderCorner") {
      ++corners;
      EXPECT_NEAR(p.box.hi.x - p.box.lo.x, a.thick, eps);
      EXPECT_NEAR(p.box.hi.y - p.box.lo.y, a.thick, eps);
      // The picture's bottom-right is the arena's corner.
      const glm::vec2 inward = Turn({1.0f, -1.0f}, p.angle);
      EXPECT_GT(inward.x * (centre.x - mid.x), 0.0f);
      EXPECT_GT(inward.y * (centre.y - mid.y), 0.0f);
    } else {
      // The strip's bottom faces the arena across the wall it follows.
      const glm::vec2 inward = Turn({0.0f, -1.0f}, p.angle);
      const bool horizontal = std::abs(inward.y) > 0.5f;
      EXPECT_GT(horizontal ? inward.y * (centre.y - mid.y) : inward.x * (centre.x - mid.x), 0.0f);
      const float length = horizontal ? p.box.hi.x - p.box.lo.x : p.box.hi.y - p.box.lo.y;
      EXPECT_LE(length, 6.0f * a.thick) << "a strip stretched far past the picture's shape";
    }
  }
  EXPECT_EQ(corners, 4);
  // Inside the frame and overlapping nothing: the same area means every bit is covered.
  EXPECT_NEAR(area, outer.Area() - inner.Area(), 1e-4f * outer.Area());

  // The floor's tiles fill the play area and stop at the walls.
  float floorArea = 0.0f;
  for (const GameObject* child : floor.Children()) {
    if (child->name != "Tile") continue;
    const glm::vec2 half = 0.5f * child->GetComponent<SpriteRenderer>()->size;
    const glm::vec2 c(child->transform.localPosition());
    const Box box{c - half, c + half};
    EXPECT_NEAR(Overlap(box, inner).Area(), box.Area(), eps) << "a tile pokes out at " << c.x << "," << c.y;
    EXPECT_LE(std::max(half.x, half.y), art.floorTileSize) << "a tile stretched far past its size";
    floorArea += box.Area();
  }
  EXPECT_NEAR(floorArea, inner.Area(), 1e-4f * inner.Area());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ArenaFloor,
                         ::testing::Values(Arena{"Shipped", {-220.0f, -220.0f}, {220.0f, 220.0f}, 4.0f},
                                           Arena{"UnevenSides", {-50.0f, -13.0f}, {37.0f, 61.0f}, 4.0f},
                                           Arena{"SideUnderOneStrip", {0.0f, 0.0f}, {6.0f, 30.0f}, 4.0f},
                                           Arena{"ThickEdge", {-100.0f, -60.0f}, {100.0f, 60.0f}, 7.5f}),
                         [](const ::testing::TestParamInfo<Arena>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orb::test
