#pragma once
// Pointer events of the UI, routed to the top-most raycast target.
//
// Mouse and touch fingers both drive it; each pointer has its own event data.
// A hit is the last-drawn active Graphic with raycastTarget set under the
// point (canvases by sortingOrder, then hierarchy order). From the hit the
// event bubbles up the parents to the first object with a component that
// handles it; Graphics without raycastTarget are never hit, and nothing below
// the top-most target receives the event.
//
// Per pointer:
//   move   exit/enter for the objects left and entered; then, while pressed,
//          the drag (begin drag after dragThreshold, then drag)
//   down   pointer down to the first down handler (or click handler) above the hit
//   up     pointer up to the pressed object; click when released over the same
//          click handler and no drag took over; end of drag to the dragged object
//
// A handler can claim the drag of the current pointer from any event (a
// joystick does it on enter): set data.pointerDrag to its object and
// data.dragging = true. From then on the pointer's moves go to that object's
// drag handlers, and the release to its end-of-drag handlers.
//
// Keyboard navigation: a press focuses an input field and takes the focus
// from anything else. Tab / Shift+Tab move the focus along the interactable
// selectables in draw order, arrows to the nearest one in that direction,
// Enter clicks the focused button, Escape calls the cancel hook (the menu
// closes its open panel there). Only selectables that a pointer could reach
// at their centre take part, so covered or off-screen controls are skipped.
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace orb::ui {

class Selectable;

struct PointerEventData {
  int pointerId = 0;
  glm::vec2 position{0.0f};       // screen pixels, origin top-left
  glm::vec2 delta{0.0f};          // since the previous event of this pointer
  glm::vec2 pressPosition{0.0f};  // where the press happened
  GameObject* pointerCurrentRaycast = nullptr;  // the top-most target under the pointer
  GameObject* pointerEnter = nullptr;           // last object entered
  GameObject* pointerPress = nullptr;           // object that took the press
  GameObject* pointerClick = nullptr;           // click handler found at the press
  GameObject* pointerDrag = nullptr;            // object that receives drag events
  bool dragging = false;
  bool pressed = false;
  bool eligibleForClick = false;
  // The press event's camera: the UI draws in screen space, so there is none.
  const void* pressEventCamera = nullptr;
};

struct IPointerEnterHandler {
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& data) = 0;
};
struct IPointerExitHandler {
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& data) = 0;
};
struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& data) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& data) = 0;
};

enum class NavKey { Next, Previous, Up, Down, Left, Right, Submit, Cancel, Backspace, Delete, Home, End };

// The UI's input router for one engine. Feed it pointer, key and text input
// (the window does, once per frame, before the frame's components run); it
// also keeps the pointers it holds valid when objects are destroyed.
class EventSystem : public EngineSystem {
 public:
  static constexpr int kMousePointer = -1;

  explicit EventSystem(Engine& engine);
  ~EventSystem() override;
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // The event system of the running engine (the last one constructed that lives).
  static EventSystem* Current();

  // Pixels a pressed pointer moves before a drag begins.
  float dragThreshold = 10.0f;

  // --- pointers (screen pixels, origin top-left). Touch pointers vanish on
  // release; the mouse stays and keeps hovering.
  void PointerDown(int pointerId, glm::vec2 screen);
  void PointerMove(int pointerId, glm::vec2 screen);
  void PointerUp(int pointerId, glm::vec2 screen);
  // A pointer that is gone without a release (window lost focus): ends its drag.
  void PointerCancel(int pointerId);
  bool IsPointerPressed(int pointerId) const;
  const PointerEventData* Pointer(int pointerId) const;

  // --- hit test: the top-most raycast target under a screen point, or null.
  GameObject* Raycast(glm::vec2 screen) const;
  // Whether a pointer at the object's centre would reach it (it or a child is the hit).
  bool IsReachable(const GameObject& object) const;

  // --- keyboard
  void Navigate(NavKey key);
  // Text typed or committed by the input method, for the focused input field.
  void TextInput(std::string_view utf8);
  // The input method's uncommitted text (shown in the field, not yet part of it).
  void TextEditing(std::string_view utf8);
  // Called on Escape (the menu closes the open panel); empty by default.
  void SetCancelHandler(std::function<void()> handler) { cancel_ = std::move(handler); }

  // --- focus
  GameObject* Selected() const { return selected_; }
  void SetSelected(GameObject* object);
  // The interactable selectables a keyboard can reach, in draw order.
  std::vector<Selectable*> NavigableSelectables() const;

  Engine& engine() const { return engine_; }

  void OnFrameEnd() override;

 private:
  PointerEventData& Data(int pointerId);
  void ProcessMove(PointerEventData& data, GameObject* hit);
  void ProcessDrag(PointerEventData& data);
  void EndPointer(PointerEventData& data, bool release);
  void ClearObject(GameObject* object);

  Engine& engine_;
  EventSystem* previous_ = nullptr;
  std::map<int, PointerEventData> pointers_;
  GameObject* selected_ = nullptr;
  std::function<void()> cancel_;
};

// Calls fn(handler) on every active, enabled component of object that is a T.
// Returns whether there was one.
template <typename T, typename Fn>
bool Execute(GameObject* object, Fn&& fn) {
  if (!object || object->IsDestroyed() || !object->activeInHierarchy()) return false;
  bool any = false;
  // A copy: a handler may add components.
  std::vector<Component*> components;
  for (const auto& c : object->Components()) components.push_back(c.get());
  for (Component* c : components) {
    if (!c->IsActiveAndEnabled()) continue;
    if (T* handler = dynamic_cast<T*>(c)) {
      any = true;
      fn(*handler);
    }
  }
  return any;
}

// The first object from start up through its parents with an active T.
template <typename T>
GameObject* FindHandler(GameObject* start) {
  for (GameObject* o = start; o; o = o->Parent()) {
    if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
    for (const auto& c : o->Components()) {
      if (c->IsActiveAndEnabled() && dynamic_cast<T*>(c.get())) return o;
    }
  }
  return nullptr;
}

}  // namespace orb::ui
