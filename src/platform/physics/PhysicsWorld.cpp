#include <algorithm>
#include <box2d/box2d.h>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsInternal.h"

// Sections: world registry · lifetime · layers · step · contacts · queries · Physics2D.

namespace orb {

using namespace physics_internal;

namespace {

std::vector<PhysicsWorld*>& Worlds() {
  static std::vector<PhysicsWorld*> worlds;
  return worlds;
}

Collider* ColliderOf(const b2Fixture* fixture) {
  // GetUserData has no const overload in this Box2D.
  return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

bool ValidLayer(int layer) { return layer >= 0 && layer < kLayerCount; }

// Box2D looks for new pairs at the start of a step only when a fixture was
// made since the last one (b2World's private m_newContacts). The layer runs
// the start of the step itself (see OnPhysicsStep), so it reads that flag; an
// explicit instantiation may name a private member.
template <typename Tag, typename Tag::Type Member>
struct PrivateMember {
  friend typename Tag::Type Get(Tag) { return Member; }
};
struct NewContactsFlag {
  using Type = bool b2World::*;
  friend Type Get(NewContactsFlag);
};
template struct PrivateMember<NewContactsFlag, &b2World::m_newContacts>;

// A static trigger circle: one side of the pairs the layer keeps itself.
bool IsStaticTriggerCircle(const b2Fixture* f) {
  return f->IsSensor() && f->GetType() == b2Shape::e_circle && f->GetBody()->GetType() == b2_staticBody;
}

// Box2D makes no contact between two edges or chains.
bool IsEdgeLike(const b2Fixture* f) {
  return f->GetType() == b2Shape::e_edge || f->GetType() == b2Shape::e_chain;
}

// b2Body::ShouldCollide, which Box2D keeps to itself: at least one body is
// dynamic and no joint between them rules the contact out.
bool BodiesMayTouch(const b2Body* a, const b2Body* b) {
  if (a->GetType() != b2_dynamicBody && b->GetType() != b2_dynamicBody) return false;
  for (const b2JointEdge* j = b->GetJointList(); j; j = j->next) {
    if (j->other == a && !j->joint->GetCollideConnected()) return false;
  }
  return true;
}

int32 ProxyOf(const b2Fixture* f) {
  // GetAABB hands out the first member of the fixture's proxy record.
  return reinterpret_cast<const b2FixtureProxy*>(&f->GetAABB(0))->proxyId;
}

}  // namespace

// Box2D's own filter bits hold 16 layers; ours are 32, so the layer matrix
// is applied here, from each collider's layer as of its last sync.
class PhysicsWorld::Listener : public b2ContactListener, public b2ContactFilter {
 public:
  explicit Listener(PhysicsWorld& world) : world_(world) {}
  bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override {
    return world_.FilterPair(fixtureA, fixtureB);
  }
  // Only recorded here; handed out after the step.
  void BeginContact(b2Contact* contact) override {
    if (world_.stepping_) world_.RecordBegin(contact);
  }

 private:
  PhysicsWorld& world_;
};

// ---------------------------------------------------------------- world registry

PhysicsWorld* PhysicsWorld::Current() { return Worlds().empty() ? nullptr : Worlds().back(); }

PhysicsWorld* PhysicsWorld::Of(const Engine& engine) {
  auto& worlds = Worlds();
  for (auto it = worlds.rbegin(); it != worlds.rend(); ++it) {
    if (&(*it)->engine_ == &engine) return *it;
  }
  return nullptr;
}

// ---------------------------------------------------------------- lifetime

PhysicsWorld::PhysicsWorld(Engine& engine, PhysicsSettings settings)
    : engine_(engine),
      settings_(settings),
      world_(std::make_unique<b2World>(b2Vec2(0.0f, 0.0f))),
      state_(std::make_unique<WorldState>()) {
  if (Of(engine)) Log::Warn("PhysicsWorld: this engine already has a physics world; the new one takes over");
  masks_.fill(kAllLayers);
  listener_ = std::make_unique<Listener>(*this);
  world_->SetContactListener(listener_.get());
  world_->SetContactFilter(listener_.get());
  world_->SetAllowSleeping(settings_.allowSleep);
  Worlds().push_back(this);
  engine_.AddSystem(*this);
}

PhysicsWorld::~PhysicsWorld() {
  engine_.RemoveSystem(*this);
  // Components may outlive the world: they forget it, and b2World frees the rest.
  for (Collider* c : colliders_) {
    if (!c) continue;
    c->triggerContacts_.clear();
    if (c->isStatic_ && c->gameObject().transform.watcher() == this) c->gameObject().transform.SetWatcher(nullptr);
    c->fixtures_.clear();
    c->body_ = nullptr;
    c->attachedRigidbody_ = nullptr;
    c->isStatic_ = false;
    c->world_ = nullptr;
  }
  for (Rigidbody2D* b : bodies_) {
    if (!b) continue;
    b->body_ = nullptr;
    b->colliders_.clear();
    b->world_ = nullptr;
  }
  world_->SetContactListener(nullptr);
  world_->SetContactFilter(nullptr);
  world_.reset();
  std::erase(Worlds(), this);
}

void PhysicsWorld::SetSettings(const PhysicsSettings& settings) {
  settings_ = settings;
  world_->SetAllowSleeping(settings_.allowSleep);
}

uint64_t PhysicsWorld::Register(Collider& collider) {
  collider.registryIndex_ = colliders_.size();
  colliders_.push_back(&collider);
  state_->watches.emplace_back();
  return nextColliderId_++;
}

void PhysicsWorld::Unregister(Collider& collider) {
  if (collider.registryIndex_ < colliders_.size() && colliders_[collider.registryIndex_] == &collider) {
    colliders_[collider.registryIndex_] = nullptr;
    state_->watches[collider.registryIndex_] = Watch{};
    needsCompaction_ = true;
  }
}

Watch* PhysicsWorld::WatchOf(const Collider& c) {
  if (c.registryIndex_ >= colliders_.size() || colliders_[c.registryIndex_] != &c) return nullptr;
  return &state_->watches[c.registryIndex_];
}

b2Body* PhysicsWorld::StaticBodyAt(glm::vec2 position) {
  // Far-off positions share the outermost cells rather than overflow the key.
  const auto cell = [](float units) {
    return static_cast<int32_t>(std::clamp(std::floor(units / kStaticCellUnits), -1.0e6f, 1.0e6f));
  };
  const int32_t ix = cell(position.x), iy = cell(position.y);
  const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(ix)) << 32) | static_cast<uint32_t>(iy);
  b2Body*& body = state_->staticCells[key];
  if (!body) {
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = ToMetres(glm::vec2((static_cast<float>(ix) + 0.5f) * kStaticCellUnits,
                                      (static_cast<float>(iy) + 0.5f) * kStaticCellUnits));
    body = world_->CreateBody(&def);
  }
  return body;
}

