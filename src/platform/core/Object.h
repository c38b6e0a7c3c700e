#pragma once
// Scene objects and their components.
//
// Sections: Transform · Component · GameObject.
//
// Every object has a name, a tag, a physics layer, an active flag, a parent
// and children, a transform and components. The engine (Engine.h) owns every
// object; game code holds plain pointers and references, which stay valid
// until the object is destroyed (the game never destroys during a run).
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/ObjectArena.h"
#include "platform/core/Routine.h"

namespace orb {

class Engine;
class GameObject;
class Collider;
class Transform;
struct Collision;
namespace detail {
struct TimedCall;
}

// ---------------------------------------------------------------- Transform

// Told once when a watched transform's change flags go from none to some,
// so a system can keep a short list of what changed instead of comparing
// every object it follows on every step.
class TransformWatcher {
 public:
  virtual void OnTransformChanged(Transform& transform) = 0;

 protected:
  ~TransformWatcher() = default;
};

// Position, rotation and scale relative to the parent. World values are
// computed through the parent chain on demand.
//
// Every change goes through the setters, which set change flags: position,
// rotation, scale, and (from GameObject) parent, layer and active state. The
// flags stay set until the watcher's owner clears them; the watcher, if any,
// hears of the first change after a clear.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& position) {
    localPosition_ = position;
    MarkChanged(kPositionChanged);
  }
  void SetLocalRotation(const glm::quat& rotation) {
    localRotation_ = rotation;
    MarkChanged(kRotationChanged);
  }
  void SetLocalScale(const glm::vec3& scale) {
    localScale_ = scale;
    MarkChanged(kScaleChanged);
  }

  glm::mat4 LocalMatrix() const;
  glm::mat4 WorldMatrix() const;

  glm::vec3 Position() const;
  void SetPosition(const glm::vec3& world);
  glm::quat Rotation() const;
  void SetRotation(const glm::quat& world);
  // Product of the scales up the chain (exact for unrotated or uniformly scaled chains).
  glm::vec3 LossyScale() const;

  // World-space axes of the object.
  glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }

  // Rotation about the view axis (z) in degrees, counter-clockwise.
  void SetLocalAngle(float degrees);
  float LocalAngle() const;

  // Drawing between physics states: the physics layer records where a body's
  // object was one step ago (in its parent's space, previousStepPosition,
  // with hasPreviousStepPosition; declared with the hot fields below);
  // RenderMatrix blends that with the current position by alpha along the
  // whole parent chain.
  glm::mat4 RenderMatrix(float alpha) const;
  // The object's own part of RenderMatrix: the blended position, the rotation
  // and the scale (RenderMatrix is the parent's RenderMatrix times this).
  glm::mat4 LocalRenderMatrix(float alpha) const;

  // ---- change flags (a value written equal to the old one counts as a change)
  enum Change : uint8_t {
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 4,
    kParentChanged = 8,
    kLayerChanged = 16,
    kActiveChanged = 32,
  };
  uint8_t changes() const { return changes_; }
  void ClearChanges() { changes_ = 0; }
  void MarkChanged(uint8_t what) {
    const bool first = changes_ == 0;
    changes_ |= what;
    if (first && watcher_) watcher_->OnTransformChanged(*this);
  }
  // One watcher at most (null: none); it must stop watching before it goes.
  TransformWatcher* watcher() const { return watcher_; }
  void SetWatcher(TransformWatcher* watcher) { watcher_ = watcher; }

  GameObject& Owner() const { return owner_; }

  // Laid out so that what a frame reads and writes (the local values, the
  // previous step's position, the flags and the owner) fills the first 64
  // bytes; the watcher, read only on the first change after a clear, comes
  // after.
 private:
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};

 public:
  glm::vec3 previousStepPosition{0.0f};
  bool hasPreviousStepPosition = false;

 private:
  uint8_t changes_ = 0;
  GameObject& owner_;
  TransformWatcher* watcher_ = nullptr;
};

// ---------------------------------------------------------------- Component

