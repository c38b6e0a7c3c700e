#pragma once
// The base of the game's and the AI's test fixtures: a headless game (see
// HeadlessGame.h) made fresh for each test, the scene data of data/ for the
// test to change before Build, and the frame helpers.
#include <gtest/gtest.h>

#include <memory>

#include "app/RunHarness.h"
#include "match/GameManager.h"
#include "scenes/GameScene.h"
#include "support/HeadlessGame.h"

namespace orb::test {

class GameTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = HeadlessGame::kFrame;

  explicit GameTest(HeadlessGame::Options options) : options_(options) {}

  void SetUp() override {
    game_ = std::make_unique<HeadlessGame>(options_);
    engine_ = &game_->engine();
    data_ = LoadGameSceneData();
  }

  void TearDown() override {
    engine_ = nullptr;
    gm_ = nullptr;
    game_.reset();
  }

  // Builds the scene from data_ and runs its first frame (players created);
  // with autoStart, a match starts at once, as the menu's Play starts one.
  void Build(bool autoStart = false) {
    gm_ = game_->Build(data_, WithRunHarness({}));
    ASSERT_NE(gm_, nullptr);
    if (autoStart) gm_->StartGame();
  }

  void Frames(int count, float frame = kFrame) { game_->Frames(count, frame); }
  void Seconds(float seconds) { game_->Seconds(seconds); }

  std::unique_ptr<HeadlessGame> game_;
  Engine* engine_ = nullptr;
  GameSceneData data_;
  GameManager* gm_ = nullptr;

 private:
  HeadlessGame::Options options_;
};

}  // namespace orb::test