float PhysicsWorld::MaxSpeed(float stepSeconds) { return physics_internal::MaxSpeed(stepSeconds); }

void PhysicsWorld::Register(Rigidbody2D& body) {
  body.registryIndex_ = bodies_.size();
  bodies_.push_back(&body);
}

void PhysicsWorld::Unregister(Rigidbody2D& body) {
  if (body.registryIndex_ < bodies_.size() && bodies_[body.registryIndex_] == &body) {
    bodies_[body.registryIndex_] = nullptr;
    needsCompaction_ = true;
  }
}

void PhysicsWorld::Compact() {
  if (!needsCompaction_ || dispatching_) return;
  needsCompaction_ = false;
  size_t kept = 0;
  for (size_t i = 0; i < colliders_.size(); ++i) {
    if (!colliders_[i]) continue;
    colliders_[kept] = colliders_[i];
    state_->watches[kept] = state_->watches[i];
    colliders_[kept]->registryIndex_ = kept;
    ++kept;
  }
  colliders_.resize(kept);
  state_->watches.resize(kept);
  std::erase(bodies_, nullptr);
  for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->registryIndex_ = i;
}

// ---------------------------------------------------------------- layers

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
    Log::Error("IgnoreLayerCollision: layers must be 0..31 (got {} and {})", layerA, layerB);
    return;
  }
  if (ignore) {
    masks_[layerA] &= ~LayerBit(layerB);
    masks_[layerB] &= ~LayerBit(layerA);
  } else {
    masks_[layerA] |= LayerBit(layerB);
    masks_[layerB] |= LayerBit(layerA);
  }
  RefilterAll();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) return false;
  return (masks_[layerA] & LayerBit(layerB)) == 0;
}

LayerMask PhysicsWorld::CollisionMask(int layer) const { return ValidLayer(layer) ? masks_[layer] : 0u; }

void PhysicsWorld::RefilterAll() {
  for (Collider* c : colliders_) {
    if (c && c->IsLive()) c->ApplyFilter();
  }
}

namespace {
class WakeBodies : public b2QueryCallback {
 public:
  bool ReportFixture(b2Fixture* fixture) override {
    b2Body* body = fixture->GetBody();
    if (body->GetType() != b2_staticBody && !body->IsAwake()) body->SetAwake(true);
    return true;
  }
};
}  // namespace

void PhysicsWorld::WakeAround(const std::vector<b2Fixture*>& fixtures) {
  if (!settings_.allowSleep) return;  // nothing sleeps
  WakeBodies wake;
  for (b2Fixture* f : fixtures) {
    for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) world_->QueryAABB(&wake, f->GetAABB(child));
  }
}

// ---------------------------------------------------------------- step

void PhysicsWorld::OnPhysicsStep(float fixedDeltaTime) {
  Compact();
  // Index loops: a sync may rebuild a collider, never add to the registries.
  for (size_t i = 0; i < bodies_.size(); ++i) {
    if (bodies_[i]) bodies_[i]->SyncBeforeStep();
  }
  SyncColliders();
  state_->begins.clear();
  stepping_ = true;
  // The start of Box2D's step, run here so the layer's own contacts take
  // their turn in it: the search for new pairs (when Box2D would run it) and
  // the collide pass over Box2D's contacts, then over the layer's. The step
  // then finds nothing new to search, and its own collide pass finds every
  // contact as this one left it: no begin comes twice.
  TriggerContacts& triggers = state_->triggers;
  auto& contacts = const_cast<b2ContactManager&>(world_->GetContactManager());
  if ((*world_).*Get(NewContactsFlag{})) contacts.FindNewContacts();
  NoteNewContact();
  triggers.collidePass = true;
  contacts.Collide();
  triggers.collidePass = false;
  CollideTriggerContacts();
  world_->Step(fixedDeltaTime, settings_.velocityIterations, settings_.positionIterations);
  NoteNewContact();
  // Box2D frees contacts without a word: the numbers of gone ones are let go
  // now and then (a new contact at a reused address is numbered anew anyway).
  if (triggers.foundOf.size() > 2 * static_cast<size_t>(world_->GetContactCount()) + 256) {
    std::unordered_map<const b2Contact*, uint64_t> live;
    for (const b2Contact* c = world_->GetContactList(); c; c = c->GetNext()) {
      if (const auto it = triggers.foundOf.find(c); it != triggers.foundOf.end()) live.emplace(c, it->second);
    }
    triggers.foundOf.swap(live);
  }
  stepping_ = false;
  ++counters_.steps;
  ParentFrame frame;
  for (size_t i = 0; i < bodies_.size(); ++i) {
    if (bodies_[i]) bodies_[i]->SyncAfterStep(frame);
  }
  for (QueryLayer& q : state_->queryLayers) {
    if (q.moving > 0) q.dirty = true;  // the step moved its bodies
  }
  Dispatch();
}

