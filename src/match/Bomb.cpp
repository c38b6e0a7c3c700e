#include "match/Bomb.h"

#include <algorithm>

#include "match/PlayerController.h"
#include "platform/core/Math.h"
#include "platform/core/Time.h"

namespace orb {

void Bomb::OnEnable() {
  // The template's bomb is built active and put away at once: only a throw
  // names a thrower.
  if (player) StartRoutine(BombAnimation());
}

Routine Bomb::BombAnimation() {
  PlayerController* thrower = player;
  // A small blob's blast still reaches scale 1.
  const float g = std::max(thrower->GetCellSize() * 2.25f, 1.0f);
  Transform& t = transform();
  float progress = 0.0f;
  while (progress < bombSpeed) {
    const float f = std::clamp(progress, 0.0f, 1.0f);
    const glm::vec3 s = t.localScale();
    t.SetLocalScale(glm::vec3(Lerp(s.x, g, f), Lerp(s.y, g, f), s.z));
    co_await NextFrame{};
    progress += Time::deltaTime() * bombSpeed;
  }
  t.SetLocalScale(glm::vec3(0.0f, 0.0f, t.localScale().z));
  // Back to the thrower's centre, put away. Deactivating ends this routine,
  // so it comes last.
  gameObject().SetParent(&thrower->gameObject(), true);
  t.SetLocalPosition(glm::vec3(0.0f));
  gameObject().SetActive(false);
}

}  // namespace orb
