#pragma once
// What automation `state` reports of the ad layer, under "ads": requests by
// kind, the playing video, the store platform, the eye panel, the compliance
// buttons shown, and the start-up screens.
namespace orb {

class Engine;

// Returns the provider id (Automation::RemoveStateProvider).
int AddAdGlueStateProvider(Engine& engine);

}  // namespace orb
