#pragma once
// A real game, headless, for tests and benchmarks: the scene data of the
// repository's data/, a fresh profile in a temporary folder (the store and
// the legacy prefs file), the input, the run statistics and the random
// sequence reset, an engine with its Box2D world and, if asked, the input
// system. Everything is undone when the object goes.
#include <cstdint>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Input.h"
#include "platform/store/SettingsStore.h"
#include "scenes/GameScene.h"
#include "support/TempDir.h"

namespace orb {
class GameManager;
}

namespace orb::test {

class HeadlessGame {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  struct Options {
    uint64_t seed = 7;
    bool inputSystem = true;  // the window-less input system (joystick tests need it)
  };

  explicit HeadlessGame(const Options& options);
  HeadlessGame() : HeadlessGame(Options{}) {}
  ~HeadlessGame();
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  Engine& engine() { return *engine_; }
  PhysicsWorld& physics() { return *physics_; }
  const TempDir& profile() const { return profile_; }

  // Builds the game scene and runs its first frame (the players are created
  // then); returns the match manager, or null if the scene made none.
  GameManager* Build(const GameSceneData& data, const GameSceneOptions& options = {});

  // Quits and starts again on the same profile: a new engine, world and
  // input system (a restart of the program).
  void Restart();

  void Frames(int count, float frame = kFrame) {
    for (int i = 0; i < count; ++i) engine_->RunFrame(frame);
  }
  void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }

 private:
  TempDir profile_{"game"};
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<InputSystem> input_;
};

}  // namespace orb::test
