/*
 * Turns window events and injected ones into one set of readings that can be polled, and tells
 * listeners about them. Window events go from PollWindow straight to Apply, while injected ones
 * wait in a queue that ApplyQueued drains into the same Apply, so both follow the same rules.
 * Everything is held in the one State behind S(). OnInput fixes the order of a frame: BeginFrame
 * clears the one-frame flags, then the window is polled, then the queue is drained.
 */
#include "platform/render/Input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <deque>
#include <utility>

#include "platform/core/Log.h"
#include "platform/render/Window.h"

namespace orb {
namespace {

constexpr int kKeys = static_cast<int>(Key::Count);
constexpr int kButtons = static_cast<int>(GamepadButton::Count);
// Window events use SDL's button number as the index, and SDL counts from 1 for the left button,
// so slot 0 is only reached by injected events.
constexpr int kMouseButtons = 8;
constexpr float kStickDeadZone = 0.15f;

// Indexed by the value of Key, so the order must follow that enum. Too many names fail to compile,
// but too few leave empty names at the end.
constexpr std::array<std::string_view, kKeys> kKeyNames = {
    "Unknown", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Up", "Down", "Left", "Right", "Escape", "Enter", "Space", "Tab", "Backspace", "Delete", "Home", "End",
    "PageUp", "PageDown", "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

// Indexed by the value of GamepadButton and searched by name as well, so the order must follow
// that enum too.
constexpr std::array<std::string_view, kButtons> kPadNames = {
    "PadA", "PadB", "PadX", "PadY", "PadBack", "PadStart", "PadLeftShoulder", "PadRightShoulder",
    "PadDPadUp", "PadDPadDown", "PadDPadLeft", "PadDPadRight"};

// The type says which of the other fields count; the rest keep their defaults. KeyChange and
// Button share the down field.
struct InputEvent {
  enum Type { KeyChange, Pointer, Text, Button, Stick } type = KeyChange;
  Key key = Key::Unknown;
  bool down = false;
  PointerEvent pointer;
  TextEvent text;
  GamepadButton button = GamepadButton::A;
  glm::vec2 stick{0.0f};
};

template <typename Fn>
struct ListenerList {
  std::vector<std::pair<int, Fn>> items;
};

// The held arrays last until a release, while the down and up arrays mark changes and last until
// the next BeginFrame.
struct State {
  std::array<bool, kKeys> held{}, down{}, up{};
  std::array<bool, kMouseButtons> mouseHeld{}, mouseDown{}, mouseUp{};
  glm::vec2 mouse{0.0f};
  std::vector<Finger> fingers;
  std::array<bool, kButtons> padHeld{}, padDown{};
  // The two sticks are kept apart because polling the device overwrites this one each frame and
  // would wipe out an injected value.
  glm::vec2 sdlStick{0.0f};
  glm::vec2 injectedStick{0.0f};
  SDL_GameController* controller = nullptr;
  // Minus one is SDL's value for no joystick, so it matches no real instance id.
  SDL_JoystickID controllerId = -1;
  std::deque<InputEvent> queue;
  ListenerList<Input::PointerListener> pointerListeners;
  ListenerList<Input::TextListener> textListeners;
  ListenerList<Input::KeyListener> keyListeners;
  ListenerList<Input::ButtonListener> buttonListeners;
  int nextListener = 1;
};

State& S() {
  static State state;
  return state;
}

// Unknown and out-of-range keys share slot 0. Apply refuses that slot, so it stays false, and the
// array access stays in range.
int Index(Key key) {
  const int i = static_cast<int>(key);
  return i > 0 && i < kKeys ? i : 0;
}

template <typename List, typename... Args>
void Notify(const List& list, const Args&... args) {
  // Because of the copy, a listener removed during a round may still be called once in that round.
  const auto copy = list.items;  // a listener may add or remove listeners
  for (const auto& [id, fn] : copy) fn(args...);
}

// The one place every event, real or injected, changes the state.
void Apply(const InputEvent& e) {
  // A key or button event that changes nothing returns before Notify, so those listeners hear
  // changes only. Text and pointer moves are passed on even when they repeat.
  State& s = S();
  switch (e.type) {
    case InputEvent::KeyChange: {
      const int i = Index(e.key);
      if (i == 0) return;
      if (e.down == s.held[i]) return;  // auto-repeat, or a release without press
      // Held and the one-frame flags are set separately so that a quick tap is not lost: press and
      // release in one frame leave held false, but both down and up true.
      s.held[i] = e.down;
      (e.down ? s.down : s.up)[i] = true;
      Notify(s.keyListeners, e.key, e.down);
      break;
    }
    case InputEvent::Pointer: {
      const PointerEvent& p = e.pointer;
      // Pointer id -1 is the mouse; other ids are fingers.
      if (p.pointerId == -1) {
        s.mouse = p.position;
        // A button number outside the table skips the readings, but the event still reaches the
        // listeners.
        if (p.phase != PointerPhase::Move && p.button >= 0 && p.button < kMouseButtons) {
          const bool press = p.phase == PointerPhase::Down;
          // A repeated press or release stops here, after the position has been taken.
          if (press == s.mouseHeld[p.button]) return;
          s.mouseHeld[p.button] = press;
          (press ? s.mouseDown : s.mouseUp)[p.button] = true;
        }
      } else {
        auto it = std::find_if(s.fingers.begin(), s.fingers.end(), [&](const Finger& f) { return f.id == p.pointerId; });
        if (p.phase == PointerPhase::Down) {
          if (it != s.fingers.end()) return;
          // The last field marks a new touch and is cleared by the next BeginFrame.
          s.fingers.push_back({p.pointerId, p.position, true});
        } else if (it == s.fingers.end()) {
          return;  // a finger we never saw go down
        } else if (p.phase == PointerPhase::Move) {
          it->position = p.position;
        } else {
          // The finger leaves the list before listeners hear of the release. One that goes down
          // and up within a frame is therefore missing from Touches afterwards and is seen by
          // listeners only.
          s.fingers.erase(it);
        }
      }
      Notify(s.pointerListeners, p);
      break;
    }
    case InputEvent::Text:
      Notify(s.textListeners, e.text);
      break;
    case InputEvent::Button: {
      const int i = static_cast<int>(e.button);
      if (i < 0 || i >= kButtons || s.padHeld[i] == e.down) return;
      s.padHeld[i] = e.down;
      // Only presses have a one-frame flag here; a release shows in padHeld and through the
      // listeners.
      if (e.down) s.padDown[i] = true;
      Notify(s.buttonListeners, e.button, e.down);
      break;
    }
    case InputEvent::Stick:
      // The value stays until another stick event replaces it, and no listener is told.
      s.injectedStick = e.stick;
      break;
  }
}

// Scancodes name a key's place on the keyboard, not the letter its layout gives. The range
// arithmetic needs A to Z, Num1 to Num9 and F1 to F12 to be consecutive in Key.
Key KeyFromScancode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
  // SDL places 0 after 9, so 0 is handled in the switch below. The 3 key is two past
  // SDL_SCANCODE_1 and becomes Num1 + 2, which is Num3.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + (code - SDL_SCANCODE_1));
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
  switch (code) {
    case SDL_SCANCODE_0: return Key::Num0;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    default: return Key::Unknown;
  }
}

// Returns false and leaves out untouched for buttons that have no GamepadButton, such as stick
// clicks.
bool PadButton(Uint8 sdlButton, GamepadButton& out) {
  switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: out = GamepadButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: out = GamepadButton::B; return true;
    case SDL_CONTROLLER_BUTTON_X: out = GamepadButton::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: out = GamepadButton::Y; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = GamepadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_START: out = GamepadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = GamepadButton::LeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = GamepadButton::RightShoulder; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = GamepadButton::DPadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = GamepadButton::DPadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = GamepadButton::DPadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = GamepadButton::DPadRight; return true;
    default: return false;
  }
}

void OpenController(int deviceIndex) {
  State& s = S();
  // One controller is used at a time; others are passed over until it is closed.
  if (s.controller != nullptr || !SDL_IsGameController(deviceIndex)) return;
  s.controller = SDL_GameControllerOpen(deviceIndex);
  if (s.controller == nullptr) {
    Log::Warn("cannot open game controller {}: {}", deviceIndex, SDL_GetError());
    return;
  }
  // Later button and removal events carry this instance id, not the device index used for opening,
  // so it is kept for comparing.
  s.controllerId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s.controller));
  const char* name = SDL_GameControllerName(s.controller);
  Log::Info("game controller connected: {}", name ? name : "unnamed");
}

