#pragma once
// The real game scene, headless, with the AI blobs placed by hand: engine,
// Box2D world, a fresh profile in a temporary folder, the scene data of data/.
// Players are created inactive by the scene's first frame; a test brings the
// few it needs to life with Place and then drives the brain directly, or
// runs frames to let the timed checks and the per-frame steps do it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "ai/AiController.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "platform/render/Input.h"
#include "platform/store/EncryptedPrefs.h"
#include "platform/store/SettingsStore.h"
#include "app/RunHarness.h"
#include "scenes/GameScene.h"

namespace orb::test {

class AiFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;
  using Skill = AiController::SkillLevel;
  using Mode = GameManager::GameMode;
  using Shape = PlayerController::CharacterType;

  void SetUp() override {
    SetDataRoot(std::filesystem::path(ORB_SOURCE_DIR) / "data");
    static int counter = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("orbivore-ai-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    store_ = std::make_unique<SettingsStore>(folder_ / "profile.db");
    Prefs::Use(store_.get());
    EncryptedPrefs::SetFile(folder_ / EncryptedPrefs::kDefaultFileName);
    Input::Reset();
    Random::Seed(11);
    engine_ = std::make_unique<Engine>();
    physics_ = std::make_unique<PhysicsWorld>(*engine_);
    data_ = LoadGameSceneData();
  }

  void TearDown() override {
    physics_.reset();
    engine_.reset();
    Input::Reset();
    Prefs::Use(nullptr);
    store_.reset();
    std::filesystem::remove_all(folder_);
  }

  // Builds the scene and runs its first frame (players created, all inactive).
  void Build(bool autoStart = false) {
    BuildGameScene(*engine_, data_, WithRunHarness({.startMatchesAutomatically = autoStart}));
    Frames(1);
    gm_ = GameManager::instance;
    ASSERT_NE(gm_, nullptr);
    ASSERT_GE(gm_->playerList.size(), 8u);
  }

  void Frames(int count, float frame = kFrame) {
    for (int i = 0; i < count; ++i) engine_->RunFrame(frame);
  }

  PlayerController& Blob(int index) { return *gm_->playerList.at(static_cast<size_t>(index)); }
  AiController& Brain(int index) { return *Blob(index).aiController; }

  // Brings a blob to life (first time only) and puts it at a spot with a
  // mass, at rest.
  PlayerController& Place(int index, glm::vec2 at, int32_t mass) {
    PlayerController& p = Blob(index);
    if (!p.gameObject().activeSelf()) {
      p.gameObject().SetActive(true);
      p.Initialize();
    }
    p.currentMass = mass;
    p.maxScore = mass;
    p.CheckInfo();
    MoveTo(p, at);
    return p;
  }

  static void MoveTo(PlayerController& p, glm::vec2 at) {
    p.rb->MovePosition(at);
    p.rb->SetVelocity(glm::vec2(0.0f));
  }

  static void MakeGhost(PlayerController& p) {
    p.ChangeCharacterType(Shape::Ghost);
    p.rb->SetVelocity(glm::vec2(0.0f));
  }

  // A mega food item or ghost bonus from the scene's templates, built at a spot.
  GameObject& MegaFood(glm::vec2 at) {
    Engine::BuildScope scope(*engine_);
    GameObject& item = BuildMegaFood(*items(), data_.match, data_.arena, data_.art);
    item.transform.localPosition = glm::vec3(at, 0.0f);
    return item;
  }
  GameObject& GhostBonus(glm::vec2 at) {
    Engine::BuildScope scope(*engine_);
    GameObject& item = BuildGhostBonus(*items(), data_.match, data_.arena, data_.art);
    item.transform.localPosition = glm::vec3(at, 0.0f);
    return item;
  }

  // The search radius of a blob: 7·c + 35.
  static float SearchRadius(const PlayerController& p) { return 7.0f * p.GetCellSize() + 35.0f; }
  // How far a blob's body reaches beyond its centre (queries hit bodies, not centres).
  static float BodyRadius(const PlayerController& p) { return p.circleCollider->WorldRadius(); }

  std::filesystem::path folder_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<PhysicsWorld> physics_;
  GameSceneData data_;
  GameManager* gm_ = nullptr;

 private:
  GameObject* items() {
    if (!items_) items_ = &engine_->CreateObject("TestItems");
    return items_;
  }
  GameObject* items_ = nullptr;
};

}  // namespace orb::test
