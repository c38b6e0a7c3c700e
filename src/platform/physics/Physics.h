#pragma once
// 2D physics on Box2D: a world without gravity, rigid bodies, colliders,
// layers, contact callbacks and overlap queries.
//
// Sections: layers · Collision · Collider · shapes · Rigidbody2D · PhysicsWorld · Physics2D.
//
// How it fits the engine:
// - One PhysicsWorld per engine, added to it as a system. It steps at the
//   engine's fixed step, after every component's FixedUpdate.
// - Before a step, objects that game code moved (a spawn, a rebirth) are
//   carried over to their bodies; a collider whose node was scaled or turned
//   gets its shape updated in place (a growing blob costs no rebuild). Only
//   the object itself (and, for a collider on a child node, the nodes between
//   it and its body) is watched: moving or scaling an ancestor above that is
//   not noticed; call Collider::Refresh(). Re-parenting a collider's own
//   object is noticed (a bomb leaving its thrower becomes a static trigger).
//   A static collider's object is watched through its transform's change
//   flags, so a step looks only at the static colliders that changed.
// - After a step, body positions are written back to the objects (x and y;
//   z is kept) and Transform::previousStepPosition records the position
//   before the step, for interpolated drawing.
// - Rotation: bodies have fixed rotation by default, because the game turns
//   its own nodes. A body with fixedRotation off writes its angle back as a
//   rotation about the view axis (replacing any other rotation of the object).
// - Contacts are recorded during the step and handed out after it, never from
//   inside Box2D: first every trigger enter and collision begin, then one stay
//   per touching non-trigger pair of colliders. The two colliders of a pair
//   are ordered (one on a body before a static one, otherwise the older
//   first), and both lists are sorted by the first collider's creation id,
//   then the second's, then the fixtures' places in their colliders: the
//   order is the layer's own, whatever order Box2D finds pairs in. A pair that
//   begins touching gets its begin and then its stay in the same step.
// - Static trigger circles (food and the other arena items) are not in Box2D:
//   the layer files them in a grid of its own, and before each step every
//   fixture on an awake dynamic body looks there for the circles it touches
//   (at the positions Box2D's own collide pass of that step uses, with
//   b2TestOverlap's answer). A circle moved or resized keeps its pairs, as a
//   moving body does; one shown again begins again.
// - Each callback goes to the enabled components of the collider's object
//   and, when the collider sits on a child node of its body's object, also to
//   the components of the body's object (each component once). Nothing more
//   is handed out for a pair once either collider has stopped (its object was
//   deactivated or the collider disabled by an earlier callback).
// - A collider with no Rigidbody2D on its object or an ancestor is static. A
//   static trigger circle is kept by the layer (above); any other static
//   collider joins the world's static body for its area (a cell of the
//   plane) and is built anew there when moved into another cell (a trigger
//   already overlapping it then begins again). A collider on a child node of
//   a body's object joins that body.
// - Colliders and bodies exist in the world only while active and enabled.
//   Enabling creates them at the object's current transform.
// - Layers: the collision matrix covers all 32 layers and is applied by the
//   world's contact filter from each collider's own object's layer.
// - Units: positions, sizes, velocities, impulses and forces are in world
//   units throughout; the layer scales them to Box2D's metres inside, so that
//   Box2D's tolerances fit the game's sizes and fast bodies are not clamped
//   (PhysicsWorld::MaxSpeed is the cap).
// - Destroy the PhysicsWorld before its engine.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"

class b2World;
class b2Body;
struct b2AABB;
class b2Fixture;
class b2Shape;

