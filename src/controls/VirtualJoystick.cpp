/*
 * Turns drags, keys and a controller stick into one steering vector. Update and DragTo write
 * InputDirection and set isClicked, FixedUpdate passes the vector on, and OnDeath is the common
 * release for both kinds of input. The vector lies in the x-z plane, so the screen's vertical axis
 * is stored in z.
 */
#include "controls/VirtualJoystick.h"

#include "hud/InGameUIManager.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/render/Input.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace orb {

void VirtualJoystick::Awake() { SetVisible(false); }

void VirtualJoystick::Start() {
  InputDirection = glm::vec3(0.0f);
  SetVisible(false);
}

void VirtualJoystick::SetVisible(bool visible) {
  // Only the HUD shows the stick (in the visible colours); here it only hides.
  for (ui::Image* image : {bgImg, jsImg}) {
    if (!image) continue;
    if (!visible) image->color = invisible;
    image->raycastTarget = visible;
  }
}

void VirtualJoystick::FixedUpdate() {
  if (!playerScript) {
    // The blob is looked up only while none is held, and steering starts with the next physics
    // step.
    playerScript = GameManager::instance ? GameManager::instance->playerInGame : nullptr;
    return;
  }
  if (isClicked) playerScript->Move(InputDirection);
}

void VirtualJoystick::Update() {
  // Keys and the controller's stick, summed and saturated like a drag.
  glm::vec2 v(0.0f);
  if (Input::GetKey(Key::D) || Input::GetKey(Key::Right)) v.x += 1.0f;
  if (Input::GetKey(Key::A) || Input::GetKey(Key::Left)) v.x -= 1.0f;
  if (Input::GetKey(Key::W) || Input::GetKey(Key::Up)) v.y += 1.0f;
  if (Input::GetKey(Key::S) || Input::GetKey(Key::Down)) v.y -= 1.0f;
  if (Input::ControllerConnected()) v += Input::ControllerLeftStick();
  if (v != glm::vec2(0.0f)) {
    // Keeps diagonals from being faster: D and W together give (1, 1), which becomes about (0.71,
    // 0.71).
    if (glm::length(v) > 1.0f) v = glm::normalize(v);
    InputDirection = glm::vec3(v.x, 0.0f, v.y);
    isClicked = true;
    keysHeld_ = true;
  } else if (keysHeld_) {
    // keysHeld_ limits the reset to the one frame in which the keys are let go; without it, idle
    // keys would end a finger's drag in each frame.
    keysHeld_ = false;
    OnDeath();
  }
}

// Without a point the last direction stays in force and the stick still counts as held.
void VirtualJoystick::DragTo(std::optional<glm::vec2> localPoint) {
  ui::RectTransform* base = bgImg ? bgImg->rectTransform() : nullptr;
  if (localPoint && base) {
    const glm::vec2 size = base->Size();
    glm::vec2 p = *localPoint;
    p.x = size.x != 0.0f ? p.x / size.x : 0.0f;
    p.y = size.y != 0.0f ? p.y / size.y : 0.0f;
    // On a base 240 wide, a finger 60 to the right gives 60 / 240 x 1.75 = 0.4375, and the knob
    // moves 0.4375 x 240 / 4.5, about 23 units.
    InputDirection = glm::vec3(p.x * kDeflectionScale, 0.0f, p.y * kDeflectionScale);
    if (glm::length(InputDirection) > 1.0f) InputDirection = glm::normalize(InputDirection);
    if (ui::RectTransform* knob = jsImg ? jsImg->rectTransform() : nullptr) {
      knob->SetAnchoredPosition(
          glm::vec2(InputDirection.x * size.x / kKnobTravel, InputDirection.z * size.y / kKnobTravel));
    }
  }
  isClicked = true;
}

void VirtualJoystick::OnDrag(ui::PointerEventData& data) {
  ui::RectTransform* base = bgImg ? bgImg->rectTransform() : nullptr;
  glm::vec2 local(0.0f);
  if (base && ui::ScreenPointToLocalPointInRectangle(*base, data.position, local)) {
    DragTo(local);
  } else {
    DragTo(std::nullopt);
  }
}

void VirtualJoystick::OnEndDrag(ui::PointerEventData&) { OnDeath(); }

void VirtualJoystick::OnPointerEnter(ui::PointerEventData& data) {
  data.pointerDrag = &gameObject();
  data.dragging = true;
}

void VirtualJoystick::OnDeath() {
  InputDirection = glm::vec3(0.0f);
  if (ui::RectTransform* knob = jsImg ? jsImg->rectTransform() : nullptr) knob->SetAnchoredPosition(glm::vec2(0.0f));
  if (InGameUIManager* hud = InGameUIManager::instance) {
    hud->isClickedMoveJoystick = false;
    hud->moveJoystickLastPos.reset();
  }
  // FixedUpdate stops calling Move once isClicked is false, so the zero vector has to be handed
  // over here.
  if (playerScript) playerScript->Move(InputDirection);
  SetVisible(false);
  isClicked = false;
}

}  // namespace orb
