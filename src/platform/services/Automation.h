#pragma once
// The automation channel (--automation): commands on standard input, one a
// line, each answered by exactly one line on standard output.
//
//   click NAME               press and release at the centre of the UI object NAME
//   press X Y / release X Y  the pointer down or up at (X, Y)
//   drag X1 Y1 X2 Y2 SECONDS press at 1, move to 2 over SECONDS of game time, release
//   key NAME                 a key pressed and released ("Z", "Escape", "Enter", "Up"...,
//                            or a game controller's button: "PadA", "PadB", "PadStart"...)
//   hold NAME SECONDS        a key (or a controller's button) held for SECONDS of game time
//   type TEXT                text typed into the focused field (the rest of the line)
//   wait SECONDS             SECONDS of game time
//   await NAME SECONDS       until the UI object NAME is shown (what a click would find), at
//                            most SECONDS of game time; an error if it was not by then. For
//                            what waits on the machine (the start-up), not on game time
//   frames N                 N frames
//   state                    one JSON line: frame, time, language and every state provider
//   screenshot FILE          a PNG of the window (an error in a headless run)
//   native MSG               a message from the host's native side
//   quit                     ends the program
//
// Coordinates are canvas units of the 1920 x 1080 reference screen, origin at
// the top-left, y down (the pixels of a 1920 x 1080 screenshot). Answers are
// "ok", the JSON of state, or "error: <why>"; a bad line is answered with an
// error and the game goes on. A reader thread takes the lines; commands run on
// the main thread between frames (Tick), and those that take game time answer
// when they are done. When standard input closes, the program ends after the
// commands already read.
//
// The program wires the platform in through Host (pointer and key injection,
// UI lookup, screenshots); game code adds what `state` reports and handles
// native messages through the static registries, which work without an
// Automation in existence.
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orb {

class Engine;

class Automation {
 public:
  enum class PointerPhase { Press, Move, Release };

  // How commands reach the program. A missing entry makes its commands answer
  // with an error (a headless run has no screenshot).
  struct Host {
    // The pointer at a point in automation coordinates.
    std::function<void(PointerPhase phase, glm::vec2 point)> pointer;
    // A key down or up; false for an unknown key name.
    std::function<bool(std::string_view key, bool down)> key;
    std::function<void(const std::string& text)> text;
    // The centre of the active UI object with that name, in automation
    // coordinates; nothing (and why, in error) when there is none.
    std::function<std::optional<glm::vec2>(std::string_view name, std::string& error)> locate;
    // Writes a PNG; empty on success, else why not.
    std::function<std::string(const std::string& file)> screenshot;
  };

  struct Command {
    enum class Kind { Click, Press, Release, Drag, Key, Hold, Type, Wait, Await, Frames, State, Screenshot, Native, Quit };
    Kind kind = Kind::State;
    std::string argument;        // name, text, file or message
    std::vector<float> numbers;  // coordinates, seconds
    long count = 0;              // frames
  };
  // A command, or the message of the error line (without "error: ").
  static std::variant<Command, std::string> Parse(std::string_view line);

  using Output = std::function<void(const std::string& line)>;
  // Answers go to output (default: standard output, flushed per line).
  explicit Automation(Host host, Output output = {});
  ~Automation();
  Automation(const Automation&) = delete;
  Automation& operator=(const Automation&) = delete;

  // Starts the thread that reads standard input.
  void ReadStandardInput();
  // Lines from elsewhere (tests); CloseInput is the end of input.
  void Push(std::string line);
  void CloseInput();

  // Once per frame, between frames, on the main thread: goes on with the
  // running command and starts the next ones that are due.
  void Tick(Engine& engine);
  // No command is running or waiting.
  bool Idle() const;
  // quit was given, or the input ended and every command read is done.
  bool Finished() const;

  // The headless loop of an automation run: frames of frameSeconds until
  // quit or the end of input. While no command is running it paces frames
  // in real time; commands that take game time run as fast as they can.
  // The hooks run around each frame (a recording of the run).
  struct FrameHooks {
    std::function<void(float seconds)> beforeFrame;
    std::function<void()> afterFrame;
  };
  static void RunHeadless(Engine& engine, Automation& automation, float frameSeconds, const FrameHooks& hooks = {});

  // ---- what `state` reports: each provider's value under its key
  using StateProvider = std::function<nlohmann::json()>;
  static int AddStateProvider(std::string key, StateProvider provider);
  static void RemoveStateProvider(int id);
  static nlohmann::json State(const Engine& engine);

  // ---- native messages: the handler takes `native MSG` (and --native)
  using NativeHandler = std::function<void(const std::string& message)>;
  static void SetNativeHandler(NativeHandler handler);
  static bool HasNativeHandler();

 private:
  struct Inbox;
  struct Running;
  void Answer(const std::string& line);
  // Starts a command; true when it answered at once.
  bool Start(Engine& engine, const Command& command);
  // Goes on with the running command; true when it answered.
  bool Continue(Engine& engine);

  Host host_;
  Output output_;
  std::shared_ptr<Inbox> inbox_;
  std::unique_ptr<Running> running_;
  bool quit_ = false;
};

}  // namespace orb
