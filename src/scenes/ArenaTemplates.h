#pragma once
// Templates of the arena: the four kinds of item the food field keeps, and
// the floor with the arena's drawn edge.
#include <glm/glm.hpp>

#include "scenes/GameSceneData.h"

namespace orb {

class Engine;
class GameObject;

// The four arena items, each a child of parent. Food shapes go in turn
// through the art's food sprites (shape counts up).
GameObject& BuildFood(GameObject& parent, const MatchData& match, const ArenaData& arena, const SceneArt& art,
                      int shape);
GameObject& BuildMegaFood(GameObject& parent, const MatchData& match, const ArenaData& arena, const SceneArt& art);
GameObject& BuildGhostBonus(GameObject& parent, const MatchData& match, const ArenaData& arena, const SceneArt& art);
GameObject& BuildPortal(GameObject& parent, const MatchData& match, const ArenaData& arena, const SceneArt& art);

// The floor: a grid of tiles under everything between lo and hi, and the
// drawn edge just outside the walls, so a moving blob sees the ground pass
// and knows where the arena ends.
GameObject& BuildArenaFloor(Engine& engine, glm::vec2 lo, glm::vec2 hi, const SceneArt& art);

}  // namespace orb
