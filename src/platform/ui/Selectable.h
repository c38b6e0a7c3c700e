#pragma once
// Controls: buttons and input fields. A Selectable tints its target graphic
// by state (normal, highlighted under the pointer or keyboard focus, pressed,
// disabled) and can be focused by keyboard navigation.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiEvent.h"

namespace orb::ui {

struct ColorBlock {
  Color normal = Color::White();
  Color highlighted{0.96f, 0.96f, 0.96f, 1.0f};
  Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
  Color selected{0.96f, 0.96f, 0.96f, 1.0f};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
 public:
  enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

  bool interactable = true;
  // The graphic tinted by state; the Graphic on the same object when null.
  Graphic* targetGraphic = nullptr;
  ColorBlock colors;

  Selectable();
  ~Selectable() override;

  // Interactable and active: it reacts to pointers and keys.
  bool IsInteractable() const;
  State CurrentState() const;
  // The multiplier the target graphic is drawn with.
  Color CurrentTint() const;
  Graphic* TargetGraphic() const;

  void OnPointerEnter(PointerEventData& data) override;
  void OnPointerExit(PointerEventData& data) override;
  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnDisable() override;

  // Keyboard focus arrives and leaves; Enter is pressed while focused.
  virtual void OnSelect() {}
  virtual void OnDeselect() {}
  virtual void OnSubmit() {}

  static const std::vector<Selectable*>& All();

 private:
  bool hovered_ = false;
  bool pressed_ = false;
};

// A button: the click listeners run on a click (a press and release over it)
// or Enter while it has the focus, only while it is interactable.
class Button : public Selectable, public IPointerClickHandler {
 public:
  UiEvent<> onClick;

  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit() override;
  // Clicks it as a pointer would (interactable and active only). Returns
  // whether the listeners ran.
  bool Press();
};

// A one-line text field. While focused it takes typed text and input-method
// text from the event system (text input is started with the field's
// rectangle, so the input method's window sits next to it). Gaining the focus
// selects the whole text, so typing replaces a name shown in the field
// instead of appending to it; a caret move drops the selection.
class InputField : public Selectable, public IPointerClickHandler {
 public:
  std::string text;
  int characterLimit = 0;         // code points; 0: no limit
  Text* textComponent = nullptr;  // shows text (and the uncommitted IME text)
  Graphic* placeholder = nullptr; // shown while text is empty
  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onEndEdit;

  bool isFocused() const { return focused_; }
  // Caret position in code points from the start.
  int caretPosition() const { return caret_; }
  // The selected code points [selectionStart, selectionEnd); empty when both
  // are the caret.
  int selectionStart() const { return std::min(anchor_, caret_); }
  int selectionEnd() const { return std::max(anchor_, caret_); }
  bool hasSelection() const { return anchor_ != caret_; }
  const std::string& composition() const { return composition_; }

  // Replaces the text (cut to the limit); the caret goes to the end.
  void SetText(std::string value);
  void ActivateInputField();
  void DeactivateInputField();

  // From the event system while focused.
  void InsertText(std::string_view utf8);
  void SetComposition(std::string_view utf8);
  void HandleKey(NavKey key);

  void OnPointerClick(PointerEventData& data) override;
  void OnSelect() override;
  void OnDeselect() override;
  void OnSubmit() override;
  void LateUpdate() override;
  void OnDisable() override;

  // How the platform starts and stops text input (SDL with the field's screen
  // rectangle for the input method); unset in tests.
  struct TextInputHooks {
    std::function<void(glm::vec4 screenRect)> start;
    std::function<void()> stop;
  };
  static void SetTextInputHooks(TextInputHooks hooks);

 private:
  void Refresh();
  // Removes the selected text; returns whether there was any.
  bool EraseSelection();
  bool focused_ = false;
  int caret_ = 0;
  int anchor_ = 0;  // the other end of the selection
  std::string composition_;
};

// Code points in a UTF-8 string, and the byte offset of code point n.
int CodePointCount(std::string_view utf8);
size_t CodePointOffset(std::string_view utf8, int n);

}  // namespace orb::ui
