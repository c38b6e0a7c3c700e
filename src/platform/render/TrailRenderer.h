#pragma once
// A fading ribbon behind a moving object (the boost trail).
//
// While emitting, the object's world position is recorded every frame it has
// moved at least minVertexDistance; points older than `time` seconds of game
// time drop off. The ribbon narrows from startWidth to endWidth and blends
// from startColor to endColor along its age. Disabling the component hides
// it and stops recording; Clear() forgets every point.
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Color.h"
#include "platform/render/Drawable.h"

namespace orb {

class TrailRenderer : public Drawable {
 public:
  float time = 0.5f;  // lifetime of a point, seconds
  float startWidth = 1.0f;
  float endWidth = 0.0f;
  Color startColor = Color::White();
  Color endColor = Color::White().WithAlpha(0.0f);
  float minVertexDistance = 0.1f;
  bool emitting = true;

  struct Point {
    glm::vec2 position;
    double birth;  // game time
  };

  TrailRenderer() : Drawable(Kind::Trail) {}

  void Clear() { points_.clear(); }
  // Recorded points, oldest first, with those past their lifetime removed at the last update.
  const std::vector<Point>& Points() const { return points_; }

  // Records the current position and drops old points (every frame, late).
  void LateUpdate() override;
  void OnEnable() override;

  // Drops points older than the lifetime at game time now.
  void Expire(double now);
  void AddPoint(glm::vec2 position, double now);

 private:
  std::vector<Point> points_;
};

}  // namespace orb
