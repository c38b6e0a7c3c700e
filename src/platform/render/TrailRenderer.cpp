/*
 * Keeps an object's recent positions in time order: each late update trims expired points from the
 * front, then may append one.
 */
#include "platform/render/TrailRenderer.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace orb {

void TrailRenderer::OnEnable() {
  // Points recorded before a pause in drawing would join across the gap.
  Expire(gameObject().engine().GameTime());
}

void TrailRenderer::Expire(double now) {
  const double lifetime = std::max(time, 0.0f);
  // Relies on points being added in time order; when none is alive, all go.
  auto firstAlive = std::find_if(points_.begin(), points_.end(),
                                 [&](const Point& p) { return now - p.birth <= lifetime; });
  points_.erase(points_.begin(), firstAlive);
}

void TrailRenderer::AddPoint(glm::vec2 position, double now) {
  // Measured from the last recorded point, so slow steps add up: at 0.1, steps of 0.04 record on
  // the third.
  if (!points_.empty() && glm::distance(points_.back().position, position) < minVertexDistance) return;
  points_.push_back({position, now});
}

void TrailRenderer::LateUpdate() {
  const double now = gameObject().engine().GameTime();
  // Runs even when not emitting, so the remaining trail still runs out.
  Expire(now);
  if (emitting) {
    const glm::vec3 p = transform().Position();
    AddPoint({p.x, p.y}, now);
  }
}

}  // namespace orb
