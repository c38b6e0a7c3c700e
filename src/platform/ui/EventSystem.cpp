/*
 * Turns raw pointer positions, keys and text into handler calls on UI objects. Each pointer id has
 * its own record; a press, move or release raycasts the engine's canvases, updates hover, then
 * sends press, drag or click events to targets remembered from the press. Keys and text go to the
 * one selected object, or move the selection. Handlers run inside these calls and may feed new
 * events or destroy objects, so state is often updated before a call and checked again after it.
 * The frame end drops pointers to destroyed objects.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace orb::ui {
namespace {

EventSystem* gCurrent = nullptr;

// Walks up from object, which counts as its own ancestor. A null object gives false, so a raycast
// that hit nothing matches no one.
bool IsSelfOrAncestor(const GameObject* ancestor, const GameObject* object) {
  for (const GameObject* o = object; o; o = o->Parent()) {
    if (o == ancestor) return true;
  }
  return false;
}

bool Live(const GameObject* o) { return o && !o->IsDestroyed() && o->activeInHierarchy(); }

}  // namespace

// Remembers the system that was current, so the destructor can hand the place back when systems
// are destroyed in reverse order of construction.
EventSystem::EventSystem(Engine& engine) : engine_(engine), previous_(gCurrent) {
  engine_.AddSystem(*this);
  gCurrent = this;
}

EventSystem::~EventSystem() {
  engine_.RemoveSystem(*this);
  if (gCurrent == this) gCurrent = previous_;
}

EventSystem* EventSystem::Current() { return gCurrent; }

PointerEventData& EventSystem::Data(int pointerId) {
  auto [it, fresh] = pointers_.try_emplace(pointerId);
  if (fresh) it->second.pointerId = pointerId;
  return it->second;
}

// Unlike Data, looking up an unknown id here creates no record.
const PointerEventData* EventSystem::Pointer(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : &it->second;
}

bool EventSystem::IsPointerPressed(int pointerId) const {
  const PointerEventData* d = Pointer(pointerId);
  return d && d->pressed;
}

GameObject* EventSystem::Raycast(glm::vec2 screen) const {
  const auto canvases = Canvas::Sorted(engine_);
  // Sorted lists the bottom canvas first, so walking it backwards lets the topmost canvas with a
  // hit win.
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    Canvas* canvas = *c;
    if (!canvas->IsActiveAndEnabled()) continue;
    // Scale can differ per canvas, so the point is converted for each. With the default reference
    // in a 1280 x 720 window the scale is 2/3, and screen (640, 180) becomes (960, 810).
    const glm::vec2 point = canvas->ScreenToCanvas(screen);
    GameObject* hit = nullptr;
    ForEachInDrawOrder(canvas->gameObject(), [&](GameObject& object) {
      for (const auto& component : object.Components()) {
        auto* graphic = dynamic_cast<Graphic*>(component.get());
        if (graphic && graphic->raycastTarget && graphic->IsActiveAndEnabled() && graphic->ContainsCanvasPoint(point)) {
          // No early exit: the walk follows draw order, so the last match is the one drawn on top.
          hit = &object;
        }
      }
    });
    if (hit) return hit;
  }
  return nullptr;
}

// Tests only the centre of the rectangle. A button whose own label covers its centre still counts,
// because the label is a descendant; one covered there by another panel does not.
bool EventSystem::IsReachable(const GameObject& object) const {
  const auto* rt = object.GetComponent<RectTransform>();
  if (!rt || !object.activeInHierarchy()) return false;
  const glm::vec2 centre = rt->ScreenCenter();
  const glm::ivec2 screen = Canvas::ScreenSize();
  if (centre.x < 0 || centre.y < 0 || centre.x > screen.x || centre.y > screen.y) return false;
  return IsSelfOrAncestor(&object, Raycast(centre));
}

// Objects that contain both the old and the new target get no events. Moving from child B to child
// C of the same parent A exits B and enters C, while A stays entered. With a null hit there is no
// common ancestor and the whole old chain is exited.
void EventSystem::ProcessMove(PointerEventData& data, GameObject* hit) {
  data.pointerCurrentRaycast = hit;
  if (hit == data.pointerEnter) return;
  GameObject* common = nullptr;
  for (GameObject* a = data.pointerEnter; a; a = a->Parent()) {
    if (IsSelfOrAncestor(a, hit)) {
      common = a;
      break;
    }
  }
  for (GameObject* o = data.pointerEnter; o && o != common; o = o->Parent()) {
    Execute<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
  }
  data.pointerEnter = hit;
  for (GameObject* o = hit; o && o != common; o = o->Parent()) {
    Execute<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
  }
}

void EventSystem::ProcessDrag(PointerEventData& data) {
  if (!Live(data.pointerDrag)) return;
  if (!data.dragging) {
    // Distance is measured from the press point, not the last move, so slow movement adds up. With
    // a threshold of 10, going from (100, 100) to (106, 108) is exactly 10 and starts the drag.
    if (glm::distance(data.position, data.pressPosition) < dragThreshold) return;
    Execute<IBeginDragHandler>(data.pointerDrag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
    data.dragging = true;
  }
  // The drag took the pointer over from whatever was pressed.
  if (data.pointerPress && data.pointerPress != data.pointerDrag) {
    GameObject* press = data.pointerPress;
    // Cleared before the call so that EndPointer does not send a second OnPointerUp. An object
    // that is both pressed and dragged skips this block and can still be clicked.
    data.pointerPress = nullptr;
    data.eligibleForClick = false;
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
  }
  // Checked again because the handlers above may have destroyed or deactivated the drag target.
  if (Live(data.pointerDrag)) {
    Execute<IDragHandler>(data.pointerDrag, [&](IDragHandler& h) { h.OnDrag(data); });
  }
}

void EventSystem::PointerDown(int pointerId, glm::vec2 screen) {
  PointerEventData& data = Data(pointerId);
  if (data.pressed) EndPointer(data, false);  // a second press without a release
  // EndPointer without a release erases the record, so the earlier reference must not be used from
  // here on.
  PointerEventData& d = Data(pointerId);
  d.delta = screen - d.position;
  d.position = screen;
  d.pressPosition = screen;
  d.pressed = true;
  d.eligibleForClick = true;
  d.dragging = false;
  // Cleared before any handler runs, so a drag target found set further down is a claim made
  // during this press.
  d.pointerDrag = nullptr;
  d.pointerPress = nullptr;
  d.pointerClick = nullptr;
  GameObject* hit = Raycast(screen);
  ProcessMove(d, hit);

  // A press focuses an input field; other controls get the keyboard focus
  // only from Tab, so the arrows keep steering after a button was clicked.
  GameObject* focus = FindHandler<Selectable>(hit);
  SetSelected(focus && focus->GetComponent<InputField>() ? focus : nullptr);

  GameObject* press = FindHandler<IPointerDownHandler>(hit);
  if (press) Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
  d.pointerClick = FindHandler<IPointerClickHandler>(hit);
  // Falling back to the click target lets a drag cancel the press even when nothing handles
  // pointer down.
  d.pointerPress = press ? press : d.pointerClick;
  // A handler may have claimed the drag already; else the nearest drag handler may take it.
  if (!d.pointerDrag) {
    d.dragging = false;
    d.pointerDrag = FindHandler<IDragHandler>(hit);
  }
}

void EventSystem::PointerMove(int pointerId, glm::vec2 screen) {
  PointerEventData& d = Data(pointerId);
  d.delta = screen - d.position;
  d.position = screen;
  ProcessMove(d, Raycast(screen));
  if (d.pressed) {
    // A pointer at rest sends no drag, but the raycast above still updates hover when objects move
    // beneath it.
    if (d.delta != glm::vec2(0.0f)) ProcessDrag(d);
  } else {
    // Nothing is dragged by a pointer that is not pressed.
    d.pointerDrag = nullptr;
    d.dragging = false;
  }
}

void EventSystem::PointerUp(int pointerId, glm::vec2 screen) {
  PointerEventData& d = Data(pointerId);
  d.delta = screen - d.position;
  d.position = screen;
  ProcessMove(d, Raycast(screen));
  // The release position counts as a last move, so a quick swipe with no move event in between
  // still drags.
  if (d.pressed && d.delta != glm::vec2(0.0f)) ProcessDrag(d);
  EndPointer(d, true);
}

void EventSystem::PointerCancel(int pointerId) {
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end()) return;
  EndPointer(it->second, false);
}

void EventSystem::EndPointer(PointerEventData& data, bool release) {
  const int id = data.pointerId;
  if (data.pressed) {
    GameObject* press = data.pointerPress;
    GameObject* click = data.pointerClick;
    GameObject* drag = data.dragging ? data.pointerDrag : nullptr;
    // A click needs a real release, no drag that took over the press, and an object now under the
    // pointer that resolves to the same click target as at the press.
    const bool clicked = release && data.eligibleForClick && click &&
                         FindHandler<IPointerClickHandler>(data.pointerCurrentRaycast) == click;
    // Cleared before the handlers run, so finding it set again afterwards means that one of them
    // started a new press.
    data.pressed = false;
    if (press) Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    if (clicked) Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    if (drag) Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
  }
  // Handlers may have fed new events; look the pointer up again.
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  PointerEventData& d = it->second;
  if (d.pressed) return;  // pressed again from a handler
  d.eligibleForClick = false;
  d.pointerPress = nullptr;
  d.pointerClick = nullptr;
  d.pointerDrag = nullptr;
  d.dragging = false;
  if (id != kMousePointer || !release) {
    // A finger that lifts is gone: it leaves whatever it was over.
    ProcessMove(d, nullptr);
    pointers_.erase(id);
  }
}

// The new selection is stored before OnDeselect runs. If that handler selects something else, the
// check before OnSelect fails and the outdated object is not notified.
void EventSystem::SetSelected(GameObject* object) {
  if (object == selected_) return;
  GameObject* old = selected_;
  selected_ = object;
  if (Live(old)) Execute<Selectable>(old, [](Selectable& s) { s.OnDeselect(); });
  if (Live(object) && selected_ == object) Execute<Selectable>(object, [](Selectable& s) { s.OnSelect(); });
}

// The result runs in draw order from the bottom canvas up, which is the order Next and Previous
// follow. Each interactable candidate costs a full raycast.
std::vector<Selectable*> EventSystem::NavigableSelectables() const {
  std::vector<Selectable*> out;
  for (Canvas* canvas : Canvas::Sorted(engine_)) {
    if (!canvas->IsActiveAndEnabled()) continue;
    ForEachInDrawOrder(canvas->gameObject(), [&](GameObject& object) {
      auto* s = object.GetComponent<Selectable>();
      if (s && s->IsInteractable() && IsReachable(object)) out.push_back(s);
    });
  }
  return out;
}

void EventSystem::Navigate(NavKey key) {
  InputField* field = nullptr;
  if (Live(selected_)) {
    field = selected_->GetComponent<InputField>();
    // A selected field without focus is treated like any other control, so the arrows can leave
    // it.
    if (field && !field->isFocused()) field = nullptr;
  }
  switch (key) {
    case NavKey::Backspace:
    case NavKey::Delete:
    case NavKey::Home:
    case NavKey::End:
      if (field) field->HandleKey(key);
      return;
    case NavKey::Submit:
      if (Live(selected_)) Execute<Selectable>(selected_, [](Selectable& s) {
          if (s.IsInteractable()) s.OnSubmit();
        });
      return;
    case NavKey::Cancel:
      // The first Cancel only leaves the field; the callback runs when no field is being edited.
      if (field) {
        SetSelected(nullptr);
        return;
      }
      if (cancel_) cancel_();
      return;
    default:
      break;
  }
  // Left and Right move within the field, while Up and Down go on to change the selection.
  if (field && (key == NavKey::Left || key == NavKey::Right)) {
    field->HandleKey(key);
    return;
  }
  const auto candidates = NavigableSelectables();
  if (candidates.empty()) return;
  int current = -1;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (&candidates[i]->gameObject() == selected_) current = static_cast<int>(i);
  }
  const int n = static_cast<int>(candidates.size());
  if (key == NavKey::Next || key == NavKey::Previous) {
    int next = 0;
    // Wraps at both ends: with three candidates, Next from 2 gives 0, and Previous from 0 gives (0
    // + 3 - 1) % 3 = 2. Without a current one, Next takes the first and Previous the last.
    if (current >= 0) next = key == NavKey::Next ? (current + 1) % n : (current + n - 1) % n;
    else if (key == NavKey::Previous) next = n - 1;
    SetSelected(&candidates[next]->gameObject());
    return;
  }
  if (current < 0) {
    SetSelected(&candidates[0]->gameObject());
    return;
  }
  // Canvas coordinates have y up, so Up is positive.
  glm::vec2 dir(0.0f);
  if (key == NavKey::Up) dir = {0, 1};
  if (key == NavKey::Down) dir = {0, -1};
  if (key == NavKey::Left) dir = {-1, 0};
  if (key == NavKey::Right) dir = {1, 0};
  auto centreOf = [](const Selectable* s) {
    // Not null for candidates, since IsReachable rejects objects without a RectTransform.
    const auto* rt = s->gameObject().GetComponent<RectTransform>();
    return rt->LocalToCanvas(rt->LocalRect().center());
  };
  const glm::vec2 from = centreOf(candidates[current]);
  Selectable* best = nullptr;
  float bestScore = 0.0f;
  for (int i = 0; i < n; ++i) {
    if (i == current) continue;
    const glm::vec2 v = centreOf(candidates[i]) - from;
    const float along = glm::dot(v, dir);
    // Drops targets beside or behind, and also one with the same centre, which would divide by
    // zero below.
    if (along <= 0.0f) continue;
    // Prefer close targets straight ahead.
    const float score = along / glm::dot(v, v);
    // Going right, an offset of (100, 0) scores 0.01, (150, 0) about 0.0067 and (60, 80) 0.006. On
    // a tie the earlier candidate stays.
    if (score > bestScore) {
      bestScore = score;
      best = candidates[i];
    }
  }
  if (best) SetSelected(&best->gameObject());
}

void EventSystem::TextInput(std::string_view utf8) {
  if (!Live(selected_)) return;
  if (auto* field = selected_->GetComponent<InputField>(); field && field->isFocused()) field->InsertText(utf8);
}

void EventSystem::TextEditing(std::string_view utf8) {
  if (!Live(selected_)) return;
  if (auto* field = selected_->GetComponent<InputField>(); field && field->isFocused()) field->SetComposition(utf8);
}

// Works without calling any handler: a cleared drag gets no OnEndDrag and a cleared selection no
// OnDeselect.
void EventSystem::ClearObject(GameObject* object) {
  for (auto& [id, d] : pointers_) {
    for (GameObject** p : {&d.pointerCurrentRaycast, &d.pointerEnter, &d.pointerPress, &d.pointerClick, &d.pointerDrag}) {
      if (*p == object) *p = nullptr;
    }
    if (!d.pointerDrag) d.dragging = false;
  }
  if (selected_ == object) selected_ = nullptr;
}

void EventSystem::OnFrameEnd() {
  // Objects destroyed in this frame are freed after this: forget them now.
  std::vector<GameObject*> gone;
  // Collects first and clears afterwards. An object held in several slots is listed more than
  // once, which is harmless because clearing it again finds nothing.
  for (auto& [id, d] : pointers_) {
    for (GameObject* p : {d.pointerCurrentRaycast, d.pointerEnter, d.pointerPress, d.pointerClick, d.pointerDrag}) {
      if (p && p->IsDestroyed()) gone.push_back(p);
    }
  }
  if (selected_ && selected_->IsDestroyed()) gone.push_back(selected_);
  for (GameObject* o : gone) ClearObject(o);
}

}  // namespace orb::ui
