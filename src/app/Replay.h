#pragma once
// Replays: what a run's player did, kept so the run can be played again.
//
// --record FILE writes, after the run: the seed, the game mode, whether the
// pilot played, the hash of the scene data, the profile as it was at the
// start, the messages the host's native side gave at launch, the length of
// every frame, every input event with its frame (keys, pointer, typed text,
// the controller's stick and buttons, messages from the native side), the
// frames at which the start-up scene handed over to the game scene (in a
// window that waits on the machine's speed) and the hash of the final state.
// --replay FILE plays it back headless and prints the final state's hash; it
// says so when the data or the outcome differ.
//
// A window that changes size (a resize, the fullscreen toggle) changes what
// the run does: pointer positions are window pixels, so the same position
// means another place on the UI and another length of a joystick drag, and
// the camera's picture size decides which blobs are in view (whose sounds
// play and are counted). So the recording keeps each change: the size the UI
// maps the pointer with, as it was at each pointer event, and the camera's
// picture size after each frame.
//
// Versions: 1 had no controller buttons, native messages or launch messages,
// and its state hash leaves out what native commands set; 2 had no size
// changes (its starting size stays for the whole run, and the camera keeps
// its default picture size); files of both still play to their own hash.
// Files are written as version 3.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include "platform/store/SettingsStore.h"

namespace orb {

class Engine;

// FNV-1a of every file under the data folder (relative names and contents,
// in name order), as 16 hex digits.
std::string DataHash(const std::filesystem::path& root);

// FNV-1a of the run: game time, frame count, every player's position, mass,
// score and active flag, the run counters, and the profile's numbers (coins,
// high scores, bonus day, flags); from version 2 on also what the native
// commands set (the store platform, the Honor flag, the eye panel's
// visibility). 16 hex digits. The profile's texts stay out: the daily bonus
// keeps the wall-clock date there.
std::string StateHash(const Engine& engine, int version = 2);

struct ReplayEvent {
  long frame = 0;
  enum class Kind { Key, Pointer, Text, Stick, Focus, HandOver, Button, Native, Screen, Camera } kind = Kind::Key;
  std::string name;      // key or controller button name, the typed text, or the native message
  std::string object, method;  // a native message's addressee
  bool down = false;     // key or button held; window focused
  int phase = 0;         // pointer: 0 down, 1 move, 2 up
  long long pointerId = -1;
  int button = 1;
  glm::vec2 at{0.0f};    // pointer position, or the stick
  glm::ivec2 size{0};    // Screen: the UI's picture size from here on; Camera: the camera's picture size
};

// Records the input of a run: listens to the input system while it lives.
class ReplayRecorder {
 public:
  ReplayRecorder(unsigned long long seed, std::string mode, bool autopilot, const SettingsStore& profile);
  ~ReplayRecorder();
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  // The messages the native side gave at launch (the game scene delivers them).
  void SetLaunchMessages(std::vector<std::string> messages);
  // Around each frame: its length before it runs; the stick after it. A
  // native message between frames belongs to the frame that comes next.
  void BeforeFrame(float seconds);
  void AfterFrame(const Engine& engine);
  // Writes the file (atomically); empty on success, else why not.
  std::string Write(const std::filesystem::path& file, const std::string& finalHash) const;

 private:
  struct State;
  State* state_;
};

struct ReplayFile {
  static constexpr int kVersion = 3;  // what is written; 1 and 2 still read
  // The engine's longest frame is at most this (engine.json's maxDeltaTime).
  static constexpr float kMaxFrameSeconds = 1.0f;
  int version = kVersion;
  unsigned long long seed = 0;
  std::string mode;
  bool autopilot = false;
  std::string dataHash;
  glm::ivec2 screen{1920, 1080};
  std::vector<ProfileValue> profile;  // as it was at the start
  std::vector<std::string> launchMessages;  // from the native side, at launch
  std::vector<float> frameSeconds;
  std::vector<ReplayEvent> events;
  std::string finalHash;
};

// Reads a replay file; nothing, with the reason in error, when it is not one.
std::optional<ReplayFile> ReadReplay(const std::filesystem::path& file, std::string& error);

// Writes the recorded profile into an (empty, in-memory) store.
void RestoreProfile(const ReplayFile& replay, SettingsStore& store);

// Plays the recording's input into the engine, frame by frame, headless.
// A recording that kept its hand-overs has each one happen at its frame.
// Its launch messages are the game scene's to deliver: set them as such
// before the run (GameScene::pendingNativeMessages).
// With a recorder, the run is recorded anew as it plays.
void PlayReplay(Engine& engine, const ReplayFile& replay, ReplayRecorder* recorder = nullptr);

}  // namespace orb