void CloseController(SDL_JoystickID id) {
  State& s = S();
  if (s.controller == nullptr || id != s.controllerId) return;
  SDL_GameControllerClose(s.controller);
  s.controller = nullptr;
  s.controllerId = -1;
  // No release events will come from a device that is gone, so held buttons are dropped here,
  // without telling the button listeners.
  s.padHeld.fill(false);
  s.sdlStick = {0.0f, 0.0f};
  Log::Info("game controller disconnected");
  // Another one may still be plugged in.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
}

float StickAxis(Sint16 raw) {
  // The raw range reaches -32768, slightly past -1 after the division, hence the clamp.
  const float v = std::clamp(raw / 32767.0f, -1.0f, 1.0f);
  if (std::abs(v) < kStickDeadZone) return 0.0f;
  // Stretches what lies beyond the dead zone to 0..1, so the value grows from zero at its edge
  // instead of jumping: 0.575 gives (0.575 - 0.15) / 0.85 = 0.5. The sign is put back last.
  return std::copysign((std::abs(v) - kStickDeadZone) / (1.0f - kStickDeadZone), v);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter because tolower is undefined for negative values, which a plain char
           // can hold for bytes outside ASCII.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// ---------------------------------------------------------------- keys

bool Input::GetKey(Key key) { return S().held[Index(key)] && Index(key) != 0; }
bool Input::GetKeyDown(Key key) { return S().down[Index(key)] && Index(key) != 0; }
bool Input::GetKeyUp(Key key) { return S().up[Index(key)] && Index(key) != 0; }

// Looks through the main names first, then the aliases, ignoring case. For example, esc matches no
// main name and is then found as an alias of Escape.
Key Input::KeyFromName(std::string_view name) {
  static constexpr std::pair<std::string_view, Key> kAliases[] = {
      {"Return", Key::Enter}, {"Esc", Key::Escape},  {"UpArrow", Key::Up},     {"DownArrow", Key::Down},
      {"LeftArrow", Key::Left}, {"RightArrow", Key::Right}, {"Shift", Key::LeftShift}, {"Ctrl", Key::LeftCtrl},
      {"Control", Key::LeftCtrl}, {"Alt", Key::LeftAlt}, {"Del", Key::Delete},  {"Alpha0", Key::Num0}};
  for (int i = 1; i < kKeys; ++i) {
    if (EqualsIgnoreCase(name, kKeyNames[i])) return static_cast<Key>(i);
  }
  for (const auto& [alias, key] : kAliases) {
    if (EqualsIgnoreCase(name, alias)) return key;
  }
  return Key::Unknown;
}

// Out-of-range values go through slot 0 and come back as Unknown.
std::string_view Input::KeyName(Key key) { return kKeyNames[Index(key)]; }

// ---------------------------------------------------------------- pointer and touch

glm::vec2 Input::MousePosition() { return S().mouse; }
// The range check must come first, since it guards the array access.
bool Input::GetMouseButton(int b) { return b >= 0 && b < kMouseButtons && S().mouseHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kMouseButtons && S().mouseDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kMouseButtons && S().mouseUp[b]; }
// This is the live list, not a snapshot: applying events adds and erases entries.
const std::vector<Finger>& Input::Touches() { return S().fingers; }
const Finger* Input::Touch(int64_t id) {
  for (const Finger& f : S().fingers) {
    // The pointer leads into the live finger list, so it must not be kept past the next applied
    // events.
    if (f.id == id) return &f;
  }
  return nullptr;
}

// ---------------------------------------------------------------- controller

bool Input::ControllerConnected() { return S().controller != nullptr; }
glm::vec2 Input::ControllerLeftStick() {
  const State& s = S();
  // An injected stick wins while it is not zero; injecting (0, 0) hands control back to the
  // device.
  return s.injectedStick != glm::vec2(0.0f) ? s.injectedStick : s.sdlStick;
}
bool Input::GetControllerButton(GamepadButton b) {
  const int i = static_cast<int>(b);
  return i >= 0 && i < kButtons && S().padHeld[i];
}
bool Input::GetControllerButtonDown(GamepadButton b) {
  const int i = static_cast<int>(b);
  return i >= 0 && i < kButtons && S().padDown[i];
}
GamepadButton Input::GamepadButtonFromName(std::string_view name) {
  for (int i = 0; i < kButtons; ++i) {
    if (EqualsIgnoreCase(name, kPadNames[i])) return static_cast<GamepadButton>(i);
  }
  // Count stands for no match, because index 0 is a real button, PadA.
  return GamepadButton::Count;
}
std::string_view Input::GamepadButtonName(GamepadButton button) {
  const int i = static_cast<int>(button);
  return i >= 0 && i < kButtons ? kPadNames[i] : std::string_view();
}

// ---------------------------------------------------------------- injection

bool Input::InjectKey(std::string_view name, bool down) {
  // False means the name is unknown and nothing was queued; true means only that the event was
  // queued.
  const Key key = KeyFromName(name);
  if (key == Key::Unknown) return false;
  InjectKey(key, down);
  return true;
}

// The readings do not change until ApplyQueued runs, so GetKey right after this call still gives
// the old answer.
void Input::InjectKey(Key key, bool down) {
  InputEvent e;
  e.type = InputEvent::KeyChange;
  e.key = key;
  e.down = down;
  S().queue.push_back(e);
}

// The position is stored as given, so it must already be in drawable pixels, like those PollWindow
// produces. An id of -1 acts as the mouse.
void Input::InjectPointer(PointerPhase phase, glm::vec2 position, int button, int64_t pointerId) {
  InputEvent e;
  e.type = InputEvent::Pointer;
  e.pointer = {phase, pointerId, button, position};
  S().queue.push_back(e);
}

void Input::InjectText(std::string utf8) {
  InputEvent e;
  e.type = InputEvent::Text;
  e.text.text = std::move(utf8);
  S().queue.push_back(std::move(e));
}

void Input::InjectControllerButton(GamepadButton button, bool down) {
  InputEvent e;
  e.type = InputEvent::Button;
  e.button = button;
  e.down = down;
  S().queue.push_back(e);
}

void Input::InjectStick(glm::vec2 stick) {
  InputEvent e;
  e.type = InputEvent::Stick;
  // Each axis is limited by itself, so (2, -0.5) becomes (1, -0.5) and a diagonal (1, 1) stays
  // longer than 1.
  e.stick = glm::clamp(stick, glm::vec2(-1.0f), glm::vec2(1.0f));
  S().queue.push_back(e);
}

// ---------------------------------------------------------------- listeners

int Input::AddPointerListener(PointerListener listener) {
  // The four kinds of listener draw ids from one counter, so an id belongs to a single list and
  // RemoveListener needs no kind.
  const int id = S().nextListener++;
  S().pointerListeners.items.emplace_back(id, std::move(listener));
  return id;
}
int Input::AddTextListener(TextListener listener) {
  const int id = S().nextListener++;
  S().textListeners.items.emplace_back(id, std::move(listener));
  return id;
}
int Input::AddKeyListener(KeyListener listener) {
  const int id = S().nextListener++;
  S().keyListeners.items.emplace_back(id, std::move(listener));
  return id;
}
int Input::AddButtonListener(ButtonListener listener) {
  const int id = S().nextListener++;
  S().buttonListeners.items.emplace_back(id, std::move(listener));
  return id;
}
// Tries the id on all four lists; an id that is in none of them changes nothing.
void Input::RemoveListener(int id) {
  State& s = S();
  auto drop = [id](auto& list) { std::erase_if(list.items, [id](const auto& item) { return item.first == id; }); };
  drop(s.pointerListeners);
  drop(s.textListeners);
  drop(s.keyListeners);
  drop(s.buttonListeners);
}

void Input::SetTextInputActive(bool active) {
  // Text input belongs to SDL's video part, so without it, as in a run without a window, the call
  // does nothing.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (active) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void Input::Reset() {
  State& s = S();
  SDL_GameController* controller = s.controller;
  const SDL_JoystickID id = s.controllerId;
  // This also drops the listeners and the queued events and starts ids at 1 again, so an id from
  // before a Reset must not be used after it.
  s = State();
  s.controller = controller;  // the device stays open; only the readings go
  s.controllerId = id;
}

// Must run before the frame's events are applied, or it would wipe the changes they mark. Held
// readings are left as they are.
void Input::BeginFrame() {
  State& s = S();
  s.down.fill(false);
  s.up.fill(false);
  s.mouseDown.fill(false);
  s.mouseUp.fill(false);
  s.padDown.fill(false);
  for (Finger& f : s.fingers) f.down = false;
}

void Input::ApplyQueued() {
  State& s = S();
  while (!s.queue.empty()) {
    InputEvent e = std::move(s.queue.front());
    // The event is taken off the queue before Apply because a listener may inject more. Those go
    // to the back and are handled in this same loop, so a listener that answers each event with a
    // new one would keep it from ending.
    s.queue.pop_front();
    Apply(e);
  }
}

// ---------------------------------------------------------------- the input system

InputSystem::InputSystem(Engine& engine, Window* window) : engine_(engine), window_(window) {
  engine_.AddSystem(*this);
  // Without a window no SDL events are polled and no controller is opened here, so input comes
  // from injection alone.
  if (window_ != nullptr) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
  }
}