namespace orb {

class PhysicsWorld;
class Rigidbody2D;

// The layer's own machinery (PhysicsInternal.h, beside the implementation).
namespace physics_internal {
struct AttachedChain;
struct ContactKey;
struct ParentFrame;
struct QueryLayer;
struct Watch;
struct WorldState;
// A static trigger circle touched by a fixture of a collider on a body: the
// fixture's part (PartOf), the circle's slot in the world's pool and that
// slot's use count when the pair began.
struct Touch {
  uint32_t part;
  uint32_t circle;
  uint32_t gen;
};
// A static trigger circle near a part, as the pool held it when it was
// gathered or last changed: the per-step test reads the part's own packed
// list, not the pool's scattered records.
struct NearCircle {
  float x, y, r;  // centre and radius, metres, world space
  uint32_t layerBit;
  uint32_t slot;
  uint32_t gen;
};
// The static trigger circles near one part of a collider on a body: those
// whose boxes reached its widened box (lower x, y, upper x, y, in metres)
// when gathered; kept while the part's box stays inside the widened one,
// with every circle filed, moved or taken out since brought up to date.
struct CircleCandidates {
  float box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  uint64_t epoch = 0;  // the grid's epoch when gathered; 0: never
  std::vector<NearCircle> near;
};
}  // namespace physics_internal

// ---------------------------------------------------------------- layers

// A set of physics layers (bit n = layer n, 0..31).
using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
inline constexpr int kLayerCount = 32;
constexpr LayerMask LayerBit(int layer) { return layer >= 0 && layer < kLayerCount ? (1u << layer) : 0u; }

// ---------------------------------------------------------------- Collision

struct ContactPoint2D {
  glm::vec2 point{0.0f};
  float separation = 0.0f;  // negative when the shapes overlap
};

// One side's view of a body contact.
struct Collision {
  Collider* collider = nullptr;       // the other collider
  GameObject* gameObject = nullptr;   // the other body's object; the collider's own without a body
  Rigidbody2D* rigidbody = nullptr;   // the other body's component; null for a static collider
  Collider* ownCollider = nullptr;    // this side's collider
  glm::vec2 normal{0.0f};             // unit normal, from this side towards the other
  glm::vec2 relativeVelocity{0.0f};   // the other body's velocity minus this one's
  int contactCount = 0;
  std::array<ContactPoint2D, 2> contacts{};
};

// ---------------------------------------------------------------- Collider

// Base of every collider. The component's enabled flag switches the collider
// on and off; a collider that is off takes part in no contact and no query.
class Collider : public Component, private TransformWatcher {
 public:
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  // Shape offset in the object's local space (scaled with the object).
  glm::vec2 offset() const { return offset_; }
  void SetOffset(glm::vec2 offset);
  float friction() const { return friction_; }
  void SetFriction(float friction);
  float restitution() const { return restitution_; }
  void SetRestitution(float restitution);