void PhysicsWorld::Follow(Collider& c) {
  if (c.isStatic_) {
    Transform& t = c.gameObject().transform;
    t.SetWatcher(this);
    // Changes made while nobody watched (a respawn moves the item before it
    // is shown) are looked at once; later ones tell the world themselves.
    if (t.changes() != 0) state_->changedObjects.push_back(&c.gameObject());
    return;
  }
  if (!c.attachedRigidbody_) return;
  std::vector<Collider*>& attached = state_->attached;
  const auto at = std::lower_bound(attached.begin(), attached.end(), &c, [](const Collider* x, const Collider* y) {
    return x->registryIndex_ < y->registryIndex_;
  });
  if (at == attached.end() || *at != &c) attached.insert(at, &c);
}

void PhysicsWorld::Unfollow(Collider& c) {
  if (c.isStatic_) {
    GameObject& o = c.gameObject();
    for (const auto& component : o.Components()) {
      const auto* other = dynamic_cast<const Collider*>(component.get());
      if (other && other != &c && other->world_ == this && other->isStatic_ && other->IsLive()) return;
    }
    if (o.transform.watcher() == this) o.transform.SetWatcher(nullptr);
    if (o.transform.changes() != 0) std::erase(state_->changedObjects, &o);
    return;
  }
  std::vector<Collider*>& attached = state_->attached;
  const auto at = std::lower_bound(attached.begin(), attached.end(), &c, [](const Collider* x, const Collider* y) {
    return x->registryIndex_ < y->registryIndex_;
  });
  if (at != attached.end() && *at == &c) attached.erase(at);
}

void PhysicsWorld::OnTransformChanged(Transform& transform) {
  state_->changedObjects.push_back(&transform.Owner());
}

void PhysicsWorld::SyncColliders() {
  // The static colliders of the changed objects; their flags are cleared
  // first, so a change made by a sync itself is noticed at the next step.
  std::vector<GameObject*>& changed = state_->changedScratch;
  changed.clear();
  changed.swap(state_->changedObjects);
  std::vector<Collider*>& order = state_->syncScratch;
  order.clear();
  for (GameObject* o : changed) {
    o->transform.ClearChanges();
    for (const auto& component : o->Components()) {
      auto* c = dynamic_cast<Collider*>(component.get());
      if (c && c->world_ == this && c->isStatic_ && c->IsLive()) order.push_back(c);
    }
  }
  const auto byIndex = [](const Collider* x, const Collider* y) { return x->registryIndex_ < y->registryIndex_; };
  std::sort(order.begin(), order.end(), byIndex);
  order.erase(std::unique(order.begin(), order.end()), order.end());
  // With the colliders on bodies, in registry order: a sync that rebuilds a
  // collider creates its fixtures in the same order as a walk of the registry.
  const size_t statics = order.size();
  order.insert(order.end(), state_->attached.begin(), state_->attached.end());
  std::inplace_merge(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(statics), order.end(), byIndex);
  for (Collider* c : order) {
    if (WatchOf(*c)) c->SyncBeforeStep();
  }
}

void PhysicsWorld::OnRender(float /*interpolation*/) {
  for (Rigidbody2D* b : bodies_) {
    if (b) b->SnapIfMoved();
  }
}

// ---------------------------------------------------------------- contacts

Collision PhysicsWorld::MakeCollision(void* contactPtr, Collider& a, Collider& b) {
  auto* contact = static_cast<b2Contact*>(contactPtr);
  const bool aIsA = ColliderOf(contact->GetFixtureA()) == &a;
  b2WorldManifold wm;
  contact->GetWorldManifold(&wm);
  Collision c;
  c.ownCollider = &a;
  c.collider = &b;
  c.rigidbody = b.attachedRigidbody();
  c.gameObject = c.rigidbody ? &c.rigidbody->gameObject() : &b.gameObject();
  const glm::vec2 n(wm.normal.x, wm.normal.y);  // from fixture A towards fixture B
  c.normal = aIsA ? n : -n;
  c.contactCount = contact->GetManifold()->pointCount;
  for (int i = 0; i < c.contactCount && i < 2; ++i) {
    c.contacts[i].point = ToUnits(wm.points[i]);
    c.contacts[i].separation = ToUnits(wm.separations[i]);
  }
  const b2Body* bodyA = (aIsA ? contact->GetFixtureA() : contact->GetFixtureB())->GetBody();
  const b2Body* bodyB = (aIsA ? contact->GetFixtureB() : contact->GetFixtureA())->GetBody();
  const b2Vec2 rel = bodyB->GetLinearVelocity() - bodyA->GetLinearVelocity();
  c.relativeVelocity = ToUnits(rel);
  return c;
}

