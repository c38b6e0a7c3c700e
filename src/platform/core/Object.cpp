#include "platform/core/Object.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Prefetch.h"

namespace orb {

// ---------------------------------------------------------------- Transform

glm::mat4 Transform::LocalMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
  m *= glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

glm::mat4 Transform::WorldMatrix() const {
  const GameObject* parent = owner_.Parent();
  return parent ? parent->transform.WorldMatrix() * LocalMatrix() : LocalMatrix();
}

glm::mat4 Transform::LocalRenderMatrix(float alpha) const {
  const glm::vec3 position =
      hasPreviousStepPosition ? glm::mix(previousStepPosition, localPosition_, alpha) : localPosition_;
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(localRotation_);
  return glm::scale(local, localScale_);
}

glm::mat4 Transform::RenderMatrix(float alpha) const {
  const glm::mat4 local = LocalRenderMatrix(alpha);
  const GameObject* parent = owner_.Parent();
  return parent ? parent->transform.RenderMatrix(alpha) * local : local;
}

namespace {
// A root whose transform is exactly the identity (the folders the game hangs
// its blobs and items under): its world matrix is the identity matrix.
bool IsIdentityRoot(const GameObject& o) {
  if (o.Parent()) return false;
  const Transform& t = o.transform;
  const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
  constexpr uint32_t kZero = 0u, kOne = 0x3F800000u;  // +0 and 1 exactly
  return bits(t.localPosition().x) == kZero && bits(t.localPosition().y) == kZero && bits(t.localPosition().z) == kZero &&
         bits(t.localRotation().w) == kOne && bits(t.localRotation().x) == kZero && bits(t.localRotation().y) == kZero &&
         bits(t.localRotation().z) == kZero && bits(t.localScale().x) == kOne && bits(t.localScale().y) == kOne &&
         bits(t.localScale().z) == kOne;
}
}  // namespace

glm::vec3 Transform::Position() const {
  const GameObject* parent = owner_.Parent();
  if (!parent) return localPosition_;
  // The identity matrix times the point, as the product computes it: every
  // finite coordinate comes back as it is, except that -0 sums to +0.
  if (IsIdentityRoot(*parent)) return localPosition_ + glm::vec3(0.0f);
  return glm::vec3(parent->transform.WorldMatrix() * glm::vec4(localPosition_, 1.0f));
}

void Transform::SetPosition(const glm::vec3& world) {
  const GameObject* parent = owner_.Parent();
  if (!parent) {
    SetLocalPosition(world);
    return;
  }
  const glm::mat4 parentMatrix = parent->transform.WorldMatrix();
  if (std::fabs(glm::determinant(parentMatrix)) < 1e-12f) {
    // A parent scaled to nothing maps every local point onto one spot: no
    // local position reaches the asked one, so the current one stays.
    return;
  }
  SetLocalPosition(glm::vec3(glm::inverse(parentMatrix) * glm::vec4(world, 1.0f)));
}

glm::quat Transform::Rotation() const {
  const GameObject* parent = owner_.Parent();
  return parent ? parent->transform.Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const glm::quat& world) {
  const GameObject* parent = owner_.Parent();
  SetLocalRotation(parent ? glm::inverse(parent->transform.Rotation()) * world : world);
}

glm::vec3 Transform::LossyScale() const {
  const GameObject* parent = owner_.Parent();
  return parent ? parent->transform.LossyScale() * localScale_ : localScale_;
}

void Transform::SetLocalAngle(float degrees) {
  SetLocalRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f)));
}

float Transform::LocalAngle() const {
  // Angle of the rotated x axis in the view plane.
  const glm::vec3 x = localRotation_ * glm::vec3(1.0f, 0.0f, 0.0f);
  return glm::degrees(std::atan2(x.y, x.x));
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  object_->engine().Sync(*this);
}

// Timed calls and routines live in Engine.cpp beside their scheduler.

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Engine& engine, std::string objectName) : name(std::move(objectName)), engine_(engine) {}

GameObject::~GameObject() = default;

bool GameObject::IsPersistent() const {
  const GameObject* root = this;
  while (root->parent_) root = root->parent_;
  return root->persistent_;
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value || destroyed_) return;
  activeSelf_ = value;
  transform.MarkChanged(Transform::kActiveChanged);
  std::vector<GameObject*>& changed = engine_.BorrowChangeList();
  RefreshHierarchy(changed);
  engine_.AfterHierarchyChange(changed);
  engine_.ReturnChangeList();
}

void GameObject::RefreshHierarchy(std::vector<GameObject*>& changed) {
  const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    changed.push_back(this);
  } else if (changed.empty()) {
    return;  // nothing changed at the top: nothing below changes either
  }
  for (GameObject* child : children_) child->RefreshHierarchy(changed);
}

void GameObject::SetParent(GameObject* parent, bool keepWorld) {
  if (parent == parent_ || parent == this) return;
  for (const GameObject* p = parent; p; p = p->parent_) {
    if (p == this) {
      Log::Error("SetParent: '{}' cannot become a child of its own descendant '{}'", name, parent->name);
      return;
    }
  }
  const glm::vec3 worldPos = transform.Position();
  const glm::quat worldRot = transform.Rotation();
  const glm::vec3 worldScale = transform.LossyScale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    transform.SetPosition(worldPos);
    transform.SetRotation(worldRot);
    const glm::vec3 parentScale = parent_ ? parent_->transform.LossyScale() : glm::vec3(1.0f);
    glm::vec3 scale = transform.localScale();
    for (int axis = 0; axis < 3; ++axis) {
      // A parent axis scaled to nothing keeps the child's own scale on it.
      if (parentScale[axis] != 0.0f) scale[axis] = worldScale[axis] / parentScale[axis];
    }
    transform.SetLocalScale(scale);
  }
  transform.MarkChanged(Transform::kParentChanged);
  std::vector<GameObject*>& changed = engine_.BorrowChangeList();
  const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (now != activeInHierarchy_) RefreshHierarchy(changed);
  engine_.AfterHierarchyChange(changed);
  engine_.ReturnChangeList();
}

void GameObject::PrefetchObject() const {
  // The transform, the activity and the two lists' heads.
  PrefetchLine(this);
  PrefetchLine(&activeInHierarchy_);
  PrefetchLine(&children_);
  PrefetchLine(&components_ + 1);
}

void GameObject::PrefetchLists() const {
  if (!children_.empty()) PrefetchLine(children_.data());
  if (!components_.empty()) PrefetchBytes(components_.data(), static_cast<unsigned>(components_.size() * sizeof(components_[0])));
}

void GameObject::PrefetchComponents() const {
  // A component's flags, idle mark and routine count sit in its first 56 bytes.
  for (const auto& c : components_) PrefetchBytes(c.get(), sizeof(Component));
}

GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* node = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (const GameObject* child : node->children_) {
      if (child->name == part && !child->destroyed_) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    node = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return node == this ? nullptr : const_cast<GameObject*>(node);
}

Component& GameObject::Attach(std::unique_ptr<Component> component, uint8_t moments) {
  Component& ref = *component;
  ref.object_ = this;
  ref.moments_ = moments;
  if (destroying_ || destroyed_) {
    // Kept only so the caller's reference stays valid; it never runs and
    // goes with the object.
    Log::Error("AddComponent: '{}' is being destroyed; the new component stays inert", name);
    ref.destroyed_ = true;
    components_.push_back(std::move(component));
    return ref;
  }
  components_.push_back(std::move(component));
  engine_.OnAttached(ref);
  return ref;
}

}  // namespace orb