  // The body component this collider is part of; null for a static collider.
  Rigidbody2D* attachedRigidbody() const { return attachedRigidbody_; }
  // Present in the world: active, enabled and built.
  bool IsLive() const { return !fixtures_.empty() || circle_ != kNoCircle; }
  // Order of creation within the world; queries and stays are sorted by it.
  uint64_t id() const { return id_; }
  // Rebuilds the collider from its object's current transform and parents.
  void Refresh();
  // Underlying fixtures (platform code only); none for a static trigger
  // circle, which the layer keeps outside Box2D.
  const std::vector<b2Fixture*>& NativeFixtures() const { return fixtures_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  Collider();
  // Shape geometry in body space, from the collider's world matrix relative to
  // the body's pose: m maps the object's local space into body space.
  struct ShapeFrame {
    glm::mat4 m{1.0f};
    float scale = 1.0f;  // largest axis scale of the object, for radii
  };
  // Appends the shapes to build (first build) ...
  virtual void CreateShapes(const ShapeFrame& frame, std::vector<std::unique_ptr<b2Shape>>& out) const = 0;
  // ... or updates the existing fixtures' shapes in place; false asks for a rebuild.
  virtual bool UpdateShapes(const ShapeFrame& frame, const std::vector<b2Fixture*>& fixtures) const = 0;
  // A single circle: its centre and radius in body space (metres). Static
  // trigger circles are kept by the layer itself.
  virtual bool CircleShape(const ShapeFrame& /*frame*/, glm::vec2& /*centre*/, float& /*radius*/) const {
    return false;
  }
  // Shape parameters changed: resize now if live.
  void ShapeChanged();
  // Kept by the layer as a static trigger circle: its radius in metres.
  bool KeptCircleRadius(float& radius) const;

 private:
  friend class PhysicsWorld;
  friend class Rigidbody2D;

  void Build();
  void Teardown();
  // The body was destroyed with its fixtures: forget them.
  void ForgetBody();
  ShapeFrame ComputeFrame() const;
  void CaptureState();
  void CaptureChain();  // a collider on a body: its chain of nodes alone
  // The fixture boxes changed: the query index of this collider's layer, and
  // of every collider on the same body, is out of date.
  void TouchQueryIndex();
  // Per step: notices transform, parent and layer changes.
  void SyncBeforeStep();
  void ApplyFilter();
  // Empties the world's per-step record of this collider (it left the world).
  void ClearWatch();
  // A static trigger circle's place and size, from its object, into the world's grid.
  void UpdateCircle();
  // The first change of a watched object since the last step (see PhysicsWorld::Follow).
  void OnTransformChanged(Transform& transform) override;

  static constexpr uint32_t kNoCircle = 0xFFFFFFFFu;

  PhysicsWorld* world_ = nullptr;
  size_t registryIndex_ = 0;
  uint64_t id_ = 0;
  bool isTrigger_ = false;
  float friction_ = 0.4f;
  float restitution_ = 0.0f;
  glm::vec2 offset_{0.0f};
  Rigidbody2D* attachedRigidbody_ = nullptr;
  b2Body* body_ = nullptr;
  bool isStatic_ = false;  // on the world's static body of its cell
  std::vector<b2Fixture*> fixtures_;
  const GameObject* cachedParent_ = nullptr;
  int cachedLayer_ = 0;  // read by the contact filter
  // Place in the world's query index: the layer it is filed under (-1: not
  // filed), its slot there, whether it sits on a body.
  int queryLayer_ = -1;
  size_t querySlot_ = 0;
  bool queryMoving_ = false;
  // Its entries in the layer's packed list (see QueryLayer): the first and
  // how many.
  uint32_t queryEntry_ = 0;
  uint32_t queryEntryCount_ = 0;
  // Only for a collider on a child node of a body's object: the nodes in between.
  std::unique_ptr<physics_internal::AttachedChain> chain_;
  // A static trigger circle: its slot in the world's circle pool.
  uint32_t circle_ = kNoCircle;
  // A collider on a dynamic body: the static trigger circles it touched at
  // the last step its body was awake in, sorted.
  std::vector<physics_internal::Touch> touching_;
  // Per fixture part of a collider on a body: the circles near it (by part).
  std::vector<physics_internal::CircleCandidates> candidates_;
  // A static collider followed through its object's change flags: the
  // object's static colliders of this world are linked, and the first one is
  // the transform's watcher.
  bool watching_ = false;
  Collider* prevWatched_ = nullptr;
  Collider* nextWatched_ = nullptr;
};

// ---------------------------------------------------------------- shapes

class CircleCollider2D : public Collider {
 public:
  explicit CircleCollider2D(float radius = 0.5f) : radius_(radius) {}
  float radius() const { return radius_; }
  // Radius in the object's local units; the drawn radius follows the object's scale.
  void SetRadius(float radius);
  // Radius in world units as currently built.
  float WorldRadius() const;

 protected:
  void CreateShapes(const ShapeFrame& frame, std::vector<std::unique_ptr<b2Shape>>& out) const override;
  bool UpdateShapes(const ShapeFrame& frame, const std::vector<b2Fixture*>& fixtures) const override;
  bool CircleShape(const ShapeFrame& frame, glm::vec2& centre, float& radius) const override;

 private:
  float radius_;
};

class BoxCollider2D : public Collider {
 public:
  explicit BoxCollider2D(glm::vec2 size = {1.0f, 1.0f}) : size_(size) {}
  glm::vec2 size() const { return size_; }
  void SetSize(glm::vec2 size);

 protected:
  void CreateShapes(const ShapeFrame& frame, std::vector<std::unique_ptr<b2Shape>>& out) const override;
  bool UpdateShapes(const ShapeFrame& frame, const std::vector<b2Fixture*>& fixtures) const override;

 private:
  glm::vec2 size_;
};

// A convex outline of 3..8 points (Box2D's limit); more points or a concave
// outline are replaced by the convex hull of the first eight, with a warning.
class PolygonCollider2D : public Collider {
 public:
  explicit PolygonCollider2D(std::vector<glm::vec2> points = {});
  const std::vector<glm::vec2>& points() const { return points_; }
  void SetPoints(std::vector<glm::vec2> points);

 protected:
  void CreateShapes(const ShapeFrame& frame, std::vector<std::unique_ptr<b2Shape>>& out) const override;
  bool UpdateShapes(const ShapeFrame& frame, const std::vector<b2Fixture*>& fixtures) const override;

