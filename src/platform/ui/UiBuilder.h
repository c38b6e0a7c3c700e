#pragma once
// Building UI trees from code: canvases, panels, images, labels, buttons and
// input fields, each a GameObject with a RectTransform and the element's
// component, named so game code finds them (Engine::Find, GameObject::Find).
//
//   GameObject& canvas = ui::CreateCanvas(engine, "MenuCanvas");
//   GameObject& panel  = ui::CreatePanel(canvas, "SettingsPanel", ui::RectDef::Stretched());
//   ui::Button& close  = ui::CreateButton(panel, "CloseButton", {.anchorMin = {1, 1}, .anchorMax = {1, 1},
//                                          .position = {-80, -80}, .size = {96, 96}}, "ui/close");
//   close.onClick.AddListener([&] { panel.SetActive(false); });
//   ui::Text& title = ui::CreateLabel(panel, "Title", {.position = {0, 400}, .size = {800, 100}});
//   title.SetPhrase("SETTINGS");
#include <glm/glm.hpp>
#include <string>
#include <string_view>

#include "platform/core/Color.h"
#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace orb::ui {

// Where an element sits in its parent (see RectTransform.h).
struct RectDef {
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 position{0.0f};  // anchored position
  glm::vec2 size{100.0f};    // size delta

  // Covering the whole parent.
  static RectDef Stretched() { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }
  // Both anchors at one point of the parent, the pivot there too.
  static RectDef At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    return {anchor, anchor, anchor, position, size};
  }
};

GameObject& CreateCanvas(Engine& engine, std::string name, int sortingOrder = 0);
// An element with a rectangle and nothing drawn.
RectTransform& CreateRect(GameObject& parent, std::string name, const RectDef& rect = {});
// A panel: a rectangle with a background image (invisible when colour is clear).
GameObject& CreatePanel(GameObject& parent, std::string name, const RectDef& rect = RectDef::Stretched(),
                        std::string sprite = "", Color color = Color::Clear());
Image& CreateImage(GameObject& parent, std::string name, const RectDef& rect, std::string sprite = "",
                   Color color = Color::White());
Text& CreateLabel(GameObject& parent, std::string name, const RectDef& rect, std::string text = "",
                  float fontSize = 36.0f, Color color = Color::White());
// A button with its image; add a label with CreateLabel(button.gameObject(), ...).
Button& CreateButton(GameObject& parent, std::string name, const RectDef& rect, std::string sprite = "",
                     Color color = Color::White());
// A button on a 9-slice sprite with a child "Label" that follows the phrase.
Button& CreateLabelButton(GameObject& parent, std::string name, const RectDef& rect, std::string sprite,
                          const std::string& phrase, float fontSize = 50.0f);

// Text on the light "ui/panel" cards.
inline constexpr Color kInk{0.2f, 0.25f, 0.45f, 1.0f};
// A card: the light panel sprite, 9-sliced.
Image& CreateCard(GameObject& parent, std::string name, const RectDef& rect);
// An input field with a background image, a text child "Text" and a
// placeholder child "Placeholder".
InputField& CreateInputField(GameObject& parent, std::string name, const RectDef& rect, std::string placeholder = "",
                             float fontSize = 36.0f, std::string sprite = "");

void ApplyRect(RectTransform& rt, const RectDef& rect);

// The component of the object with that name (inactive ones too), or null.
template <typename T>
T* FindElement(const Engine& engine, std::string_view name) {
  GameObject* object = engine.Find(name, true);
  return object ? object->GetComponent<T>() : nullptr;
}

}  // namespace orb::ui
