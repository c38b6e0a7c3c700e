/*
 * Sets the process-wide state (data root, preferences, input, run statistics, random seed) before
 * making the engine, then puts the physics world and the optional input system on that engine.
 * Teardown runs the other way round. A restart replaces only the engine side and neither reseeds
 * nor reopens the store.
 */
#include "support/HeadlessGame.h"

#include "match/GameManager.h"
#include "platform/core/Data.h"
#include "platform/core/Random.h"
#include "platform/core/Stats.h"
#include "platform/store/EncryptedPrefs.h"

namespace orb::test {

HeadlessGame::HeadlessGame(const Options& options) {
  SetDataRoot(std::filesystem::path(ORB_SOURCE_DIR) / "data");
  store_ = std::make_unique<SettingsStore>(profile_ / "profile.db");
  Prefs::Use(store_.get());
  EncryptedPrefs::SetFile(profile_.path() / EncryptedPrefs::kDefaultFileName);
  Input::Reset();
  RunStats::Reset();
  Random::Seed(options.seed);
  engine_ = std::make_unique<Engine>();
  physics_ = std::make_unique<PhysicsWorld>(*engine_);  // after the engine: destroyed first
  if (options.inputSystem) input_ = std::make_unique<InputSystem>(*engine_);
}

HeadlessGame::~HeadlessGame() {
  input_.reset();
  physics_.reset();
  engine_.reset();
  Input::Reset();
  // Prefs lets go of the store before the store is destroyed, so it keeps no pointer to freed
  // memory.
  Prefs::Use(nullptr);
  store_.reset();
}

void HeadlessGame::Restart() {
  // Noted before the reset, since the constructor's options are not kept.
  const bool withInput = input_ != nullptr;
  input_.reset();
  physics_.reset();
  engine_.reset();
  Input::Reset();
  engine_ = std::make_unique<Engine>();
  physics_ = std::make_unique<PhysicsWorld>(*engine_);
  if (withInput) input_ = std::make_unique<InputSystem>(*engine_);
}

GameManager* HeadlessGame::Build(const GameSceneData& data, const GameSceneOptions& options) {
  BuildGameScene(*engine_, data, options);
  Frames(1);
  return GameManager::instance;
}

}  // namespace orb::test