void PhysicsWorld::RecordBegin(void* contactPtr) {
  auto* contact = static_cast<b2Contact*>(contactPtr);
  NoteNewContact();
  Collider* a = ColliderOf(contact->GetFixtureA());
  Collider* b = ColliderOf(contact->GetFixtureB());
  if (!a || !b || a == b) return;
  const bool sensor = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
  uint64_t found = 0;
  if (state_->triggers.collidePass) {
    const auto it = state_->triggers.foundOf.find(contact);
    if (it != state_->triggers.foundOf.end()) {
      found = it->second;
    } else {
      static bool warned = false;
      if (!warned) Log::Error("PhysicsWorld: a contact began that was never seen being made; its begin may come out of order");
      warned = true;
    }
  }
  state_->begins.push_back(BeginEvent{a, b, sensor, sensor ? Collision{} : MakeCollision(contact, *a, *b), found});
}

// ---------------------------------------------------------------- trigger contacts

bool PhysicsWorld::FilterPair(b2Fixture* fixtureA, b2Fixture* fixtureB) {
  const Collider* a = ColliderOf(fixtureA);
  const Collider* b = ColliderOf(fixtureB);
  const bool pass = !a || !b || (CollisionMask(a->cachedLayer_) & LayerBit(b->cachedLayer_)) != 0;
  TriggerContacts& t = state_->triggers;
  // Box2D's collide pass rechecks a pair it already holds: nothing is made.
  if (t.collidePass) return pass;
  // Otherwise Box2D found a new pair and makes a contact if this says yes.
  NoteNewContact();
  if (!pass) return false;
  if (settings_.ownTriggerContacts && a && b) {
    const bool staticA = IsStaticTriggerCircle(fixtureA), staticB = IsStaticTriggerCircle(fixtureB);
    const b2Fixture* other = staticA ? fixtureB : fixtureA;
    if (staticA != staticB && other->GetShape()->GetChildCount() == 1) {
      AddTriggerContact(fixtureA, fixtureB);
      return false;
    }
  }
  if (!(IsEdgeLike(fixtureA) && IsEdgeLike(fixtureB))) t.pending = {fixtureA, fixtureB, ++t.found};
  return true;
}

void PhysicsWorld::NoteNewContact() {
  TriggerContacts& t = state_->triggers;
  if (!t.pending.a) return;
  const b2Contact* head = world_->GetContactList();
  const bool made = head && ((head->GetFixtureA() == t.pending.a && head->GetFixtureB() == t.pending.b) ||
                             (head->GetFixtureA() == t.pending.b && head->GetFixtureB() == t.pending.a));
  if (made) {
    t.foundOf[head] = t.pending.found;
  } else {
    static bool warned = false;
    if (!warned) Log::Error("PhysicsWorld: Box2D made no contact of a pair it was allowed to");
    warned = true;
  }
  t.pending = {};
}

void PhysicsWorld::AddTriggerContact(b2Fixture* fixtureA, b2Fixture* fixtureB) {
  TriggerContacts& t = state_->triggers;
  // As Box2D's contact would hold them: a circle goes second unless both are.
  if (fixtureA->GetType() == b2Shape::e_circle && fixtureB->GetType() != b2Shape::e_circle) {
    std::swap(fixtureA, fixtureB);
  }
  Collider* a = ColliderOf(fixtureA);
  Collider* b = ColliderOf(fixtureB);
  // Box2D reports a pair again whenever a proxy moves: one contact per pair.
  Collider& item = IsStaticTriggerCircle(fixtureA) ? *a : *b;
  for (const uint32_t slot : item.triggerContacts_) {
    const TriggerContact& e = t.pool[slot];
    if (e.fixtureA == fixtureA && e.fixtureB == fixtureB) return;
  }
  uint32_t slot;
  if (!t.freeSlots.empty()) {
    slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(t.pool.size());
    t.pool.emplace_back();
  }
  TriggerContact& e = t.pool[slot];
  e = TriggerContact{};
  e.fixtureA = fixtureA;
  e.fixtureB = fixtureB;
  e.a = a;
  e.b = b;
  e.proxyA = ProxyOf(fixtureA);
  e.proxyB = ProxyOf(fixtureB);
  e.found = ++t.found;
  e.prev = kNoContact;
  e.next = t.head;
  if (t.head != kNoContact) t.pool[t.head].prev = slot;
  t.head = slot;
  e.slotA = static_cast<uint32_t>(a->triggerContacts_.size());
  a->triggerContacts_.push_back(slot);
  e.slotB = static_cast<uint32_t>(b->triggerContacts_.size());
  b->triggerContacts_.push_back(slot);
}

void PhysicsWorld::RemoveTriggerContact(uint32_t slot) {
  TriggerContacts& t = state_->triggers;
  TriggerContact& e = t.pool[slot];
  if (e.prev != kNoContact) t.pool[e.prev].next = e.next;
  else t.head = e.next;
  if (e.next != kNoContact) t.pool[e.next].prev = e.prev;
  // Out of both colliders' lists; the last one there takes its place.
  const auto unlist = [&t](Collider& c, uint32_t at) {
    const uint32_t last = c.triggerContacts_.back();
    c.triggerContacts_[at] = last;
    c.triggerContacts_.pop_back();
    if (at < c.triggerContacts_.size()) {
      TriggerContact& moved = t.pool[last];
      if (moved.a == &c) moved.slotA = at;
      else moved.slotB = at;
    }
  };
  unlist(*e.a, e.slotA);
  unlist(*e.b, e.slotB);
  e = TriggerContact{};
  t.freeSlots.push_back(slot);
}

