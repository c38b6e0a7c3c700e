#pragma once
// Small pieces the scene's templates share: child nodes, sprites and the
// sorting orders of what the arena draws.
#include <glm/glm.hpp>
#include <string>

#include "platform/core/Object.h"

namespace orb {

class SpriteRenderer;

namespace draw_order {
inline constexpr int kFloor = -100;  // the floor grid under everything
inline constexpr int kBorder = -90;  // the arena's drawn edge
inline constexpr int kItem = -1;     // arena items, bombs' blasts: under the blobs
inline constexpr int kBehindBody = 0;  // thorn, teeth, trail
inline constexpr int kBody = 1;
inline constexpr int kFace = 2;
inline constexpr int kCrown = 3;
inline constexpr int kLabel = 10;  // nicknames over every blob
}  // namespace draw_order

// A child node of parent at a local position.
GameObject& Node(GameObject& parent, const char* name, glm::vec3 position = glm::vec3(0.0f));
// A square sprite of that size on the node.
SpriteRenderer& Sprite(GameObject& node, const std::string& sprite, float size, int order);

}  // namespace orb
