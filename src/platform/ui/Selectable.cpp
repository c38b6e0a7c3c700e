/*
 * Tracks hover, press and focus for controls, runs button clicks and edits a single line of UTF-8
 * text. Pointer events set flags from which state and tint are worked out on demand. In an input
 * field, caret and anchor count code points and are turned into byte offsets just before the
 * string is cut or extended. Edits change the string and caret first, then refresh the visible
 * label, and notify listeners last, so listeners see a settled field.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>

#include "platform/ui/RectTransform.h"

namespace orb::ui {
namespace {

std::vector<Selectable*>& Registry() {
  static std::vector<Selectable*> all;
  return all;
}

InputField::TextInputHooks& Hooks() {
  static InputField::TextInputHooks hooks;
  return hooks;
}

// In UTF-8 the bytes after the first of a multi-byte character have the form 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

int CodePointCount(std::string_view s) {
  int n = 0;
  for (char c : s) n += IsContinuation(static_cast<unsigned char>(c)) ? 0 : 1;
  return n;
}

// Gives the byte where code point n starts, clamped to 0 and the string's size. In "aéb" the é
// takes bytes 1 and 2, so n = 2 returns 3, and n = 3 or more returns 4.
size_t CodePointOffset(std::string_view s, int n) {
  if (n <= 0) return 0;
  int seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsContinuation(static_cast<unsigned char>(s[i]))) continue;
    if (seen == n) return i;
    ++seen;
  }
  return s.size();
}

// ---------------------------------------------------------------- Selectable

Selectable::Selectable() { Registry().push_back(this); }
Selectable::~Selectable() {
  auto& all = Registry();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}
const std::vector<Selectable*>& Selectable::All() { return Registry(); }

bool Selectable::IsInteractable() const { return interactable && IsActiveAndEnabled(); }

Graphic* Selectable::TargetGraphic() const {
  return targetGraphic ? targetGraphic : gameObject().GetComponent<Graphic>();
}

// The order of the tests sets the priority. A press shows only while the pointer is also over the
// control; once it slides off, the control looks selected or normal until it returns.
Selectable::State Selectable::CurrentState() const {
  if (!IsInteractable()) return State::Disabled;
  if (pressed_ && hovered_) return State::Pressed;
  if (hovered_) return State::Highlighted;
  const EventSystem* events = EventSystem::Current();
  if (events && events->Selected() == &gameObject()) return State::Selected;
  return State::Normal;
}

Color Selectable::CurrentTint() const {
  switch (CurrentState()) {
    case State::Highlighted: return colors.highlighted;
    case State::Pressed: return colors.pressed;
    case State::Selected: return colors.selected;
    case State::Disabled: return colors.disabled;
    case State::Normal: break;
  }
  return colors.normal;
}

void Selectable::OnPointerEnter(PointerEventData&) { hovered_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { hovered_ = false; }
void Selectable::OnPointerDown(PointerEventData&) { pressed_ = true; }
void Selectable::OnPointerUp(PointerEventData&) { pressed_ = false; }
// Execute skips disabled components, so an exit or up event sent that way would not arrive;
// clearing the flags here keeps the control from coming back highlighted or pressed.
void Selectable::OnDisable() {
  hovered_ = false;
  pressed_ = false;
}

// ---------------------------------------------------------------- Button

void Button::OnPointerClick(PointerEventData&) { Press(); }
void Button::OnSubmit() { Press(); }

bool Button::Press() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

// ---------------------------------------------------------------- InputField

void InputField::SetTextInputHooks(TextInputHooks hooks) { Hooks() = std::move(hooks); }

// Cuts the value to the limit in whole code points, and a limit of 0 or less means none. The caret
// moves to the end even when the text is the same, but listeners hear only of a real change.
void InputField::SetText(std::string value) {
  if (characterLimit > 0 && CodePointCount(value) > characterLimit) {
    value.resize(CodePointOffset(value, characterLimit));
  }
  const bool changed = value != text;
  text = std::move(value);
  caret_ = CodePointCount(text);
  anchor_ = caret_;
  Refresh();
  if (changed) onValueChanged.Invoke(text);
}

void InputField::ActivateInputField() {
  // Selection and click both lead here; the focus test keeps the second call from starting text
  // input again or reselecting the text.
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  // The whole text selected: the first key typed replaces it.
  anchor_ = 0;
  caret_ = CodePointCount(text);
  composition_.clear();
  if (Hooks().start) {
    glm::vec4 rect(0.0f);
    if (const auto* rt = gameObject().GetComponent<RectTransform>()) {
      const Rect r = rt->CanvasRect();
      // Canvas y points up and screen y points down, so the canvas's top edge (max.y) gives the
      // smaller screen y. The hook gets left, top, width and height in pixels, or zeros without a
      // RectTransform.
      const glm::vec2 topLeft = rt->CanvasToScreen({r.min.x, r.max.y});
      const glm::vec2 bottomRight = rt->CanvasToScreen({r.max.x, r.min.y});
      rect = {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
    }
    Hooks().start(rect);
  }
  Refresh();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the hook and the listeners run, so a deactivation they trigger returns at once
  // and the end of the edit is reported once per focus.
  focused_ = false;
  anchor_ = caret_;
  composition_.clear();
  if (Hooks().stop) Hooks().stop();
  Refresh();
  onEndEdit.Invoke(text);
}

void InputField::InsertText(std::string_view utf8) {
  if (!focused_) return;
  std::string clean;
  for (char c : utf8) {
    // One line: control characters (new lines, tabs) are dropped.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean.push_back(c);
  }
  if (clean.empty()) return;
  // Erased before the room is measured, so replaced characters free their space: at limit 5,
  // "abcde" with 2 selected has room for 2, and typing "xyz" inserts "xy".
  const bool erased = EraseSelection();
  if (characterLimit > 0) {
    const int room = characterLimit - CodePointCount(text);
    if (CodePointCount(clean) > room) clean.resize(CodePointOffset(clean, std::max(0, room)));
  }
  if (clean.empty()) {
    // Reached when text set directly is still at or over the limit after the erase. Nothing is
    // inserted, but the text did change, so listeners are told.
    if (erased) {
      Refresh();
      onValueChanged.Invoke(text);
    }
    return;
  }
  composition_.clear();
  text.insert(CodePointOffset(text, caret_), clean);
  caret_ += CodePointCount(clean);
  anchor_ = caret_;
  Refresh();
  onValueChanged.Invoke(text);
}

void InputField::SetComposition(std::string_view utf8) {
  if (!focused_) return;
  // Composing starts a replacement of the selection, as typing does.
  const bool erased = !utf8.empty() && EraseSelection();
  composition_ = std::string(utf8);
  Refresh();
  if (erased) onValueChanged.Invoke(text);
}

// Leaves the refresh and the notification to the caller, so that replacing a selection by typing
// is reported as one change.
bool InputField::EraseSelection() {
  if (!hasSelection()) return false;
  const size_t from = CodePointOffset(text, selectionStart());
  text.erase(from, CodePointOffset(text, selectionEnd()) - from);
  caret_ = anchor_ = selectionStart();
  return true;
}

// A selection is handled first: deleting removes it and Left or Right collapses it. Other keys go
// on to the second switch, and the last line then drops the selection, even for a key that does
// nothing here.
void InputField::HandleKey(NavKey key) {
  if (!focused_) return;
  const int count = CodePointCount(text);
  if (hasSelection()) {
    switch (key) {
      case NavKey::Backspace:
      case NavKey::Delete:
        EraseSelection();
        Refresh();
        onValueChanged.Invoke(text);
        return;
      // Left and Right put the caret at that end of the selection.
      case NavKey::Left: caret_ = anchor_ = selectionStart(); return;
      case NavKey::Right: caret_ = anchor_ = selectionEnd(); return;
      default: break;
    }
  }
  switch (key) {
    case NavKey::Backspace:
      if (caret_ > 0) {
        // Erases a whole code point, not a byte: with the caret after the é of "aé" the offsets
        // are 1 and 3, so two bytes go.
        const size_t from = CodePointOffset(text, caret_ - 1);
        text.erase(from, CodePointOffset(text, caret_) - from);
        --caret_;
        Refresh();
        onValueChanged.Invoke(text);
      }
      break;
    case NavKey::Delete:
      if (caret_ < count) {
        const size_t from = CodePointOffset(text, caret_);
        text.erase(from, CodePointOffset(text, caret_ + 1) - from);
        Refresh();
        onValueChanged.Invoke(text);
      }
      break;
    case NavKey::Left: caret_ = std::max(0, caret_ - 1); break;
    case NavKey::Right: caret_ = std::min(count, caret_ + 1); break;
    case NavKey::Home: caret_ = 0; break;
    case NavKey::End: caret_ = count; break;
    default: break;
  }
  anchor_ = caret_;
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }
void InputField::OnSelect() { ActivateInputField(); }
void InputField::OnDeselect() { DeactivateInputField(); }
void InputField::OnSubmit() {
  if (focused_) {
    DeactivateInputField();
  } else {
    ActivateInputField();
  }
}

// Picks up text assigned directly to the field since the last refresh, which sends no
// notification.
void InputField::LateUpdate() { Refresh(); }

void InputField::OnDisable() {
  Selectable::OnDisable();
  DeactivateInputField();
}

void InputField::Refresh() {
  // Text written directly by game code may be over the limit or move the caret.
  const int count = CodePointCount(text);
  // Shorter text may leave caret or anchor past its end, so both are pulled back before being used
  // as positions.
  caret_ = std::min(caret_, count);
  anchor_ = std::min(anchor_, count);
  if (textComponent) {
    std::string shown = text;
    // The composition goes into the displayed copy only: text "ab" with the caret at 1 and
    // composition "x" shows "axb" while text stays "ab".
    if (!composition_.empty()) shown.insert(CodePointOffset(shown, caret_), composition_);
    textComponent->text = shown;
  }
  if (placeholder) placeholder->SetEnabled(text.empty() && composition_.empty());
}

}  // namespace orb::ui