void PhysicsWorld::DropTriggerContacts(Collider& collider) {
  while (!collider.triggerContacts_.empty()) RemoveTriggerContact(collider.triggerContacts_.back());
}

void PhysicsWorld::CollideTriggerContacts() {
  TriggerContacts& t = state_->triggers;
  const b2BroadPhase& broadPhase = world_->GetContactManager().m_broadPhase;
  const bool refilter = t.refilter;
  t.refilter = false;
  t.begins.clear();
  // As Box2D's collide pass treats a sensor contact, in the same order.
  for (uint32_t slot = t.head; slot != kNoContact;) {
    TriggerContact& e = t.pool[slot];
    const uint32_t next = e.next;
    const b2Body* bodyA = e.fixtureA->GetBody();
    const b2Body* bodyB = e.fixtureB->GetBody();
    if (refilter && (!BodiesMayTouch(bodyA, bodyB) ||
                     (CollisionMask(e.a->cachedLayer_) & LayerBit(e.b->cachedLayer_)) == 0)) {
      RemoveTriggerContact(slot);
      slot = next;
      continue;
    }
    const bool activeA = bodyA->IsAwake() && bodyA->GetType() != b2_staticBody;
    const bool activeB = bodyB->IsAwake() && bodyB->GetType() != b2_staticBody;
    if (!activeA && !activeB) {
      slot = next;
      continue;
    }
    if (!broadPhase.TestOverlap(e.proxyA, e.proxyB)) {
      RemoveTriggerContact(slot);
      slot = next;
      continue;
    }
    const b2Shape* shapeA = e.fixtureA->GetShape();
    const b2Shape* shapeB = e.fixtureB->GetShape();
    bool touching = false;
    bool decided = false;
    // Well inside or well apart, b2TestOverlap's answer is certain; only near
    // touching is it asked (its rounding decides there). The trigger circle
    // is b; the band covers the rounding of positions across the arena.
    const b2Vec2 cb = b2Mul(bodyB->GetTransform(), static_cast<const b2CircleShape*>(shapeB)->m_p);
    const float rb = shapeB->m_radius;
    const float band = 1e-3f + 1e-5f * (std::fabs(cb.x) + std::fabs(cb.y));
    if (shapeA->GetType() == b2Shape::e_circle) {
      const b2Vec2 ca = b2Mul(bodyA->GetTransform(), static_cast<const b2CircleShape*>(shapeA)->m_p);
      const float gap = b2Distance(ca, cb) - (shapeA->m_radius + rb);
      const float reach = band + 1e-5f * (std::fabs(ca.x) + std::fabs(ca.y));
      if (gap > reach || gap < -reach) {
        touching = gap < 0.0f;
        decided = true;
      }
    } else {
      // Any other shape lies inside its fixture's box, which covers its
      // place since the body last moved.
      const b2AABB& box = e.fixtureA->GetAABB(0);
      const float r = rb + band;
      if (cb.x + r < box.lowerBound.x || cb.x - r > box.upperBound.x || cb.y + r < box.lowerBound.y ||
          cb.y - r > box.upperBound.y) {
        decided = true;
      } else if (shapeA->GetType() == b2Shape::e_polygon) {
        // A convex polygon: the centre's distance past its farthest side is
        // at most its distance to the polygon, and negative inside it.
        const auto* polygon = static_cast<const b2PolygonShape*>(shapeA);
        const b2Vec2 local = b2MulT(bodyA->GetTransform(), cb);
        float farthest = -b2_maxFloat;
        for (int32 i = 0; i < polygon->m_count; ++i) {
          farthest = std::max(farthest, b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]));
        }
        if (farthest < -band || farthest > rb + polygon->m_radius + band) {
          touching = farthest < 0.0f;
          decided = true;
        }
      }
    }
    if (!decided) touching = b2TestOverlap(shapeA, 0, shapeB, 0, bodyA->GetTransform(), bodyB->GetTransform());
    if (touching && !e.touching) t.begins.push_back(BeginEvent{e.a, e.b, true, Collision{}, e.found});
    e.touching = touching;
    slot = next;
  }
  // Merged with the begins of Box2D's collide pass, most recently found first.
  if (t.begins.empty()) return;
  std::vector<BeginEvent>& begins = state_->begins;
  t.merged.clear();
  std::merge(begins.begin(), begins.end(), t.begins.begin(), t.begins.end(), std::back_inserter(t.merged),
             [](const BeginEvent& x, const BeginEvent& y) { return x.found > y.found; });
  begins.swap(t.merged);
}

void PhysicsWorld::Observe(DispatchedContact::Kind kind, const Collider& a, const Collider& b) {
  if (dispatchObserver_) dispatchObserver_(DispatchedContact{counters_.steps, kind, a.id(), b.id()});
}

