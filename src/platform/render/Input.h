#pragma once
// Keyboard, mouse, touch and game controller, read by game code once a frame.
//
//   if (Input::GetKeyDown(Key::Space)) player.Boost();
//   glm::vec2 stick = Input::ControllerLeftStick();
//
// Sections: keys · pointer and touch · controller · injection · listeners ·
// the input system.
//
// "Down" and "Up" mean pressed or released during this frame; "held" lasts
// until release. Positions are pixels of the drawn picture (the window's
// drawable size: HiDPI-correct), origin top-left. The InputSystem reads SDL's
// events at the start of each frame; events injected by the automation
// channel or by tests go through exactly the same handling, at the next frame.
// No SDL types here.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"

namespace orb {

class Window;

enum class Key {
  Unknown,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Up, Down, Left, Right,
  Escape, Enter, Space, Tab, Backspace, Delete, Home, End, PageUp, PageDown,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

enum class GamepadButton {
  A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, DPadUp, DPadDown, DPadLeft, DPadRight,
  Count
};

enum class PointerPhase { Down, Move, Up };

// A mouse button or finger going down, moving or lifting.
struct PointerEvent {
  PointerPhase phase = PointerPhase::Down;
  int64_t pointerId = -1;  // -1: the mouse; otherwise the finger's id
  int button = 1;          // mouse: 1 left, 2 middle, 3 right; fingers: 1
  glm::vec2 position{0.0f};
};

// Text typed (committed) or being composed by an input method.
struct TextEvent {
  bool editing = false;  // true: composition in progress, not committed
  std::string text;
  int cursor = 0;
  int selectionLength = 0;
};

struct Finger {
  int64_t id = 0;
  glm::vec2 position{0.0f};
  bool down = false;  // touched down this frame
};

class Input {
 public:
  // ---- keys
  static bool GetKey(Key key);
  static bool GetKeyDown(Key key);
  static bool GetKeyUp(Key key);
  // By name: "W", "Escape", "Enter" ("Return"), "Space", "Up", "F11", "Tab"…
  // (case-insensitive). Unknown names read as never pressed.
  static bool GetKey(std::string_view name) { return GetKey(KeyFromName(name)); }
  static bool GetKeyDown(std::string_view name) { return GetKeyDown(KeyFromName(name)); }
  static Key KeyFromName(std::string_view name);
  static std::string_view KeyName(Key key);

  // ---- pointer and touch
  static glm::vec2 MousePosition();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  // Fingers on the screen, in the order they touched down.
  static const std::vector<Finger>& Touches();
  static const Finger* Touch(int64_t id);

  // ---- game controller (the first one connected)
  static bool ControllerConnected();
  // The left stick, right and up positive, each in [-1, 1], dead zone removed.
  static glm::vec2 ControllerLeftStick();
  static bool GetControllerButton(GamepadButton button);
  static bool GetControllerButtonDown(GamepadButton button);
  // "PadA", "PadB", "PadStart", "PadDPadUp"… (case-insensitive); Count when unknown.
  static GamepadButton GamepadButtonFromName(std::string_view name);
  static std::string_view GamepadButtonName(GamepadButton button);  // "PadA"…; "" for Count

  // ---- injection (automation, tests): applied at the next frame's input step
  // False for an unknown key name.
  static bool InjectKey(std::string_view name, bool down);
  static void InjectKey(Key key, bool down);
  // Mouse pointer (id -1) or a finger (any other id), at picture pixels.
  static void InjectPointer(PointerPhase phase, glm::vec2 position, int button = 1, int64_t pointerId = -1);
  static void InjectText(std::string utf8);
  static void InjectStick(glm::vec2 stick);  // as if a controller's left stick were held
  static void InjectControllerButton(GamepadButton button, bool down);  // as if pressed or released

  // ---- listeners, called during the input step in event order
  using PointerListener = std::function<void(const PointerEvent&)>;
  using TextListener = std::function<void(const TextEvent&)>;
  using KeyListener = std::function<void(Key key, bool down)>;
  using ButtonListener = std::function<void(GamepadButton button, bool down)>;  // the controller's
  static int AddPointerListener(PointerListener listener);
  static int AddTextListener(TextListener listener);
  static int AddKeyListener(KeyListener listener);
  static int AddButtonListener(ButtonListener listener);
  static void RemoveListener(int id);
  // Asks the platform for text input (on-screen keyboard, input methods).
  static void SetTextInputActive(bool active);

  // Forgets all state, queued events and listeners (tests, scene teardown).
  static void Reset();
  // Frame plumbing, done by the InputSystem: clears this frame's presses,
  // then applies queued events.
  static void BeginFrame();
  static void ApplyQueued();
};

// Reads the window's events each frame (when given a window) and the injected
// ones. Window events: focus lost/regained -> engine.SetFocus, close ->
// engine.RequestQuit, F11 or Alt+Enter -> fullscreen toggle, lost textures ->
// window.onTexturesLost. Registers itself with the engine while it lives.
class InputSystem : public EngineSystem {
 public:
  explicit InputSystem(Engine& engine, Window* window = nullptr);
  ~InputSystem() override;
  void OnInput() override;

 private:
  void PollWindow();
  Engine& engine_;
  Window* window_;
};

}  // namespace orb
