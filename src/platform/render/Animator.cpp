/*
 * Each Update advances a clock, turns the current clip's shape into an Offset and passes it to
 * Apply, which swaps it for the offset put on before. The members applied_ and appliedTo_ record
 * which offset sits on which object, so the swap still works when target changes between frames.
 * OnDisable goes through Apply as well, with a neutral offset.
 */
#include "platform/render/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
  // The clip list is public and may be empty or shrink after Play, so the index is checked on each
  // call.
  if (current_ < 0 || current_ >= static_cast<int>(clips.size())) return nullptr;
  return &clips[current_];
}

namespace {
bool SameBits(const glm::quat& a, const glm::quat& b) { return std::memcmp(&a, &b, sizeof(glm::quat)) == 0; }
const glm::quat kNoTurn(1.0f, 0.0f, 0.0f, 0.0f);
}  // namespace

glm::quat Animator::Turned(const glm::quat& rotation, const glm::quat& off, const glm::quat& on) {
  const auto turn = [&] { return (rotation * glm::inverse(off)) * on; };
  // With both offsets neutral the result depends on the incoming rotation alone, so that is the
  // memo's only key.
  if (!(SameBits(off, kNoTurn) && SameBits(on, kNoTurn))) return turn();
  if (!(turnMemoValid_ && SameBits(rotation, turnMemo_.in))) {
    turnMemo_ = {rotation, turn()};
    turnMemoValid_ = true;
  }
  return turnMemo_.out;
}

void Animator::Apply(const Offset& next) {
  GameObject& target = Target();
  Transform& t = target.transform;
  const bool undo = appliedTo_ != nullptr && !appliedTo_->IsDestroyed();
  if (undo && appliedTo_ == &target) {
    // The last offset off and the new one on, in the same operations as one
    // after the other.
    t.SetLocalScale((t.localScale() / applied_.scale) * next.scale);
    t.SetLocalRotation(Turned(t.localRotation(), applied_.rotation, next.rotation));
    t.SetLocalPosition((t.localPosition() - applied_.position) + next.position);
  } else {
    // Take the last offset off the object it was put on, then put the new one on.
    if (undo) {
      Transform& old = appliedTo_->transform;
      old.SetLocalScale(old.localScale() / applied_.scale);
      old.SetLocalRotation(old.localRotation() * glm::inverse(applied_.rotation));
      old.SetLocalPosition(old.localPosition() - applied_.position);
    }
    t.SetLocalScale(t.localScale() * next.scale);
    t.SetLocalRotation(t.localRotation() * next.rotation);
    t.SetLocalPosition(t.localPosition() + next.position);
  }
  applied_ = next;
  appliedTo_ = &target;
}

void Animator::Update() {
  const AnimationClip* clip = CurrentClip();
  if (clip == nullptr) return;
  time_ += Time::deltaTime() * speed;
  // The floor keeps fmod and the division below away from a zero or negative period.
  const float period = std::max(clip->period, 1e-3f);
  const float phase = 2.0f * std::numbers::pi_v<float> * std::fmod(time_, period) / period;
  // Scale factors stay well away from zero so the offset can always be undone.
  const float a = std::clamp(clip->amplitude, -0.9f, 0.9f);
  Offset next;
  switch (clip->shape) {
    case AnimationClip::Squash: {
      // With amplitude 0.06, a quarter of the way through the period sin is 1 and the scale is
      // 1.06 by 0.94.
      const float s = a * std::sin(phase);
      next.scale = {1.0f + s, 1.0f - s, 1.0f};
      break;
    }
    case AnimationClip::Wobble:
      // Uses the unclamped amplitude because it is in degrees; the clamped one would stop the turn
      // at 0.9 degrees.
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
  // Nothing is left on the object now, so the next Apply must not take anything off.
  appliedTo_ = nullptr;
  time_ = 0.0f;
}

}  // namespace orb
