#pragma once
// The UI in the running program: draws every canvas over the world (as a
// renderer overlay) and feeds the event system from the platform's input
// (mouse, fingers, keys, typed and input-method text).
//
//   InputSystem input(engine, window);
//   Renderer renderer(engine, window);
//   ui::UiSystem ui(engine, &renderer, window);   // renderer may be null (headless)
//   ui.events().SetCancelHandler([&] { menu.CloseOpenPanel(); });
//
// Keys: Tab / Shift+Tab move the focus; arrows and Enter act only while a
// control has the focus (the arrows also steer the blob), Escape always goes
// to the cancel hook; Backspace, Delete, Home and End edit a focused field.
#include <map>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/render/TextRasterizer.h"
#include "platform/ui/EventSystem.h"

namespace orb {
class Renderer;
class Window;
}  // namespace orb

namespace orb::ui {

class UiSystem : public EngineSystem {
 public:
  UiSystem(Engine& engine, Renderer* renderer, Window* window = nullptr);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  EventSystem& events() { return events_; }
  // Keyboard navigation on or off (a match may turn it off).
  bool navigationEnabled = true;

  void OnInput() override;

 private:
  int FingerSlot(int64_t finger);

  Engine& engine_;
  Renderer* renderer_;
  Window* window_;
  EventSystem events_;
  int overlay_ = 0;
  std::vector<int> listeners_;
  std::map<int64_t, int> fingers_;
  int nextFinger_ = 0;
};

// Draws every active canvas of the engine into the renderer's picture.
void DrawCanvases(Engine& engine, Renderer& renderer);

class Text;
// The style a text is drawn with on the current screen (Canvas::ScreenSize):
// its size in pixels, fitted to its rectangle when it shrinks to fit, and its
// wrap width. Its colour is the text's own, without a button's tint.
TextStyle DrawnTextStyle(const Text& text);

}  // namespace orb::ui