namespace {
// The other side's view of a contact.
void Flip(Collision& c, Collider& self, Collider& other) {
  c.ownCollider = &self;
  c.collider = &other;
  c.rigidbody = other.attachedRigidbody();
  c.gameObject = c.rigidbody ? &c.rigidbody->gameObject() : &other.gameObject();
  c.normal = -c.normal;
  c.relativeVelocity = -c.relativeVelocity;
}

// Calls fn on every enabled component of the collider's object and, for a
// collider on a child node, of its body's object, while both colliders live.
template <typename Fn>
void ForEachReceiver(Collider& self, Collider& other, Fn&& fn) {
  GameObject* targets[2] = {&self.gameObject(), nullptr};
  if (Rigidbody2D* rb = self.attachedRigidbody(); rb && &rb->gameObject() != targets[0]) {
    targets[1] = &rb->gameObject();
  }
  for (GameObject* target : targets) {
    if (!target) continue;
    // Index loop: a handler may add components.
    for (size_t i = 0; i < target->Components().size(); ++i) {
      if (!self.IsLive() || !other.IsLive()) return;
      Component& component = *target->Components()[i];
      if (component.IsActiveAndEnabled()) fn(component);
    }
  }
}
}  // namespace

void PhysicsWorld::DeliverTrigger(Collider& self, Collider& other) {
  ForEachReceiver(self, other, [&](Component& c) { c.OnTriggerEnter(other); });
}

void PhysicsWorld::DeliverCollision(Collider& self, Collider& other, Collision& collision, bool stay) {
  // Pointers are read now: an earlier callback may have moved a collider to another body.
  collision.rigidbody = other.attachedRigidbody();
  collision.gameObject = collision.rigidbody ? &collision.rigidbody->gameObject() : &other.gameObject();
  if (stay) {
    ForEachReceiver(self, other, [&](Component& c) { c.OnCollisionStay(collision); });
  } else {
    ForEachReceiver(self, other, [&](Component& c) { c.OnCollisionEnter(collision); });
  }
}

void PhysicsWorld::Dispatch() {
  dispatching_ = true;
  // Begins, in the order Box2D found them.
  std::vector<BeginEvent>& begins = state_->begins;
  for (size_t i = 0; i < begins.size(); ++i) {
    BeginEvent& e = begins[i];
    if (!e.a->IsLive() || !e.b->IsLive()) continue;
    if (e.sensor) {
      ++counters_.triggerEnters;
      Observe(DispatchedContact::Kind::TriggerEnter, *e.a, *e.b);
      DeliverTrigger(*e.a, *e.b);
      if (e.a->IsLive() && e.b->IsLive()) DeliverTrigger(*e.b, *e.a);
    } else {
      ++counters_.collisionEnters;
      Observe(DispatchedContact::Kind::CollisionEnter, *e.a, *e.b);
      DeliverCollision(*e.a, *e.b, e.onA, false);
      Flip(e.onA, *e.b, *e.a);
      if (e.a->IsLive() && e.b->IsLive()) DeliverCollision(*e.b, *e.a, e.onA, false);
    }
  }
  begins.clear();

  // Stays: every touching solid pair of colliders as the world stands now,
  // read completely before any handler can change it.
  std::vector<StayEvent>& stays = state_->stays;
  stays.clear();
  size_t seq = 0;
  for (b2Contact* contact = world_->GetContactList(); contact; contact = contact->GetNext(), ++seq) {
    if (!contact->IsTouching() || !contact->IsEnabled()) continue;
    const b2Fixture* fa = contact->GetFixtureA();
    const b2Fixture* fb = contact->GetFixtureB();
    if (fa->IsSensor() || fb->IsSensor()) continue;
    Collider* a = ColliderOf(fa);
    Collider* b = ColliderOf(fb);
    if (!a || !b || a == b) continue;
    if (b->id() < a->id()) std::swap(a, b);
    stays.push_back(StayEvent{a->id(), b->id(), seq, a, b, MakeCollision(contact, *a, *b)});
  }
  std::sort(stays.begin(), stays.end(), [](const StayEvent& x, const StayEvent& y) {
    if (x.idA != y.idA) return x.idA < y.idA;
    if (x.idB != y.idB) return x.idB < y.idB;
    return x.seq < y.seq;
  });
  for (size_t i = 0; i < stays.size(); ++i) {
    StayEvent& e = stays[i];
    // One stay per pair of colliders, however many fixtures touch.
    if (i > 0 && stays[i - 1].idA == e.idA && stays[i - 1].idB == e.idB) continue;
    if (!e.a->IsLive() || !e.b->IsLive()) continue;
    ++counters_.collisionStays;
    Observe(DispatchedContact::Kind::CollisionStay, *e.a, *e.b);
    DeliverCollision(*e.a, *e.b, e.onA, true);
    Flip(e.onA, *e.b, *e.a);
    if (e.a->IsLive() && e.b->IsLive()) DeliverCollision(*e.b, *e.a, e.onA, true);
  }
  stays.clear();
  dispatching_ = false;
}

// ---------------------------------------------------------------- queries

void PhysicsWorld::IndexAdd(Collider& c) {
  if (c.queryLayer_ >= 0) IndexRemove(c);
  if (!ValidLayer(c.cachedLayer_) || c.fixtures_.empty()) return;  // no mask names it
  QueryLayer& q = state_->queryLayers[static_cast<size_t>(c.cachedLayer_)];
  c.queryLayer_ = c.cachedLayer_;
  c.querySlot_ = q.members.size();
  c.queryMoving_ = c.attachedRigidbody_ != nullptr;
  q.members.push_back(&c);
  if (c.queryMoving_) ++q.moving;
  q.dirty = true;
}

