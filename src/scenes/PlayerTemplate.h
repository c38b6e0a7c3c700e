#pragma once
// The player template: one blob, the user's or an AI's.
#include "scenes/GameSceneData.h"

namespace orb {

class GameObject;
class PlayerController;

// The root carries the body and the controller; the body node turns and
// scales with the face, thorn, crown and teeth on it; the colliders sit on a
// node that only scales with it; the label, the trail and the player's own
// inactive bomb sit under the root.
PlayerController& BuildPlayer(GameObject& parent, const MatchData& match, const SceneArt& art);

}  // namespace orb
