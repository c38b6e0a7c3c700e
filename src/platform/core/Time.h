#pragma once
// Game time, read by game code. Values belong to the running engine; between
// frames they describe the last frame. Inside physics steps deltaTime is the
// fixed step.

namespace orb {

class Time {
 public:
  // Length of the current frame in seconds (the fixed step inside physics steps).
  static float deltaTime();
  // The fixed physics step in seconds.
  static float fixedDeltaTime();
  // Game seconds since the engine started, at the start of this frame.
  static float time();
  // Wall-clock seconds since the process started; for the few rules that ask
  // for real time, never for game logic.
  static float realtimeSinceStartup();
  // Frames begun since the engine started (the first frame is 1).
  static long frameCount();
};

}  // namespace orb