 private:
  std::vector<glm::vec2> points_;
};

// Two-sided segments through the points; loop closes the last to the first.
class EdgeCollider2D : public Collider {
 public:
  explicit EdgeCollider2D(std::vector<glm::vec2> points = {}, bool loop = false)
      : points_(std::move(points)), loop_(loop) {}
  const std::vector<glm::vec2>& points() const { return points_; }
  bool loop() const { return loop_; }
  void SetPoints(std::vector<glm::vec2> points, bool loop = false);

 protected:
  void CreateShapes(const ShapeFrame& frame, std::vector<std::unique_ptr<b2Shape>>& out) const override;
  bool UpdateShapes(const ShapeFrame& frame, const std::vector<b2Fixture*>& fixtures) const override;

 private:
  std::vector<glm::vec2> points_;
  bool loop_;
};

// Four walls around the rectangle [minX, maxX] × [minY, maxY]: an object
// (tagged "Block", on the given layer) carrying a closed EdgeCollider2D.
GameObject& CreateArenaWalls(Engine& engine, glm::vec2 min, glm::vec2 max, int layer = 0,
                             GameObject* parent = nullptr);

// ---------------------------------------------------------------- Rigidbody2D

enum class BodyType { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };

class Rigidbody2D : public Component {
 public:
  explicit Rigidbody2D(BodyType type = BodyType::Dynamic) : bodyType_(type) {}
  ~Rigidbody2D() override;

  BodyType bodyType() const { return bodyType_; }
  void SetBodyType(BodyType type);
  // Exact mass, whatever the size of the colliders.
  float mass() const { return mass_; }
  void SetMass(float mass);
  float linearDamping() const { return linearDamping_; }
  void SetLinearDamping(float damping);
  float angularDamping() const { return angularDamping_; }
  void SetAngularDamping(float damping);
  bool fixedRotation() const { return fixedRotation_; }
  void SetFixedRotation(bool fixed);
  // Continuous collision against other moving bodies (fast movers).
  bool bullet() const { return bullet_; }
  void SetBullet(bool bullet);

