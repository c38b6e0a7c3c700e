#include "platform/render/Animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Time.h"

namespace orb {

bool Animator::Play(const std::string& clipName) {
  for (size_t i = 0; i < clips.size(); ++i) {
    if (clips[i].name == clipName) {
      current_ = static_cast<int>(i);
      time_ = 0.0f;
      return true;
    }
  }
  return false;
}

const AnimationClip* Animator::CurrentClip() const {
  if (current_ < 0 || current_ >= static_cast<int>(clips.size())) return nullptr;
  return &clips[current_];
}

void Animator::Apply(const Offset& next) {
  // Take the last offset off the object it was put on, then put the new one on.
  if (appliedTo_ != nullptr && !appliedTo_->IsDestroyed()) {
    Transform& t = appliedTo_->transform;
    t.SetLocalScale(t.localScale() / applied_.scale);
    t.SetLocalRotation(t.localRotation() * glm::inverse(applied_.rotation));
    t.SetLocalPosition(t.localPosition() - applied_.position);
  }
  GameObject& target = Target();
  Transform& t = target.transform;
  t.SetLocalScale(t.localScale() * next.scale);
  t.SetLocalRotation(t.localRotation() * next.rotation);
  t.SetLocalPosition(t.localPosition() + next.position);
  applied_ = next;
  appliedTo_ = &target;
}

void Animator::Update() {
  const AnimationClip* clip = CurrentClip();
  if (clip == nullptr) return;
  time_ += Time::deltaTime() * speed;
  const float period = std::max(clip->period, 1e-3f);
  const float phase = 2.0f * std::numbers::pi_v<float> * std::fmod(time_, period) / period;
  // Scale factors stay well away from zero so the offset can always be undone.
  const float a = std::clamp(clip->amplitude, -0.9f, 0.9f);
  Offset next;
  switch (clip->shape) {
    case AnimationClip::Squash: {
      const float s = a * std::sin(phase);
      next.scale = {1.0f + s, 1.0f - s, 1.0f};
      break;
    }
    case AnimationClip::Wobble:
      next.rotation = glm::angleAxis(glm::radians(clip->amplitude * std::sin(phase)), glm::vec3(0, 0, 1));
      break;
    case AnimationClip::Chomp:
      next.scale = {1.0f, 1.0f - a * std::abs(std::sin(phase)), 1.0f};
      break;
    case AnimationClip::Bob:
      next.position = {0.0f, clip->amplitude * std::sin(phase), 0.0f};
      break;
  }
  Apply(next);
}

void Animator::OnDisable() {
  Apply(Offset{});
  appliedTo_ = nullptr;
  time_ = 0.0f;
}

}  // namespace orb
