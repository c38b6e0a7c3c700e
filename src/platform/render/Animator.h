#pragma once
// A small procedural clip player for body animation.
//
//   auto& anim = blob.AddComponent<Animator>();
//   anim.target = bodyNode;                       // default: this object
//   anim.clips = {{"squash", AnimationClip::Squash, 0.06f, 0.8f}};
//   anim.SetEnabled(false);                       // back to the rest pose
//
// The clip's offset is applied on top of whatever the game sets on the
// target's local scale, rotation and position each frame (the previous
// frame's offset is taken off first), so game code that scales the body
// keeps working. Disabling the component removes the offset at once.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace orb {

struct AnimationClip {
  enum Shape {
    Squash,  // x grows while y shrinks and back: amplitude is the fraction (0.05 = 5 %)
    Wobble,  // a rocking turn about the view axis: amplitude in degrees
    Chomp,   // a bite: y scale closes by amplitude (fraction) and opens, twice per period
    Bob,     // up and down: amplitude in world units of the parent
  };
  std::string name;
  Shape shape = Squash;
  float amplitude = 0.05f;
  float period = 1.0f;  // seconds
};

class Animator : public Component {
 public:
  GameObject* target = nullptr;  // nullptr: this object
  std::vector<AnimationClip> clips;
  float speed = 1.0f;  // playback rate; 0 holds the pose

  // Plays the clip of that name from its start; false if there is none.
  bool Play(const std::string& clipName);
  const AnimationClip* CurrentClip() const;
  float ClipTime() const { return time_; }

  void Update() override;
  void OnDisable() override;

 private:
  struct Offset {
    glm::vec3 scale{1.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 position{0.0f};
  };
  GameObject& Target() const { return target ? *target : gameObject(); }
  void Apply(const Offset& next);
  // The target's rotation with the last offset taken off and the next put on.
  glm::quat Turned(const glm::quat& rotation, const glm::quat& off, const glm::quat& on);

  // What Update reads and writes every frame, after the public fields: the
  // whole animator spans three or four cache lines, not four or five.
  int current_ = 0;
  float time_ = 0.0f;
  bool turnMemoValid_ = false;
  Offset applied_;
  GameObject* appliedTo_ = nullptr;
  // The last Turned of a clip that turns nothing (both offsets the identity,
  // bit for bit): a squash or a chomp, whose target's rotation comes in
  // unchanged frame after frame, so the product (a quaternion inverse and two
  // products) is reused. Compared bit for bit: -0 and +0 are told apart.
  struct TurnMemo {
    glm::quat in, out;
  };
  TurnMemo turnMemo_{};
};

}  // namespace orb