void PhysicsWorld::IndexRemove(Collider& c) {
  if (c.queryLayer_ < 0) return;
  QueryLayer& q = state_->queryLayers[static_cast<size_t>(c.queryLayer_)];
  if (c.querySlot_ < q.members.size() && q.members[c.querySlot_] == &c) {
    Collider* last = q.members.back();
    q.members[c.querySlot_] = last;
    last->querySlot_ = c.querySlot_;
    q.members.pop_back();
    if (c.queryMoving_) --q.moving;
  }
  q.dirty = true;
  c.queryLayer_ = -1;
  c.queryMoving_ = false;
}

void PhysicsWorld::IndexTouch(int layer) {
  if (ValidLayer(layer)) state_->queryLayers[static_cast<size_t>(layer)].dirty = true;
}

void PhysicsWorld::BuildQueryLayer(int layer) {
  QueryLayer& q = state_->queryLayers[static_cast<size_t>(layer)];
  q.dirty = false;
  q.items.clear();
  q.nx = q.ny = 0;
  // One walk over the members' fixtures (scattered in memory) into a packed
  // list of boxes; the grid is then counted and filled from that list.
  std::vector<QueryEntry>& entries = q.entries;
  entries.clear();
  for (Collider* c : q.members) {
    for (const b2Fixture* f : c->fixtures_) {
      const b2Shape* shape = f->GetShape();
      const int32 children = shape->GetType() == b2Shape::e_chain ? shape->GetChildCount() : 1;
      for (int32 child = 0; child < children; ++child) entries.push_back({f->GetAABB(child), c, f, child, 0, 0, 0, 0});
    }
  }
  if (entries.empty()) return;
  q.lower = entries.front().box.lowerBound;
  q.upper = entries.front().box.upperBound;
  for (const QueryEntry& e : entries) {
    q.lower = b2Min(q.lower, e.box.lowerBound);
    q.upper = b2Max(q.upper, e.box.upperBound);
  }
  const b2Vec2 size = q.upper - q.lower;
  // About one cell per entry: an empty cell costs a query as much as a full one.
  const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<float>(entries.size()))) + 1, 1, kQueryGridSide);
  q.cell = std::max(std::max(size.x, size.y) / static_cast<float>(side), kQueryMinCell);
  q.nx = std::min(side, static_cast<int>(size.x / q.cell) + 1);
  q.ny = std::min(side, static_cast<int>(size.y / q.cell) + 1);
  q.start.assign(static_cast<size_t>(q.nx * q.ny + 1), 0);
  // Each entry goes into every cell its box touches.
  const auto cellOf = [&q](float v, float lower, int n) {
    return static_cast<uint16_t>(std::clamp(static_cast<int>((v - lower) / q.cell), 0, n - 1));
  };
  for (QueryEntry& e : entries) {
    e.x0 = cellOf(e.box.lowerBound.x, q.lower.x, q.nx);
    e.x1 = cellOf(e.box.upperBound.x, q.lower.x, q.nx);
    e.y0 = cellOf(e.box.lowerBound.y, q.lower.y, q.ny);
    e.y1 = cellOf(e.box.upperBound.y, q.lower.y, q.ny);
    for (int y = e.y0; y <= e.y1; ++y) {
      for (int x = e.x0; x <= e.x1; ++x) ++q.start[static_cast<size_t>(y * q.nx + x) + 1];
    }
  }
  for (size_t i = 1; i < q.start.size(); ++i) q.start[i] += q.start[i - 1];
  q.items.resize(q.start.back());
  std::vector<uint32_t>& fill = state_->queryFill;
  fill.assign(q.start.begin(), q.start.end() - 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    const QueryEntry& e = entries[i];
    for (int y = e.y0; y <= e.y1; ++y) {
      for (int x = e.x0; x <= e.x1; ++x) q.items[fill[static_cast<size_t>(y * q.nx + x)]++] = static_cast<uint32_t>(i);
    }
  }
}

namespace {
// The exact test of a query circle (radius in metres, centred at xf.p)
// against one child of a fixture.
bool FixtureTouches(const b2Fixture& f, int32 child, const b2CircleShape& circle, const b2Transform& xf) {
  const b2Shape* shape = f.GetShape();
  if (shape->GetType() == b2Shape::e_circle) {
    const auto* own = static_cast<const b2CircleShape*>(shape);
    return CirclesTouch(xf.p, circle.m_radius, b2Mul(f.GetBody()->GetTransform(), own->m_p), own->m_radius);
  }
  // Box2D rounds polygons by a skin of b2_polygonRadius; the query circle
  // gives it back, so what is tested is the outline the game gave.
  b2CircleShape probe = circle;
  if (shape->GetType() == b2Shape::e_polygon) probe.m_radius = std::max(0.0f, circle.m_radius - shape->m_radius);
  return b2TestOverlap(&probe, 0, shape, child, xf, f.GetBody()->GetTransform());
}

bool BoxesMiss(const b2AABB& box, const b2Vec2& lo, const b2Vec2& hi) {
  return box.upperBound.x < lo.x || box.upperBound.y < lo.y || box.lowerBound.x > hi.x || box.lowerBound.y > hi.y;
}
}  // namespace

