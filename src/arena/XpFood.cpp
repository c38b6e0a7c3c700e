#include "arena/XpFood.h"

#include "match/GameManager.h"
#include "platform/physics/Physics.h"

namespace orb {

void XpFood::OnEnable() {
  Invoke("EnableCollider", kColliderDelay, [this] { EnableCollider(); });
}

void XpFood::OnDisable() { CancelInvoke("EnableCollider"); }

void XpFood::EnableCollider() {
  if (thisCollider) thisCollider->SetEnabled(true);
  const GameManager* gm = GameManager::instance;
  if (!gm) return;
  glm::vec3 p = transform().Position();
  const glm::vec3 found = p;
  const float xlo = static_cast<float>(gm->areaRangeX[0]);
  const float xhi = static_cast<float>(gm->areaRangeX[1]);
  const float ylo = static_cast<float>(gm->areaRangeY[0]);
  const float yhi = static_cast<float>(gm->areaRangeY[1]);
  if (p.x < xlo) {
    p.x = xlo + 2.0f;
  } else if (p.x > xhi) {
    p.x = xhi - 2.0f;
  }
  if (p.y < ylo) p.y = ylo + 2.0f;
  if (p.y > yhi) p.y = yhi - 2.0f;
  // An item inside the bounds stays put: writing its position back would
  // only mark it moved, and the physics layer would look at it again.
  if (p != found) transform().SetPosition(p);
}

}  // namespace orb