  glm::vec2 velocity() const;
  void SetVelocity(glm::vec2 velocity);
  float angularVelocity() const;  // degrees per second
  void SetAngularVelocity(float degreesPerSecond);
  // Force: applied over the next step. Impulse: changes the velocity at once.
  void AddForce(glm::vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddImpulse(glm::vec2 impulse) { AddForce(impulse, ForceMode2D::Impulse); }

  // The body's position and angle (degrees), as of the last step or teleport.
  glm::vec2 position() const;
  float rotation() const;
  // Puts body and object at a world position now (velocity kept, no
  // interpolation from the old spot).
  void MovePosition(glm::vec2 position);

  bool IsSimulated() const { return body_ != nullptr; }
  bool IsAwake() const;
  b2Body* NativeBody() const { return body_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  friend class Collider;
  void CreateBody();
  void DestroyBody();
  void ApplyMass();
  // Every live collider on this object and below that should join this body.
  void ReattachColliders();
  void SyncBeforeStep();
  void SyncAfterStep(physics_internal::ParentFrame& frame);
  void CaptureState();
  // The body moved outside a step: its colliders' query index is out of date.
  void TouchQueryIndex();
  // Logs once per run when a body was sent faster than Box2D lets it travel.
  void WarnIfTooFast() const;
  // Before drawing: a teleported object is not interpolated from its old spot.
  void SnapIfMoved();

  PhysicsWorld* world_ = nullptr;
  size_t registryIndex_ = 0;
  BodyType bodyType_;
  float mass_ = 1.0f;
  float linearDamping_ = 0.0f;
  float angularDamping_ = 0.05f;
  bool fixedRotation_ = true;
  bool bullet_ = false;
  std::optional<glm::vec2> pendingVelocity_;  // set before the body existed
  b2Body* body_ = nullptr;
  std::vector<Collider*> colliders_;  // attached, in attach order
  const GameObject* cachedParent_ = nullptr;
  glm::vec3 cachedPosition_{0.0f};
  glm::quat cachedRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

// ---------------------------------------------------------------- PhysicsWorld

struct PhysicsSettings {
  int velocityIterations = 8;
  int positionIterations = 3;
  // Resting bodies may sleep (Box2D then skips their contacts). Off by
  // default; when on, building or moving a collider wakes the bodies around
  // it, so a resting blob still notices food shown under it.
  bool allowSleep = false;
  // Overlap queries also find trigger colliders.
  bool queriesHitTriggers = true;
  // Tests only: the fixtures on bodies test every static trigger circle at
  // every step instead of those the grid named near them, a brute-force
  // reference for the grid.
  bool bruteForceCircles = false;
};

// One contact handed out (both sides of a pair count as one), for tests
// that compare runs: the physics step, the kind, and the two colliders' ids.
struct DispatchedContact {
  enum class Kind { TriggerEnter, CollisionEnter, CollisionStay };
  long step;
  Kind kind;
  uint64_t a, b;
  bool operator==(const DispatchedContact&) const = default;
};

struct PhysicsCounters {
  long steps = 0;
  long triggerEnters = 0;     // pairs, not deliveries
  long collisionEnters = 0;
  long collisionStays = 0;
};

class PhysicsWorld : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine, PhysicsSettings settings = {});
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world of the current engine (the last one created that still lives).
  static PhysicsWorld* Current();
  // The world of a given engine, or null.
  static PhysicsWorld* Of(const Engine& engine);

  // The fastest a body can travel, in world units per second, at a step of
  // that length; Box2D clamps anything faster.
  static float MaxSpeed(float stepSeconds);

  void OnPhysicsStep(float fixedDeltaTime) override;
  // Objects that game code moved since the last step (a rebirth, a spawn)
  // are drawn where they now are, not swept from the old spot: add the world
  // to the engine before the renderer.
  void OnRender(float interpolation) override;

  // ---- layers: a symmetric matrix of which layers collide (all by default)
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  // The layers that layer collides with.
  LayerMask CollisionMask(int layer) const;

  // ---- queries: colliders overlapping the circle whose object's layer is in
  // the mask, each once, ordered by creation id. A collider is found under
  // the layer its object had when the collider was last built or synced (as
  // contacts are filtered): a layer changed by game code counts from the next
  // physics step.
  std::vector<Collider*> OverlapCircleAll(glm::vec2 center, float radius, LayerMask mask = kAllLayers);
  // Fills out (cleared first); returns the count. Allocates nothing once out has grown.
  size_t OverlapCircleAll(glm::vec2 center, float radius, LayerMask mask, std::vector<Collider*>& out);
  // The hit with the lowest creation id, or null.
  Collider* OverlapCircle(glm::vec2 center, float radius, LayerMask mask = kAllLayers);
  // Of among, the colliders the circle overlaps, in among's order, by the
  // same test (out cleared first; it may not be among). Right after a query
  // about the same centre with a radius at least as large, with nothing moved
  // since, this is that smaller query's answer without searching the grid.
  size_t OverlapCircleAmong(glm::vec2 center, float radius, const std::vector<Collider*>& among,
                            std::vector<Collider*>& out);

  // Box2D's own profile (b2World::GetProfile), for every Box2D world of the
  // process: off by default, when Box2D's timers read no clock and its
  // profile stays zero (the layer defines b2Timer's members; see the end of
  // PhysicsWorld.cpp).
  static void SetNativeProfiling(bool on);
  static bool NativeProfiling();

  const PhysicsSettings& Settings() const { return settings_; }
  void SetSettings(const PhysicsSettings& settings);
  const PhysicsCounters& Counters() const { return counters_; }
  Engine& engine() const { return engine_; }
  b2World& NativeWorld() { return *world_; }
  // The static trigger circles the layer keeps outside Box2D (platform code
  // only) as of their last sync: centre and radius in Box2D's metres.
  void ForEachNativeCircle(const std::function<void(Collider& collider, glm::vec2 centre, float radius)>& fn) const;
  size_t NativeCircleCount() const;
  // True while contacts are being handed out.
  bool IsDispatching() const { return dispatching_; }
  // Hears of every contact handed out (null: nobody).
  void SetDispatchObserver(std::function<void(const DispatchedContact&)> observer) {
    dispatchObserver_ = std::move(observer);
  }

 private:
  friend class Collider;
  friend class Rigidbody2D;
  class Listener;

  uint64_t Register(Collider& collider);
  void Unregister(Collider& collider);
  void Register(Rigidbody2D& body);
  void Unregister(Rigidbody2D& body);
  void RefilterAll();
  // What each step checks: every collider on a body, and the static ones
  // whose object's transform has changed since the last step (its change
  // flags). A static collider's object is watched by its first static
  // collider, which hands the world itself and the others linked to it, so a
  // step finds them without searching the object's components.
  void Follow(Collider& collider);
  void Unfollow(Collider& collider);
  void NoteChanged(Collider& first);
  void SyncColliders();
  // The per-step record of a registered collider; null for one not registered here.
  physics_internal::Watch* WatchOf(const Collider& collider);
  // Whether the object holds a Rigidbody2D with a live body, and the count
  // kept for that as a body goes.
  bool HoldsLiveBody(const GameObject& object) const;
  void ForgetLiveBody(const GameObject& object);
  // The static body that holds static colliders at that world position.
  b2Body* StaticBodyAt(glm::vec2 position);
  // Wakes the bodies whose boxes overlap the fixtures, so a new or moved
  // collider is seen by resting bodies.
  void WakeAround(const std::vector<b2Fixture*>& fixtures);
  // The query index: filing a live collider under its layer, taking it out,
  // and marking a layer's grid out of date.
  void IndexAdd(Collider& collider);
  void IndexRemove(Collider& collider);
  void IndexTouch(int layer);
  // Lists a member's fixture children (or its circle) at the end of its
  // layer's packed entries.
  void ListEntries(physics_internal::QueryLayer& q, Collider& c);
  void BuildQueryLayer(int layer);
  void RecordBegin(void* contact);
  bool FilterPair(b2Fixture* fixtureA, b2Fixture* fixtureB);
  // The static trigger circles: filing one (or moving it), taking it out,
  // and the per-step search of the fixtures on bodies for those they touch.
  uint32_t AddCircle(Collider& collider, glm::vec2 centre, float radius);
  void MoveCircle(uint32_t slot, glm::vec2 centre, float radius, int layer);
  void RemoveCircle(uint32_t slot);
  void FileCircle(uint32_t slot);
  void UnfileCircle(uint32_t slot);
  void GrowCircleGrid(int x0, int x1, int y0, int y1);
  void NoteChangedCircle(uint32_t slot);
  // Asks for what a collider's sync or its circle search reads, a few
  // colliders ahead (stage 0, 1, 2: the record, what it points to, one hop
  // further).
  void AheadOfSync(const Collider* c, int stage) const;
  static void AheadOfCollide(const Collider* c, int stage);
  void GatherCandidates(physics_internal::CircleCandidates& candidates, const b2AABB& box);
  void CollideCircles();
  void WakeAroundCircle(uint32_t slot);
  void Observe(DispatchedContact::Kind kind, const Collider& a, const Collider& b);
  void Dispatch();
  void DeliverTrigger(Collider& self, Collider& other);
  void DeliverCollision(Collider& self, Collider& other, Collision& collision, bool stay);
  static Collision MakeCollision(void* contact, Collider& a, Collider& b);
  // A Box2D contact's colliders in the order they are handed out, and its key.
  static bool KeyOf(void* contact, Collider*& a, Collider*& b, physics_internal::ContactKey& key);
  void Compact();

  Engine& engine_;
  PhysicsSettings settings_;
  std::unique_ptr<b2World> world_;
  std::unique_ptr<Listener> listener_;
  std::array<LayerMask, kLayerCount> masks_;
  std::vector<Collider*> colliders_;   // registration order; null after unregister
  std::vector<Rigidbody2D*> bodies_;   // registration order; null after unregister
  // Watches (one per registry slot), the step's contact events, query scratch.
  std::unique_ptr<physics_internal::WorldState> state_;
  bool needsCompaction_ = false;
  uint64_t nextColliderId_ = 1;
  bool stepping_ = false;
  bool dispatching_ = false;
  PhysicsCounters counters_;
  PhysicsWorld* previous_ = nullptr;
  std::function<void(const DispatchedContact&)> dispatchObserver_;
};

// ---------------------------------------------------------------- Physics2D

// Shorthands on the current world (no-ops, empty results without one).
struct Physics2D {
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
  static std::vector<Collider*> OverlapCircleAll(glm::vec2 center, float radius, LayerMask mask = kAllLayers);
  static size_t OverlapCircleAll(glm::vec2 center, float radius, LayerMask mask, std::vector<Collider*>& out);
  static Collider* OverlapCircle(glm::vec2 center, float radius, LayerMask mask = kAllLayers);
  static size_t OverlapCircleAmong(glm::vec2 center, float radius, const std::vector<Collider*>& among,
                                   std::vector<Collider*>& out);
};

}  // namespace orb