size_t PhysicsWorld::OverlapCircleAll(glm::vec2 center, float radius, LayerMask mask, std::vector<Collider*>& out) {
  out.clear();
  if (!(radius >= 0.0f)) {
    Log::Error("OverlapCircleAll: the radius must not be negative (got {})", radius);
    return 0;
  }
  b2CircleShape circle;
  circle.m_radius = ToMetres(radius);
  const b2Vec2 at = ToMetres(center);
  b2Transform xf;
  xf.Set(at, 0.0f);
  // The candidates come from the fixtures' own boxes, which are tighter than
  // Box2D's fattened ones; the margin covers the overlap test's tolerance.
  const float reach = circle.m_radius + b2_linearSlop;
  const b2Vec2 lo(at.x - reach, at.y - reach), hi(at.x + reach, at.y + reach);
  for (int layer = 0; layer < kLayerCount; ++layer) {
    if ((mask & LayerBit(layer)) == 0) continue;
    QueryLayer& q = state_->queryLayers[static_cast<size_t>(layer)];
    if (q.members.empty()) continue;
    if (q.dirty) BuildQueryLayer(layer);
    if (q.nx == 0 || hi.x < q.lower.x || hi.y < q.lower.y || lo.x > q.upper.x || lo.y > q.upper.y) continue;
    const auto cellOf = [&q](float v, float lower, int n) {
      return std::clamp(static_cast<int>((v - lower) / q.cell), 0, n - 1);
    };
    const int x0 = cellOf(lo.x, q.lower.x, q.nx), x1 = cellOf(hi.x, q.lower.x, q.nx);
    const int y0 = cellOf(lo.y, q.lower.y, q.ny), y1 = cellOf(hi.y, q.lower.y, q.ny);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const size_t cell = static_cast<size_t>(y * q.nx + x);
        for (uint32_t i = q.start[cell]; i < q.start[cell + 1]; ++i) {
          const QueryEntry& e = q.entries[q.items[i]];
          // Taken in the first cell of the query it is filed in.
          if (std::max<int>(e.x0, x0) != x || std::max<int>(e.y0, y0) != y) continue;
          if (BoxesMiss(e.box, lo, hi)) continue;
          Collider* c = e.collider;
          const b2Fixture* f = e.fixture;
          if (!c->IsLive() || (f->IsSensor() && !settings_.queriesHitTriggers)) continue;
          if (FixtureTouches(*f, e.child, circle, xf)) out.push_back(c);
        }
      }
    }
  }
  // By creation id; a collider that hit with several fixtures once.
  std::sort(out.begin(), out.end(), [](const Collider* x, const Collider* y) { return x->id() < y->id(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out.size();
}

size_t PhysicsWorld::OverlapCircleAmong(glm::vec2 center, float radius, const std::vector<Collider*>& among,
                                        std::vector<Collider*>& out) {
  out.clear();
  if (!(radius >= 0.0f)) {
    Log::Error("OverlapCircleAmong: the radius must not be negative (got {})", radius);
    return 0;
  }
  b2CircleShape circle;
  circle.m_radius = ToMetres(radius);
  const b2Vec2 at = ToMetres(center);
  b2Transform xf;
  xf.Set(at, 0.0f);
  const float reach = circle.m_radius + b2_linearSlop;
  const b2Vec2 lo(at.x - reach, at.y - reach), hi(at.x + reach, at.y + reach);
  for (Collider* c : among) {
    if (!c->IsLive()) continue;
    bool hit = false;
    for (const b2Fixture* f : c->fixtures_) {
      if (f->IsSensor() && !settings_.queriesHitTriggers) continue;
      const int32 children = f->GetShape()->GetChildCount();
      for (int32 child = 0; child < children && !hit; ++child) {
        hit = !BoxesMiss(f->GetAABB(child), lo, hi) && FixtureTouches(*f, child, circle, xf);
      }
      if (hit) break;
    }
    if (hit) out.push_back(c);
  }
  return out.size();
}

std::vector<Collider*> PhysicsWorld::OverlapCircleAll(glm::vec2 center, float radius, LayerMask mask) {
  std::vector<Collider*> out;
  OverlapCircleAll(center, radius, mask, out);
  return out;
}

Collider* PhysicsWorld::OverlapCircle(glm::vec2 center, float radius, LayerMask mask) {
  std::vector<Collider*>& hits = state_->queryScratch;
  OverlapCircleAll(center, radius, mask, hits);
  return hits.empty() ? nullptr : hits.front();
}

// ---------------------------------------------------------------- Physics2D

void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layerA, int layerB) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w && w->GetIgnoreLayerCollision(layerA, layerB);
}

std::vector<Collider*> Physics2D::OverlapCircleAll(glm::vec2 center, float radius, LayerMask mask) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->OverlapCircleAll(center, radius, mask) : std::vector<Collider*>{};
}

size_t Physics2D::OverlapCircleAll(glm::vec2 center, float radius, LayerMask mask, std::vector<Collider*>& out) {
  out.clear();
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->OverlapCircleAll(center, radius, mask, out) : 0;
}

size_t Physics2D::OverlapCircleAmong(glm::vec2 center, float radius, const std::vector<Collider*>& among,
                                     std::vector<Collider*>& out) {
  PhysicsWorld* w = PhysicsWorld::Current();
  if (!w) {
    out.clear();
    return 0;
  }
  return w->OverlapCircleAmong(center, radius, among, out);
}

Collider* Physics2D::OverlapCircle(glm::vec2 center, float radius, LayerMask mask) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->OverlapCircle(center, radius, mask) : nullptr;
}

}  // namespace orb