// Base of every behaviour. Override the moments you need; the engine calls
// them in the fixed frame order (see Engine.h).
class Component {
 public:
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Components live in the object arena (ObjectArena.h); over-aligned types
  // go to the global allocator.
  static void* operator new(std::size_t bytes) { return object_arena::Allocate(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { object_arena::Release(block, bytes); }
  static void* operator new(std::size_t bytes, std::align_val_t align) { return ::operator new(bytes, align); }
  static void operator delete(void* block, std::size_t, std::align_val_t align) noexcept {
    ::operator delete(block, align);
  }

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;  // inline, below GameObject

  // A disabled component gets no frame moments; its timed calls still fire.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Enabled and on an object active in the hierarchy (inline, below GameObject).
  bool IsActiveAndEnabled() const;

  // --- moments
  virtual void Awake() {}    // once, when added
  virtual void OnEnable() {}  // each time it becomes active and enabled
  virtual void OnDisable() {}  // each time it stops being active and enabled
  virtual void Start() {}     // once, before its first frame step
  virtual void Update() {}    // every frame
  virtual void FixedUpdate() {}  // every physics step, before the world steps
  virtual void LateUpdate() {}   // every frame, after routines
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnDestroy() {}
  // Physics contacts, handed out after each physics step.
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}

  // --- timed calls, by name; they fire even while the object is inactive
  // Calls fn once, delay seconds of game time from now.
  void Invoke(std::string name, float delay, std::function<void()> fn);
  // Calls fn after delay, then every period seconds until cancelled.
  void InvokeRepeating(std::string name, float delay, float period, std::function<void()> fn);
  // Cancels every pending call registered under name on this component.
  void CancelInvoke(std::string_view name);
  // Cancels every pending call of this component.
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

  // --- routines
  // Runs the routine at once up to its first wait. On an inactive object the
  // routine is not started (logged) and 0 is returned.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* object_ = nullptr;
  bool enabled_ = true;
  uint8_t moments_ = 0;  // which frame moments the concrete class overrides (Engine::Moment)
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool wasActiveAndEnabled_ = false;  // last state reported through OnEnable/OnDisable
  uint32_t mark_ = 0;                 // its idle mark's place in the engine (Engine::liveMarks_)
  uint64_t serial_ = 0;               // creation order: Start runs in it
  // The pending timed calls registered on this component (the engine's heap
  // owns them), for CancelInvoke and IsInvoking without a lookup: a list
  // linked through the calls, so a spent call leaves it without a search.
  detail::TimedCall* calls_ = nullptr;
  // Routines started on this component and not yet freed by the engine: a
  // component without any needs no walk of the engine's routines.
  uint32_t routineCount_ = 0;
};

// ---------------------------------------------------------------- GameObject

// The transform and the fields every frame reads (parent, layer, activity)
// come first, so a per-frame walk that moves an object and checks its
// activity touches two or three cache lines of it, not four or five.
class GameObject {
 public:
  Transform transform{*this};

 private:
  GameObject* parent_ = nullptr;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool persistent_ = false;
  bool destroying_ = false;
  bool destroyed_ = false;

 public:
  std::string name;
  std::string tag = "Untagged";

  // Physics layer, 0..31; a change sets the transform's layer change flag.
  int layer() const { return layer_; }
  void SetLayer(int layer) {
    layer_ = layer;
    transform.MarkChanged(Transform::kLayerChanged);
  }

  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  // Objects live in the object arena (ObjectArena.h); over-aligned types
  // go to the global allocator.
  static void* operator new(std::size_t bytes) { return object_arena::Allocate(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { object_arena::Release(block, bytes); }
  static void* operator new(std::size_t bytes, std::align_val_t align) { return ::operator new(bytes, align); }
  static void operator delete(void* block, std::size_t, std::align_val_t align) noexcept {
    ::operator delete(block, align);
  }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Fires OnEnable/OnDisable on every component whose state changes, in this
  // object and below, and ends the routines of objects that become inactive.
  void SetActive(bool value);

  GameObject* Parent() const { return parent_; }
  // Re-parents; keepWorld keeps the world position, rotation and scale.
  void SetParent(GameObject* parent, bool keepWorld = false);
  const std::vector<GameObject*>& Children() const { return children_; }
  // Child by name; "a/b" walks down the path. Inactive children are found too.
  GameObject* Find(std::string_view path) const;

  template <typename T, typename... Args>
  T& AddComponent(Args&&... args);
  template <typename T>
  T* GetComponent() const;
  // This object first, then descendants (depth first); inactive ones only on request.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Hints for a walk that changes the activity of many objects, a few
  // objects ahead of it, in three stages (each reads what the one before
  // asked for): the object itself, its lists of children and components,
  // the components. They change nothing.
  void PrefetchObject() const;
  void PrefetchLists() const;
  void PrefetchComponents() const;

  Engine& engine() const { return engine_; }
  bool IsDestroyed() const { return destroyed_; }
  // Kept when another scene is loaded (root objects only; children follow).
  bool IsPersistent() const;

 private:
  friend class Engine;
  friend class Component;
  GameObject(Engine& engine, std::string objectName);
  Component& Attach(std::unique_ptr<Component> component, uint8_t moments);
  void RefreshHierarchy(std::vector<GameObject*>& changed);
  template <typename T>
  void Collect(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  Engine& engine_;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Inline: the engine's walks and the game call these for every component every frame.
inline Transform& Component::transform() const { return object_->transform; }
inline bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_->activeInHierarchy();
}

// ---------------------------------------------------------------- templates

namespace detail {
// Which per-frame moments T overrides: &T::Update names Component's own
// member unless T (or a base between) declares one. The engine walks only
// the components that have something to do at each moment.
enum Moment : uint8_t { kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4 };
template <typename T>
constexpr uint8_t MomentsOf() {
  uint8_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kLateUpdate;
  return m;
}
}  // namespace detail

template <typename T, typename... Args>
T& GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component");
  return static_cast<T&>(Attach(std::make_unique<T>(std::forward<Args>(args)...), detail::MomentsOf<T>()));
}

template <typename T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <typename T>
void GameObject::Collect(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (GameObject* child : children_) {
    child->Collect(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  std::vector<T*> found;
  Collect(found, includeInactive, true);
  return found.empty() ? nullptr : found.front();
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> found;
  Collect(found, includeInactive, false);
  return found;
}

}  // namespace orb
