/*
 * Builds UI objects top down. Elements below a canvas go through CreateRect, which makes the
 * object under its parent and lays it out, and the richer helpers stack on one another: a label
 * button is a button, which is an image, which is a rectangle. Each helper returns a reference to
 * what it made, so callers can set further fields.
 */
#include "platform/ui/UiBuilder.h"

namespace orb::ui {

// The position goes in last, through its setter, when the anchors, pivot and size already hold
// their new values.
void ApplyRect(RectTransform& rt, const RectDef& rect) {
  rt.anchorMin = rect.anchorMin;
  rt.anchorMax = rect.anchorMax;
  rt.pivot = rect.pivot;
  rt.sizeDelta = rect.size;
  rt.SetAnchoredPosition(rect.position);
}

GameObject& CreateCanvas(Engine& engine, std::string name, int sortingOrder) {
  GameObject& object = engine.CreateObject(std::move(name));
  object.AddComponent<RectTransform>();
  object.AddComponent<Canvas>().sortingOrder = sortingOrder;
  return object;
}

RectTransform& CreateRect(GameObject& parent, std::string name, const RectDef& rect) {
  GameObject& object = parent.engine().CreateObject(std::move(name), &parent);
  auto& rt = object.AddComponent<RectTransform>();
  ApplyRect(rt, rect);
  return rt;
}

GameObject& CreatePanel(GameObject& parent, std::string name, const RectDef& rect, std::string sprite, Color color) {
  Image& image = CreateImage(parent, std::move(name), rect, std::move(sprite), color);
  return image.gameObject();
}

Image& CreateImage(GameObject& parent, std::string name, const RectDef& rect, std::string sprite, Color color) {
  GameObject& object = CreateRect(parent, std::move(name), rect).gameObject();
  auto& image = object.AddComponent<Image>();
  image.sprite = std::move(sprite);
  image.color = color;
  return image;
}

Text& CreateLabel(GameObject& parent, std::string name, const RectDef& rect, std::string text, float fontSize,
                  Color color) {
  GameObject& object = CreateRect(parent, std::move(name), rect).gameObject();
  auto& label = object.AddComponent<Text>();
  label.text = std::move(text);
  label.fontSize = fontSize;
  label.color = color;
  return label;
}

Button& CreateButton(GameObject& parent, std::string name, const RectDef& rect, std::string sprite, Color color) {
  Image& image = CreateImage(parent, std::move(name), rect, std::move(sprite), color);
  auto& button = image.gameObject().AddComponent<Button>();
  // Tints go to this image, and CreateLabelButton relies on it being set here.
  button.targetGraphic = &image;
  return button;
}

Button& CreateLabelButton(GameObject& parent, std::string name, const RectDef& rect, std::string sprite,
                          const std::string& phrase, float fontSize) {
  Button& button = CreateButton(parent, std::move(name), rect, std::move(sprite));
  // The downcast holds because CreateButton has just stored an Image in targetGraphic.
  auto* image = static_cast<Image*>(button.targetGraphic);
  image->type = Image::Type::Sliced;
  image->sliceCorner = 96.0f;
  RectDef inner = RectDef::Stretched();
  // With stretched anchors and no size delta this moves the label by 4 units and leaves its size
  // equal to the button's.
  inner.position = {0, 4};
  Text& label = CreateLabel(button.gameObject(), "Label", inner, "", fontSize);
  label.SetPhrase(phrase);
  // A long translation shrinks rather than touch the edges or take a second line.
  label.shrinkToFit = true;
  // Kept free on both sides when the text is fitted: a button 400 units wide leaves 360 for the
  // line.
  label.fitMargin = 20.0f;
  return button;
}

Image& CreateCard(GameObject& parent, std::string name, const RectDef& rect) {
  Image& card = CreateImage(parent, std::move(name), rect, "ui/panel");
  card.type = Image::Type::Sliced;
  card.sliceCorner = 120.0f;
  return card;
}

InputField& CreateInputField(GameObject& parent, std::string name, const RectDef& rect, std::string placeholder,
                             float fontSize, std::string sprite) {
  Image& image = CreateImage(parent, std::move(name), rect, std::move(sprite));
  GameObject& object = image.gameObject();
  RectDef inner = RectDef::Stretched();
  // On stretched anchors the size is added to the parent's, so a field 300 wide gives its texts
  // 276, 12 less on either side.
  inner.size = {-24.0f, 0.0f};
  Text& hint = CreateLabel(object, "Placeholder", inner, std::move(placeholder), fontSize, Color{0.5f, 0.5f, 0.5f, 1.0f});
  hint.alignment = TextAnchor::MiddleLeft;
  hint.wrap = false;
  Text& text = CreateLabel(object, "Text", inner, "", fontSize, Color::Black());
  text.alignment = TextAnchor::MiddleLeft;
  text.wrap = false;
  auto& field = object.AddComponent<InputField>();
  field.targetGraphic = &image;
  // The field reaches its two texts through these pointers, not by the child names.
  field.textComponent = &text;
  field.placeholder = &hint;
  return field;
}

}  // namespace orb::ui
