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
#include "platform/services/AdService.h"
#include "platform/store/SettingsStore.h"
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
           {"a later version", with(j, "version", 3), "replay version 3 is not one of 1 to 2"},
           {"version 0", with(j, "version", 0), "replay version 0"},
           {"a version in words", with(j, "version", "2"), "replay version \"2\""},
           {"an unknown button", badButton, "unknown controller button \"PadZ\""},
           {"a button in a version 1 file", oldWithButton, "unknown event \"button\""},
           {"version 2 without its launch list", noLaunchList, "r.replay"},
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
