#pragma once
// A real game scene, headless (see support/HeadlessGame.h), built from the
// scene data of data/ or a changed copy of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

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
#include "app/RunHarness.h"
#include "scenes/GameScene.h"
#include "support/GameTest.h"

namespace orb::test {

class GameFixture : public GameTest {
 protected:
  GameFixture() : GameTest({.seed = 7}) {}

  // Builds the scene and starts a match, as Play does; its first frame runs.
  void StartMatch() {
    Build();
    gm_->StartGame();
    Frames(1);
  }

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

};

}  // namespace orb::test
