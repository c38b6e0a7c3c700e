#pragma once
// The on-screen stick that steers the user's blob. The HUD shows it under a
// finger pressed on its area; from then on the stick owns the drag: the
// finger's offset from the base's centre (scaled by 1.75 of the base size and
// saturated at length 1) is the steering vector InputDirection, handed to
// Move of the user's blob every physics step while isClicked is true.
//
// Desktop stand-ins feed the same vector: WASD or the arrow keys, and a game
// controller's left stick. isClicked is true while one of them is held.
#include <glm/glm.hpp>
#include <optional>

#include "controls/ControlsData.h"
#include "platform/core/Color.h"
#include "platform/core/Object.h"
#include "platform/ui/EventSystem.h"

namespace orb {

class PlayerController;
namespace ui {
class Image;
}

class VirtualJoystick : public Component,
                        public ui::IDragHandler,
                        public ui::IEndDragHandler,
                        public ui::IPointerEnterHandler,
                        public JoystickLooks {
 public:
  PlayerController* playerScript = nullptr;
  ui::Image* bgImg = nullptr;
  ui::Image* jsImg = nullptr;
  glm::vec3 InputDirection{0.0f};
  bool isClicked = false;

  static constexpr float kDeflectionScale = 1.75f;
  static constexpr float kKnobTravel = 4.5f;  // the knob moves at most size / 4.5

  // Hidden from the moment it is built: the HUD may show the stick's object in
  // the middle of a frame, and that frame draws it before Start runs.
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnDrag(ui::PointerEventData& data) override;
  void OnEndDrag(ui::PointerEventData& data) override;
  void OnPointerEnter(ui::PointerEventData& data) override;
  // Hides and resets the stick.
  void OnDeath();

  // The drag update from a point in the base's own coordinates; no point
  // when the screen point could not be converted.
  void DragTo(std::optional<glm::vec2> localPoint);

 private:
  void SetVisible(bool visible);
  bool keysHeld_ = false;
};

}  // namespace orb
