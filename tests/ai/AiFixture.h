#pragma once
// The real game scene, headless (see support/HeadlessGame.h), with the AI
// blobs placed by hand.
// Players are created inactive by the scene's first frame; a test brings the
// few it needs to life with Place and then drives the brain directly, or
// runs frames to let the timed checks and the per-frame steps do it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ai/AiController.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "platform/render/Input.h"
#include "app/RunHarness.h"
#include "scenes/GameScene.h"
#include "support/GameTest.h"

namespace orb::test {

class AiFixture : public GameTest {
 protected:
  AiFixture() : GameTest({.seed = 11, .inputSystem = false}) {}
  using Skill = AiController::SkillLevel;
  using Mode = GameManager::GameMode;
  using Shape = PlayerController::CharacterType;

  void TearDown() override {
    items_ = nullptr;
    GameTest::TearDown();
  }

  // Builds the scene and runs its first frame (players created, all inactive).
  void Build(bool autoStart = false) {
    GameTest::Build(autoStart);
    ASSERT_GE(gm_->playerList.size(), 8u);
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
    item.transform.SetLocalPosition(glm::vec3(at, 0.0f));
    return item;
  }
  GameObject& GhostBonus(glm::vec2 at) {
    Engine::BuildScope scope(*engine_);
    GameObject& item = BuildGhostBonus(*items(), data_.match, data_.arena, data_.art);
    item.transform.SetLocalPosition(glm::vec3(at, 0.0f));
    return item;
  }

  // The search radius of a blob: 7·c + 35.
  static float SearchRadius(const PlayerController& p) { return 7.0f * p.GetCellSize() + 35.0f; }
  // How far a blob's body reaches beyond its centre (queries hit bodies, not centres).
  static float BodyRadius(const PlayerController& p) { return p.circleCollider->WorldRadius(); }


 private:
  GameObject* items() {
    if (!items_) items_ = &engine_->CreateObject("TestItems");
    return items_;
  }
  GameObject* items_ = nullptr;
};

}  // namespace orb::test
