#pragma once
// The physics sample: bodies bouncing in a walled arena, sprites, a trail,
// world text in the eleven languages, and a camera that follows and zooms.
// Needs a PhysicsWorld on the engine.

namespace orb {

class Engine;

void BuildSamplePhysics(Engine& engine);

}  // namespace orb
