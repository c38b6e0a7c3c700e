#pragma once
// What the start-up scene prepares while the health notice shows its
// progress: the music and effects (synthesized on a worker thread) and the
// art cache (sprites rasterised a few per frame).
namespace orb {

class Renderer;
struct GameSceneData;

// renderer may be null (no art to warm). Sounds: with an open audio device
// they are synthesized in the background; otherwise registered silent at once.
void AddStartupTasks(Renderer* renderer, const GameSceneData& data);

}  // namespace orb