// The engine is called here, so it must outlive the input system.
InputSystem::~InputSystem() { engine_.RemoveSystem(*this); }

void InputSystem::OnInput() {
  Input::BeginFrame();
  if (window_ != nullptr) PollWindow();
  Input::ApplyQueued();
}

void InputSystem::PollWindow() {
  State& s = S();
  // Mouse events come in window coordinates and are multiplied by this to get drawable pixels: at
  // a scale of 2, (100, 50) becomes (200, 100).
  const glm::vec2 scale = window_->PixelScale();
  const glm::vec2 drawable = window_->DrawableSize();
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    InputEvent e;
    // In this switch, break leads to the Apply below, while continue goes on to the next event
    // with nothing to apply.
    switch (ev.type) {
      case SDL_QUIT:
        engine_.RequestQuit();
        continue;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) engine_.SetFocus(false);
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) engine_.SetFocus(true);
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) engine_.RequestQuit();
        continue;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        Log::Info("the GPU lost its textures; re-creating them");
        if (window_->onTexturesLost) window_->onTexturesLost();
        continue;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = ev.type == SDL_KEYDOWN;
        // Auto-repeat is left out so that holding the key does not flip fullscreen over and over.
        // The key press itself still goes on to the game.
        if (down && ev.key.repeat == 0) {
          const bool altEnter = ev.key.keysym.scancode == SDL_SCANCODE_RETURN && (ev.key.keysym.mod & KMOD_ALT);
          if (ev.key.keysym.scancode == SDL_SCANCODE_F11 || altEnter) window_->ToggleFullscreen();
        }
        e.type = InputEvent::KeyChange;
        e.key = KeyFromScancode(ev.key.keysym.scancode);
        e.down = down;
        break;
      }
      case SDL_TEXTINPUT:
        e.type = InputEvent::Text;
        e.text.text = ev.text.text;
        break;
      case SDL_TEXTEDITING:
        e.type = InputEvent::Text;
        // Marks text an input method is still composing, so listeners can tell it from finished
        // text.
        e.text.editing = true;
        e.text.text = ev.edit.text;
        e.text.cursor = ev.edit.start;
        e.text.selectionLength = ev.edit.length;
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID) continue;  // fingers arrive as fingers
        e.type = InputEvent::Pointer;
        e.pointer = {PointerPhase::Move, -1, 0, glm::vec2(ev.motion.x, ev.motion.y) * scale};
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which == SDL_TOUCH_MOUSEID) continue;
        e.type = InputEvent::Pointer;
        e.pointer = {ev.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up, -1, ev.button.button,
                     glm::vec2(ev.button.x, ev.button.y) * scale};
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const PointerPhase phase = ev.type == SDL_FINGERDOWN   ? PointerPhase::Down
                                   : ev.type == SDL_FINGERUP ? PointerPhase::Up
                                                             : PointerPhase::Move;
        // Finger ids are only unique per device; fold the device in.
        const int64_t id = static_cast<int64_t>(ev.tfinger.fingerId) ^ (static_cast<int64_t>(ev.tfinger.touchId) << 32);
        e.type = InputEvent::Pointer;
        // The mask clears the sign bit, so a finger's id can never be -1, the mouse's. SDL gives
        // finger positions as fractions of the window, so 0.5 across a 1280-pixel drawable is 640.
        e.pointer = {phase, id & INT64_MAX, 1, glm::vec2(ev.tfinger.x, ev.tfinger.y) * drawable};
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // SDL gives a device index here, but an instance id in the removal event below, which is
        // what OpenController and CloseController each expect.
        OpenController(ev.cdevice.which);
        continue;
      case SDL_CONTROLLERDEVICEREMOVED:
        CloseController(ev.cdevice.which);
        continue;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        // Events from other controllers are skipped; the button is written straight into the
        // event.
        if (ev.cbutton.which != s.controllerId || !PadButton(ev.cbutton.button, e.button)) continue;
        e.type = InputEvent::Button;
        e.down = ev.type == SDL_CONTROLLERBUTTONDOWN;
        break;
      default:
        continue;
    }
    Apply(e);
  }
  if (s.controller != nullptr) {
    // The stick is read once after the events, so a controller removed in the loop above is no
    // longer asked. SDL's y axis grows downwards and is negated to make up positive.
    s.sdlStick = {StickAxis(SDL_GameControllerGetAxis(s.controller, SDL_CONTROLLER_AXIS_LEFTX)),
                  -StickAxis(SDL_GameControllerGetAxis(s.controller, SDL_CONTROLLER_AXIS_LEFTY))};
  }
}

}  // namespace orb
