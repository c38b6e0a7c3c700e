/*
 * Turns the templates' repeated create-and-configure steps into single calls, Node first and then
 * Sprite on its result.
 */
#include "scenes/TemplateParts.h"

#include "platform/core/Engine.h"
#include "platform/render/SpriteRenderer.h"

namespace orb {

GameObject& Node(GameObject& parent, const char* name, glm::vec3 position) {
  GameObject& node = parent.engine().CreateObject(name, &parent);
  node.transform.SetLocalPosition(position);
  return node;
}

// Returns the new renderer so the caller can adjust it further, as BuildPlayer does to start the
// crown disabled.
SpriteRenderer& Sprite(GameObject& node, const std::string& sprite, float size, int order) {
  auto& r = node.AddComponent<SpriteRenderer>(sprite);
  r.size = glm::vec2(size, size);
  r.sortingOrder = order;
  return r;
}

}  // namespace orb
