// Reading replay files: a recording reads back as written, and numbers a
// recorder never writes (beyond their type, a screen of no size) are refused
// with one line instead of being cast to whatever the cast gives. What the
// final state's hash covers.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "adglue/AutoAdSettings.h"
#include "app/Replay.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Input.h"
#include "platform/services/AdService.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Canvas.h"
#include "support/TempDir.h"

namespace orb {
namespace {

nlohmann::json Recording() {
  return nlohmann::json::parse(R"({
    "format": "orbivore-replay", "version": 1, "seed": 23, "mode": "ffa", "autopilot": false,
    "dataHash": "0123456789abcdef", "screen": [1280, 720],
    "profile": [["Coin", "int", 120], ["UsedSkin", "string", "Skin3"]],
    "frames": [[0.016, 3], [0.034, 2]],
    "events": [[0, "pointer", "down", -1, 1, 300.0, 800.0], [2, "handover"], [3, "key", "Z", true]],
    "finalHash": "fedcba9876543210"})");
}

std::optional<ReplayFile> Read(const test::TempDir& dir, const nlohmann::json& j, std::string& error) {
  const auto file = dir / "r.replay";
  std::ofstream(file) << j.dump();
  return ReadReplay(file, error);
}

TEST(ReplayFile, ARecordingReadsBackWithItsFramesEventsAndHandOver) {
  const test::TempDir dir("replayfile");
  std::string error;
  const auto r = Read(dir, Recording(), error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->seed, 23u);
  EXPECT_EQ(r->screen, glm::ivec2(1280, 720));
  EXPECT_EQ(r->frameSeconds.size(), 5u);
  ASSERT_EQ(r->events.size(), 3u);
  EXPECT_EQ(r->events[1].kind, ReplayEvent::Kind::HandOver);
  EXPECT_EQ(r->events[1].frame, 2);
  EXPECT_EQ(r->profile[0].i, 120);
}

TEST(ReplayFile, NumbersBeyondTheirTypeAndAScreenOfNoSizeAreRefused) {
  const test::TempDir dir("replayfile");
  struct Case {
    const char* name;
    nlohmann::json::json_pointer at;
    nlohmann::json value;
  };
  using P = nlohmann::json::json_pointer;
  for (const Case& c : std::vector<Case>{
           {"seed below zero", P("/seed"), -1},
           {"seed as a fraction", P("/seed"), 1.5},
           {"screen of no width", P("/screen/0"), 0},
           {"screen beyond 32 bits", P("/screen/1"), 1e20},
           {"profile integer beyond 32 bits", P("/profile/0/2"), 2147483648LL},
           {"frame count beyond its type", P("/frames/0/1"), 1e20},
           {"event frame beyond its type", P("/events/2/0"), 1e300},
           {"pointer button beyond 32 bits", P("/events/0/4"), 4294967297LL},
       }) {
    SCOPED_TRACE(c.name);
    nlohmann::json j = Recording();
    j[c.at] = c.value;
    std::string error;
    EXPECT_FALSE(Read(dir, j, error));
    EXPECT_NE(error.find("r.replay"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Version 2 adds the controller's buttons, the native side's messages and
// its launch messages; version 1 files, which have none, still read.
TEST(ReplayFile, VersionTwoKeepsButtonsAndNativeMessagesAndVersionOneStillReads) {
  const test::TempDir dir("replayfile");
  nlohmann::json j = Recording();
  j["version"] = 2;
  j["native"] = {"SetPlatform Vivo"};
  j["events"].push_back({3, "button", "PadA", true});
  j["events"].push_back({4, "native", "AutoAdSettings", "Receiver", "EyePanel true"});
  std::string error;
  auto r = Read(dir, j, error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->version, 2);
  EXPECT_EQ(r->launchMessages, std::vector<std::string>{"SetPlatform Vivo"});
  ASSERT_EQ(r->events.size(), 5u);
  EXPECT_EQ(r->events[3].kind, ReplayEvent::Kind::Button);
  EXPECT_EQ(r->events[3].name, "PadA");
  EXPECT_TRUE(r->events[3].down);
  EXPECT_EQ(r->events[4].kind, ReplayEvent::Kind::Native);
  EXPECT_EQ(r->events[4].frame, 4);
  EXPECT_EQ(r->events[4].object, "AutoAdSettings");
  EXPECT_EQ(r->events[4].method, "Receiver");
  EXPECT_EQ(r->events[4].name, "EyePanel true");

  r = Read(dir, Recording(), error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->version, 1);
  EXPECT_TRUE(r->launchMessages.empty());

  // Version 3 adds the window's size changes; they have a screen's limits.
  nlohmann::json v3 = j;
  v3["version"] = 3;
  v3["events"].push_back({5, "screen", 720, 1280});
  v3["events"].push_back({6, "camera", 720, 1280});
  r = Read(dir, v3, error);
  ASSERT_TRUE(r) << error;
  ASSERT_EQ(r->events.size(), 7u);
  EXPECT_EQ(r->events[5].kind, ReplayEvent::Kind::Screen);
  EXPECT_EQ(r->events[6].kind, ReplayEvent::Kind::Camera);
  EXPECT_EQ(r->events[6].size, glm::ivec2(720, 1280));
  nlohmann::json noSize = v3;
  noSize["events"][5][2] = 0;
  nlohmann::json screenInV2 = v3;
  screenInV2["version"] = 2;

  struct Case {
    const char* name;
    nlohmann::json file;
    const char* said;
  };
  auto with = [](nlohmann::json j, const char* key, nlohmann::json value) {
    j[key] = std::move(value);
    return j;
  };
  nlohmann::json badButton = j;
  badButton["events"][3][2] = "PadZ";
  nlohmann::json oldWithButton = j;
  oldWithButton["version"] = 1;
  nlohmann::json noLaunchList = j;
  noLaunchList.erase("native");
  for (const Case& c : std::vector<Case>{
           {"a later version", with(j, "version", 4), "replay version 4 is not one of 1 to 3"},
           {"version 0", with(j, "version", 0), "replay version 0"},
           {"a version in words", with(j, "version", "2"), "replay version \"2\""},
           {"an unknown button", badButton, "unknown controller button \"PadZ\""},
           {"a button in a version 1 file", oldWithButton, "unknown event \"button\""},
           {"version 2 without its launch list", noLaunchList, "r.replay"},
           {"a size change of no width", noSize, "the screen size is out of range"},
           {"a size change in a version 2 file", screenInV2, "unknown event \"screen\""},
       }) {
    SCOPED_TRACE(c.name);
    error.clear();
    EXPECT_FALSE(Read(dir, c.file, error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// A window's frame can be any length: a stall of seconds, a frame the clock
// saw as 0. The recording keeps the length the engine ran it with, and reads
// back.
TEST(ReplayFile, FramesOfAnyLengthAreRecordedAsTheEngineRunsThemAndReadBack) {
  const test::TempDir dir("replayfile");
  SettingsStore store(":memory:");
  Engine engine;
  const std::vector<float> given = {0.016f, 2.5f, 0.0f, -1.0f, std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.25f};
  const std::vector<float> kept = {0.016f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.25f};
  {
    ReplayRecorder recorder(1, "ffa", false, store);
    for (float seconds : given) {
      recorder.BeforeFrame(seconds);
      recorder.AfterFrame(engine);
    }
    ASSERT_EQ(recorder.Write(dir / "odd.replay", "0"), "");
  }
  std::string error;
  const auto r = ReadReplay(dir / "odd.replay", error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->frameSeconds, kept);
}

// What a run sees of the window's size: the size the UI maps each pointer
// position with, and the camera's picture size in every frame's updates.
struct SizeProbe : Component {
  std::vector<glm::ivec2> pointerScreens;
  std::vector<glm::ivec2> cameraSizes;
  int listener = 0;
  Camera* camera = nullptr;
  SizeProbe() {
    listener = Input::AddPointerListener([this](const PointerEvent&) { pointerScreens.push_back(ui::Canvas::ScreenSize()); });
  }
  ~SizeProbe() override { Input::RemoveListener(listener); }
  void Update() override { cameraSizes.push_back(glm::ivec2(camera->viewportPixels)); }
};

struct SizedScene {
  Engine engine;
  InputSystem input{engine};
  SizeProbe* probe = nullptr;
  Camera* camera = nullptr;
  SizedScene() {
    camera = &engine.CreateObject("Main Camera").AddComponent<Camera>();
    probe = &engine.CreateObject("Probe").AddComponent<SizeProbe>();
    probe->camera = camera;
  }
};

// What a window's drawing does at the end of each frame: the camera and the
// UI take the picture's size.
struct WindowDrawing : EngineSystem {
  Engine& engine;
  Camera& camera;
  glm::ivec2 size;
  WindowDrawing(Engine& e, Camera& c, glm::ivec2 s) : engine(e), camera(c), size(s) { engine.AddSystem(*this); }
  ~WindowDrawing() override { engine.RemoveSystem(*this); }
  void OnRender(float) override {
    camera.viewportPixels = glm::vec2(size);
    ui::Canvas::SetScreenSize(size);
  }
};

// A window resized twice (landscape, portrait, fullscreen) with the pointer
// used at each size: the replay maps every pointer position with the size the
// recording did and gives the camera the picture size each recorded frame
// saw, so a drag means the same and the same blobs are in view.
TEST(ReplayFile, AResizedWindowReplaysWithTheSizesEachFrameAndPointerSaw) {
  const test::TempDir dir("replayfile");
  SettingsStore store(":memory:");
  ui::Canvas::SetScreenSize({1280, 720});
  std::vector<glm::ivec2> recordedScreens, recordedCameras;
  {
    SizedScene scene;
    WindowDrawing window(scene.engine, *scene.camera, {1280, 720});
    ReplayRecorder recorder(1, "ffa", false, store);
    const std::vector<std::pair<int, glm::ivec2>> resizes = {{3, {720, 1280}}, {6, {1920, 1080}}};
    // Presses and releases in turn, ending released, as the next run starts.
    for (int frame = 0; frame < 10; ++frame) {
      for (const auto& [at, size] : resizes) {
        if (at == frame) window.size = size;
      }
      Input::InjectPointer(frame % 2 == 0 ? PointerPhase::Down : PointerPhase::Up, {100.0f, 100.0f}, 1, -1);
      recorder.BeforeFrame(1.0f / 60.0f);
      scene.engine.RunFrame(1.0f / 60.0f);
      recorder.AfterFrame(scene.engine);
    }
    ASSERT_EQ(recorder.Write(dir / "resized.replay", "0"), "");
    recordedScreens = scene.probe->pointerScreens;
    recordedCameras = scene.probe->cameraSizes;
  }
  // The run saw every size: the replay has something to get right.
  ASSERT_EQ(recordedScreens.size(), 10u);
  EXPECT_EQ(recordedScreens.front(), glm::ivec2(1280, 720));
  EXPECT_EQ(recordedScreens.back(), glm::ivec2(1920, 1080));
  EXPECT_EQ(recordedCameras.back(), glm::ivec2(1920, 1080));

  std::string error;
  const auto replay = ReadReplay(dir / "resized.replay", error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->version, 3);
  ui::Canvas::SetScreenSize({1920, 1080});  // what a headless run starts with
  SizedScene played;
  PlayReplay(played.engine, *replay);
  EXPECT_EQ(played.probe->pointerScreens, recordedScreens);
  EXPECT_EQ(played.probe->cameraSizes, recordedCameras);

  // Version 2 files knew no size changes: their first size holds throughout
  // and the camera keeps its own, as they were recorded and still play.
  ReplayFile old = *replay;
  old.version = 2;
  std::erase_if(old.events, [](const ReplayEvent& e) {
    return e.kind == ReplayEvent::Kind::Screen || e.kind == ReplayEvent::Kind::Camera;
  });
  SizedScene oldPlayed;
  PlayReplay(oldPlayed.engine, old);
  EXPECT_EQ(oldPlayed.probe->pointerScreens, std::vector<glm::ivec2>(10, glm::ivec2(1280, 720)));
  EXPECT_EQ(oldPlayed.probe->cameraSizes, std::vector<glm::ivec2>(10, glm::ivec2(Camera().viewportPixels)));
  ui::Canvas::SetScreenSize({1920, 1080});
}

// What native commands set is part of a version 2 state hash, so a session
// whose messages did not replay ends differently; a version 1 hash stays
// what it was.
TEST(ReplayState, WhatNativeCommandsSetIsPartOfTheVersionTwoHash) {
  AdService::Reset();
  Engine engine;
  GameObject* eye = nullptr;
  AutoAdSettings* settings = nullptr;
  {
    Engine::BuildScope scope(engine);
    eye = &engine.CreateObject("Eye");
    settings = &engine.CreateObject("Settings").AddComponent<AutoAdSettings>();
    settings->eyePanel = eye;
  }
  eye->SetActive(false);
  const std::string v1 = StateHash(engine, 1);
  std::vector<std::string> seen = {StateHash(engine)};
  AdService::SetPlatform(AdPlatform::Oppo);
  seen.push_back(StateHash(engine));
  settings->isRongYao = true;
  seen.push_back(StateHash(engine));
  eye->SetActive(true);
  seen.push_back(StateHash(engine));
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << i;
  EXPECT_EQ(StateHash(engine, 1), v1);
  AdService::Reset();
}

// A replay that ends with other coins, high scores or flags plays
// differently, even when the match itself ended the same.
TEST(ReplayState, TheProfileNumbersArePartOfTheStateHashItsTextsAreNot) {
  const Engine engine;
  SettingsStore store(":memory:");
  Prefs::Use(&store);
  const std::string fresh = StateHash(engine);
  store.SetInt("Coin", 100);
  const std::string coins = StateHash(engine);
  EXPECT_NE(coins, fresh);
  store.SetFloat("MusicVolume", 0.5f);
  const std::string volume = StateHash(engine);
  EXPECT_NE(volume, coins);
  // The daily bonus's wall-clock date must not make a replay differ.
  store.SetString("LastPlayedTime", "2026-12-24 16:00:00");
  EXPECT_EQ(StateHash(engine), volume);
  Prefs::Use(nullptr);
}

}  // namespace
}  // namespace orb
