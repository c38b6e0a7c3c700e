#pragma once
// A real game scene, headless: engine, Box2D world, a fresh profile in a
// temporary folder, the scene data of data/ (or a changed copy of it).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "ai/AiController.h"
#include "arena/FarmManager.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "match/UpdateManager.h"
#include "platform/core/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Stats.h"
#include "platform/physics/Physics.h"
#include "platform/render/Input.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/Camera.h"
#include "platform/store/EncryptedPrefs.h"
#include "platform/store/SettingsStore.h"
#include "app/RunHarness.h"
#include "scenes/GameScene.h"

namespace orb::test {

inline std::filesystem::path FreshFolder(const std::string& name) {
  static int counter = 0;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("orbivore-game-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

class GameFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    SetDataRoot(std::filesystem::path(ORB_SOURCE_DIR) / "data");
    folder_ = FreshFolder("profile");
    store_ = std::make_unique<SettingsStore>(folder_ / "profile.db");
    Prefs::Use(store_.get());
    EncryptedPrefs::SetFile(folder_ / EncryptedPrefs::kDefaultFileName);
    Input::Reset();
    RunStats::Reset();
    Random::Seed(7);
    engine_ = std::make_unique<Engine>();
    physics_ = std::make_unique<PhysicsWorld>(*engine_);
    input_ = std::make_unique<InputSystem>(*engine_);
    data_ = LoadGameSceneData();
  }

  void TearDown() override {
    input_.reset();
    physics_.reset();
    engine_.reset();
    Input::Reset();
    Prefs::Use(nullptr);
    store_.reset();
    std::filesystem::remove_all(folder_);
  }

  // Builds the scene from data_ and runs the first frame (players created).
  void Build(bool autoStart = false) {
    BuildGameScene(*engine_, data_, WithRunHarness({.startMatchesAutomatically = autoStart}));
    Frames(1);
    gm_ = GameManager::instance;
    ASSERT_NE(gm_, nullptr);
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine_->RunFrame(kFrame);
  }
  void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }

  PlayerController& User() { return *gm_->playerInGame; }
  PlayerController& Ai(int index) { return *gm_->playerList.at(static_cast<size_t>(index)); }

  // Takes every blob, mega food and ghost bonus out of the arena (no rebirth
  // pending, no brain checking), for tests that set up their own encounter.
  void ClearArena() {
    for (PlayerController* p : gm_->playerList) {
      p->CancelInvoke("AiSpawnAgain");
      p->gameObject().SetActive(false);
      if (p->aiController) p->aiController->OnDeath();  // the brain's checks too
    }
    if (FarmManager* farm = FarmManager::instance) {
      for (GameObject* item : farm->megaFoods) item->SetActive(false);
      for (GameObject* item : farm->ghostBonuses) item->SetActive(false);
      farm->CancelInvoke();
    }
  }

  // Puts a live blob at a spot with a mass, shield down, at rest; an AI's
  // brain is switched off.
  void Place(PlayerController& p, glm::vec2 at, int32_t mass) {
    if (!p.gameObject().activeSelf()) {
      p.gameObject().SetActive(true);
      p.Initialize();
    }
    if (p.aiController) {
      // Test blobs hold still: the brain's checks stop and no state steers.
      p.aiController->OnDeath();
      p.aiController->currentState = nullptr;
    }
    p.CancelInvoke("ShieldOff");
    p.isHaveShield = false;
    p.currentMass = mass;
    p.maxScore = mass;
    p.CheckInfo();
    p.rb->MovePosition(at);
    p.rb->SetVelocity(glm::vec2(0.0f));
  }

  std::filesystem::path folder_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<InputSystem> input_;
  GameSceneData data_;
  GameManager* gm_ = nullptr;
};

}  // namespace orb::test
