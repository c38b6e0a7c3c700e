#include <algorithm>
#include <atomic>
#include <box2d/b2_timer.h>
#include <box2d/box2d.h>
#include <chrono>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsInternal.h"

// Sections: world registry · lifetime · layers · step · contacts · queries · Physics2D ·
// Box2D's profiling timer.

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

// A fixture's place in its collider's list.
uint32_t FixtureIndex(const std::vector<b2Fixture*>& fixtures, const b2Fixture* f) {
  for (size_t i = 0; i < fixtures.size(); ++i) {
    if (fixtures[i] == f) return static_cast<uint32_t>(i);
  }
  return 0;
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
    c->touching_.clear();
    c->candidates_.clear();
    c->circle_ = Collider::kNoCircle;
    if (c->watching_ && c->gameObject().transform.watcher() == c) c->gameObject().transform.SetWatcher(nullptr);
    c->watching_ = false;
    c->prevWatched_ = c->nextWatched_ = nullptr;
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

bool PhysicsWorld::HoldsLiveBody(const GameObject& object) const {
  return state_->liveBodies.find(&object) != state_->liveBodies.end();
}

void PhysicsWorld::ForgetLiveBody(const GameObject& object) {
  const auto at = state_->liveBodies.find(&object);
  if (at != state_->liveBodies.end() && --at->second == 0) state_->liveBodies.erase(at);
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
  state_->beginSeq = 0;
  // The static trigger circles first, at the positions the collide pass at
  // the start of Box2D's step uses for its own contacts.
  CollideCircles();
  stepping_ = true;
  world_->Step(fixedDeltaTime, settings_.velocityIterations, settings_.positionIterations);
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
    if (c.watching_) return;
    Transform& t = c.gameObject().transform;
    // Another static collider of this world on the object already watches
    // it: this one is linked after it. Otherwise this one watches.
    Collider* first = nullptr;
    if (TransformWatcher* w = t.watcher()) {
      for (const auto& component : c.gameObject().Components()) {
        auto* other = dynamic_cast<Collider*>(component.get());
        if (other && other != &c && other->watching_ && other->world_ == this &&
            static_cast<TransformWatcher*>(other) == w) {
          first = other;
          break;
        }
      }
    }
    c.watching_ = true;
    if (first) {
      c.prevWatched_ = first;
      c.nextWatched_ = first->nextWatched_;
      if (first->nextWatched_) first->nextWatched_->prevWatched_ = &c;
      first->nextWatched_ = &c;
    } else {
      c.prevWatched_ = c.nextWatched_ = nullptr;
      t.SetWatcher(&c);
    }
    // A collider is followed right after it captured its object's state. With
    // another one watching, an object that changed is listed already. A first
    // watcher's object had no live static collider of this world, so changes
    // made meanwhile (a respawn moves the item before it is shown) are in the
    // state just captured: the step has nothing to look at, and later changes
    // tell the world themselves.
    if (!first) t.ClearChanges();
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
  if (c.watching_) {
    Transform& t = c.gameObject().transform;
    Collider* prev = c.prevWatched_;
    Collider* next = c.nextWatched_;
    if (prev) prev->nextWatched_ = next;
    if (next) next->prevWatched_ = prev;
    c.watching_ = false;
    c.prevWatched_ = c.nextWatched_ = nullptr;
    if (prev) return;
    // It watched the object: the next one takes over, also in the list of
    // changed objects.
    if (t.watcher() == &c) t.SetWatcher(next);
    if (t.changes() != 0) {
      std::vector<Collider*>& changed = state_->changedObjects;
      if (next) {
        std::replace(changed.begin(), changed.end(), &c, next);
      } else {
        std::erase(changed, &c);
      }
    }
    return;
  }
  std::vector<Collider*>& attached = state_->attached;
  const auto at = std::lower_bound(attached.begin(), attached.end(), &c, [](const Collider* x, const Collider* y) {
    return x->registryIndex_ < y->registryIndex_;
  });
  if (at != attached.end() && *at == &c) attached.erase(at);
}

void PhysicsWorld::NoteChanged(Collider& first) { state_->changedObjects.push_back(&first); }

void PhysicsWorld::SyncColliders() {
  // The static colliders of the changed objects; their flags are cleared
  // first, so a change made by a sync itself is noticed at the next step.
  std::vector<Collider*>& changed = state_->changedScratch;
  changed.clear();
  changed.swap(state_->changedObjects);
  std::vector<Collider*>& order = state_->syncScratch;
  order.clear();
  for (Collider* first : changed) {
    first->gameObject().transform.ClearChanges();
    for (Collider* c = first; c; c = c->nextWatched_) {
      if (c->world_ == this && c->isStatic_ && c->IsLive()) order.push_back(c);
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
  // The records a sync reads (the collider, its object and the body's, its
  // chain of nodes) are asked for a few colliders ahead, as in CollideCircles.
  const size_t n = order.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 6 < n) AheadOfSync(order[i + 6], 0);
    if (i + 3 < n) AheadOfSync(order[i + 3], 1);
    if (i + 1 < n) AheadOfSync(order[i + 1], 2);
    Collider* c = order[i];
    // A collider on a body is in the registry while it is attached (it is
    // let go before it leaves), and its sync reads no watch: only a static
    // one is looked up there.
    if (!c->isStatic_ || WatchOf(*c)) c->SyncBeforeStep();
  }
}

void PhysicsWorld::AheadOfSync(const Collider* c, int stage) const {
  switch (stage) {
    case 0:  // the record, every line of it the sync reads (its base, then its registry place to its circle)
      Prefetch(c);
      PrefetchSpan(&c->registryIndex_, &c->circle_ + 1);
      break;
    case 1:  // what it points to, and a static one's places in the registry and its watch
      if (c->isStatic_ && c->registryIndex_ < colliders_.size()) {
        Prefetch(&colliders_[c->registryIndex_]);
        Prefetch(&state_->watches[c->registryIndex_]);
      }
      Prefetch(&c->gameObject());
      if (c->attachedRigidbody_) Prefetch(&c->attachedRigidbody_->gameObject());
      if (const AttachedChain* chain = c->chain_.get()) {
        // The chain with its frame memo spans several lines, all read by a
        // collider that changed.
        const char* p = reinterpret_cast<const char*>(chain);
        for (size_t at = 0; at < sizeof(AttachedChain); at += 64) Prefetch(p + at);
      }
      Prefetch(c->fixtures_.data());
      break;
    default:  // and one hop further
      if (c->chain_ && !c->chain_->nodes.empty()) Prefetch(c->chain_->nodes.data());
      if (const GameObject* parent = c->gameObject().Parent()) Prefetch(parent);
      if (!c->fixtures_.empty()) Prefetch(c->fixtures_.front());
      if (c->body_) Prefetch(c->body_);
      break;
  }
}

void PhysicsWorld::AheadOfCollide(const Collider* c, int stage) {
  switch (stage) {
    case 0:  // the record, every line of it the search reads (its id to its kept lists)
      PrefetchSpan(&c->id_, &c->candidates_ + 1);
      break;
    case 1:  // what it points to
      Prefetch(c->body_);
      Prefetch(c->fixtures_.data());
      Prefetch(c->candidates_.data());
      Prefetch(c->touching_.data());
      break;
    case 2:  // one hop further
      if (!c->fixtures_.empty()) Prefetch(c->fixtures_.front());
      if (!c->candidates_.empty()) Prefetch(c->candidates_.front().near.data());
      break;
    default:  // and the first fixture's shape
      if (!c->fixtures_.empty()) Prefetch(c->fixtures_.front()->GetShape());
      break;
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

namespace {
// The colliders of a pair in the order they are handed out: one on a body
// before a static one, otherwise the older first.
bool GoesFirst(const Collider& a, const Collider& b) {
  const bool bodyA = a.attachedRigidbody() != nullptr, bodyB = b.attachedRigidbody() != nullptr;
  if (bodyA != bodyB) return bodyA;
  return a.id() < b.id();
}
}  // namespace

bool PhysicsWorld::KeyOf(void* contactPtr, Collider*& a, Collider*& b, ContactKey& key) {
  auto* contact = static_cast<b2Contact*>(contactPtr);
  const b2Fixture* fa = contact->GetFixtureA();
  const b2Fixture* fb = contact->GetFixtureB();
  a = ColliderOf(fa);
  b = ColliderOf(fb);
  if (!a || !b || a == b) return false;
  int32 childA = contact->GetChildIndexA(), childB = contact->GetChildIndexB();
  if (!GoesFirst(*a, *b)) {
    std::swap(a, b);
    std::swap(fa, fb);
    std::swap(childA, childB);
  }
  key.idA = a->id();
  key.idB = b->id();
  key.partA = PartOf(FixtureIndex(a->fixtures_, fa), childA);
  key.partB = PartOf(FixtureIndex(b->fixtures_, fb), childB);
  return true;
}

void PhysicsWorld::RecordBegin(void* contactPtr) {
  auto* contact = static_cast<b2Contact*>(contactPtr);
  Collider* a = nullptr;
  Collider* b = nullptr;
  ContactKey key;
  if (!KeyOf(contact, a, b, key)) return;
  key.seq = state_->beginSeq++;
  const bool sensor = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
  state_->begins.push_back(BeginEvent{key, a, b, sensor, sensor ? Collision{} : MakeCollision(contact, *a, *b)});
}

bool PhysicsWorld::FilterPair(b2Fixture* fixtureA, b2Fixture* fixtureB) {
  const Collider* a = ColliderOf(fixtureA);
  const Collider* b = ColliderOf(fixtureB);
  return !a || !b || (CollisionMask(a->cachedLayer_) & LayerBit(b->cachedLayer_)) != 0;
}

// ---------------------------------------------------------------- static trigger circles

namespace {
int CellIndex(float metres) {
  // Far-off positions share the outermost cells rather than overflow.
  return static_cast<int>(std::clamp(std::floor(metres / kCircleCell), -1.0e8f, 1.0e8f));
}
}  // namespace

void PhysicsWorld::GrowCircleGrid(int x0, int x1, int y0, int y1) {
  CircleGrid& g = state_->circles;
  if (g.nx > 0 && x0 >= g.ox && x1 < g.ox + g.nx && y0 >= g.oy && y1 < g.oy + g.ny) return;
  if (g.nx == kCircleGridSide && g.ny == kCircleGridSide) return;  // as large as it gets: the edges take the rest
  // The needed span and as much again around it, so a field filled from its
  // middle out grows a few times, not once per circle.
  int lx = x0, hx = x1, ly = y0, hy = y1;
  if (g.nx > 0) {
    lx = std::min(lx, g.ox);
    hx = std::max(hx, g.ox + g.nx - 1);
    ly = std::min(ly, g.oy);
    hy = std::max(hy, g.oy + g.ny - 1);
  }
  const auto widen = [](int& lo, int& hi) {
    const long span = static_cast<long>(hi) - lo + 1;
    const long side = std::min<long>(kCircleGridSide, std::max<long>(16, 2 * span));
    const long extra = side - span;
    if (extra <= 0) {
      // Wider than the grid may be: centred on the span.
      const long mid = (static_cast<long>(lo) + hi) / 2;
      lo = static_cast<int>(mid - kCircleGridSide / 2);
      hi = lo + kCircleGridSide - 1;
      return;
    }
    lo = static_cast<int>(lo - extra / 2);
    hi = static_cast<int>(lo + side - 1);
  };
  widen(lx, hx);
  widen(ly, hy);
  // Every circle filed so far is filed anew (the one being filed is not yet).
  std::vector<uint32_t> filed;
  for (uint32_t slot = 0; slot < g.pool.size(); ++slot) {
    if (g.pool[slot].collider && g.pool[slot].x1 >= g.pool[slot].x0) {
      filed.push_back(slot);
      UnfileCircle(slot);
    }
  }
  g.ox = lx;
  g.oy = ly;
  g.nx = hx - lx + 1;
  g.ny = hy - ly + 1;
  g.cells.assign(static_cast<size_t>(g.nx) * static_cast<size_t>(g.ny), {});
  for (const uint32_t slot : filed) FileCircle(slot);
}

void PhysicsWorld::FileCircle(uint32_t slot) {
  CircleGrid& g = state_->circles;
  OwnCircle& c = g.pool[slot];
  const float reach = c.radius + kCircleMargin;
  const int x0 = CellIndex(c.centre.x - reach), x1 = CellIndex(c.centre.x + reach);
  const int y0 = CellIndex(c.centre.y - reach), y1 = CellIndex(c.centre.y + reach);
  GrowCircleGrid(x0, x1, y0, y1);
  OwnCircle& circle = g.pool[slot];
  circle.x0 = std::clamp(x0 - g.ox, 0, g.nx - 1);
  circle.x1 = std::clamp(x1 - g.ox, 0, g.nx - 1);
  circle.y0 = std::clamp(y0 - g.oy, 0, g.ny - 1);
  circle.y1 = std::clamp(y1 - g.oy, 0, g.ny - 1);
  const CircleEntry entry{circle.centre.x,
                          circle.centre.y,
                          circle.radius,
                          circle.layerBit,
                          slot,
                          circle.gen,
                          static_cast<uint16_t>(circle.x0),
                          static_cast<uint16_t>(circle.y0)};
  for (int y = circle.y0; y <= circle.y1; ++y) {
    for (int x = circle.x0; x <= circle.x1; ++x) g.cells[static_cast<size_t>(y * g.nx + x)].push_back(entry);
  }
}

void PhysicsWorld::UnfileCircle(uint32_t slot) {
  CircleGrid& g = state_->circles;
  OwnCircle& c = g.pool[slot];
  for (int y = c.y0; y <= c.y1; ++y) {
    for (int x = c.x0; x <= c.x1; ++x) {
      std::vector<CircleEntry>& cell = g.cells[static_cast<size_t>(y * g.nx + x)];
      for (size_t i = 0; i < cell.size(); ++i) {
        if (cell[i].slot != slot) continue;
        cell[i] = cell.back();
        cell.pop_back();
        break;
      }
    }
  }
  c.x0 = 0;
  c.x1 = -1;
  c.y0 = 0;
  c.y1 = -1;
}

uint32_t PhysicsWorld::AddCircle(Collider& collider, glm::vec2 centre, float radius) {
  CircleGrid& g = state_->circles;
  uint32_t slot;
  if (!g.freeSlots.empty()) {
    slot = g.freeSlots.back();
    g.freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(g.pool.size());
    g.pool.emplace_back();
  }
  NoteChangedCircle(slot);
  OwnCircle& c = g.pool[slot];
  c.collider = &collider;
  c.id = collider.id_;
  c.centre = b2Vec2(centre.x, centre.y);
  c.radius = radius;
  c.layerBit = LayerBit(collider.cachedLayer_);
  ++c.gen;
  ++g.live;
  FileCircle(slot);
  return slot;
}

void PhysicsWorld::MoveCircle(uint32_t slot, glm::vec2 centre, float radius, int layer) {
  OwnCircle& c = state_->circles.pool[slot];
  if (c.centre.x == centre.x && c.centre.y == centre.y && c.radius == radius && c.layerBit == LayerBit(layer)) return;
  NoteChangedCircle(slot);
  UnfileCircle(slot);
  OwnCircle& moved = state_->circles.pool[slot];
  moved.centre = b2Vec2(centre.x, centre.y);
  moved.radius = radius;
  moved.layerBit = LayerBit(layer);
  FileCircle(slot);
}

void PhysicsWorld::NoteChangedCircle(uint32_t slot) {
  CircleGrid& g = state_->circles;
  if (g.overflow) return;
  if (g.changed.size() < kMaxChangedCircles) {
    // Called before the change: what a kept copy of the slot may still hold.
    const OwnCircle& o = g.pool[slot];
    g.changed.push_back(ChangedCircle{slot, o.collider != nullptr, o.centre.x, o.centre.y, o.radius, false, {}});
  } else {
    g.overflow = true;
    g.changed.clear();
  }
}

void PhysicsWorld::RemoveCircle(uint32_t slot) {
  CircleGrid& g = state_->circles;
  NoteChangedCircle(slot);  // the kept lists let it go
  UnfileCircle(slot);
  g.pool[slot].collider = nullptr;
  g.freeSlots.push_back(slot);
  --g.live;
}

void PhysicsWorld::WakeAroundCircle(uint32_t slot) {
  if (!settings_.allowSleep) return;  // nothing sleeps
  const OwnCircle& c = state_->circles.pool[slot];
  WakeBodies wake;
  b2AABB box;
  box.lowerBound = c.centre - b2Vec2(c.radius, c.radius);
  box.upperBound = c.centre + b2Vec2(c.radius, c.radius);
  world_->QueryAABB(&wake, box);
}

namespace {
// Whether a convex polygon (at xf) and a circle (centre in world space) plainly
// touch or plainly do not, as b2TestOverlap would decide: the centre's
// distance past the polygon's farthest side is at most its distance to the
// polygon, and negative inside it. 1: touching, -1: apart, 0: near touching,
// where b2TestOverlap's own rounding decides. The band covers that rounding
// across the field.
int PolygonAgainstCircle(const b2PolygonShape& polygon, const b2Transform& xf, b2Vec2 centre, float radius) {
  const b2Vec2 local = b2MulT(xf, centre);
  float farthest = -b2_maxFloat;
  for (int32 i = 0; i < polygon.m_count; ++i) {
    farthest = std::max(farthest, b2Dot(polygon.m_normals[i], local - polygon.m_vertices[i]));
  }
  const float band = 1e-3f + 1e-5f * (std::fabs(centre.x) + std::fabs(centre.y) + std::fabs(xf.p.x) + std::fabs(xf.p.y));
  if (farthest > radius + polygon.m_radius + band) return -1;
  if (farthest < -band) return 1;
  return 0;
}

// Whether a fixture's shape other than a circle touches a circle, as
// b2TestOverlap decides it; a polygon asks b2TestOverlap only near touching.
bool ShapeTouchesCircle(const b2Shape* shape, int32 child, const b2Transform& xf, b2Vec2 centre, float radius) {
  if (shape->GetType() == b2Shape::e_polygon) {
    const int plain = PolygonAgainstCircle(*static_cast<const b2PolygonShape*>(shape), xf, centre, radius);
    if (plain != 0) return plain > 0;
  }
  b2CircleShape probe;
  probe.m_p = centre;
  probe.m_radius = radius;
  b2Transform identity;
  identity.SetIdentity();
  return b2TestOverlap(shape, child, &probe, 0, xf, identity);
}

bool Reaches(float x, float y, float radius, const float box[4], float margin) {
  const float r = radius + margin;
  return !(x + r < box[0] || y + r < box[1] || x - r > box[2] || y - r > box[3]);
}

NearCircle NearOf(const OwnCircle& o, uint32_t slot) {
  return NearCircle{o.centre.x, o.centre.y, o.radius, o.layerBit, slot, o.gen};
}
}  // namespace

void PhysicsWorld::GatherCandidates(CircleCandidates& cc, const b2AABB& box) {
  CircleGrid& g = state_->circles;
  cc.box[0] = box.lowerBound.x - kCandidateMargin;
  cc.box[1] = box.lowerBound.y - kCandidateMargin;
  cc.box[2] = box.upperBound.x + kCandidateMargin;
  cc.box[3] = box.upperBound.y + kCandidateMargin;
  cc.epoch = g.epoch;
  cc.near.clear();
  if (settings_.bruteForceCircles) {
    // The reference: every circle, gathered anew at every step.
    cc.epoch = 0;
    for (uint32_t slot = 0; slot < g.pool.size(); ++slot) {
      if (g.pool[slot].collider) cc.near.push_back(NearOf(g.pool[slot], slot));
    }
    return;
  }
  if (g.nx == 0) return;
  const int qx0 = std::clamp(CellIndex(cc.box[0] - kCircleMargin) - g.ox, 0, g.nx - 1);
  const int qx1 = std::clamp(CellIndex(cc.box[2] + kCircleMargin) - g.ox, 0, g.nx - 1);
  const int qy0 = std::clamp(CellIndex(cc.box[1] - kCircleMargin) - g.oy, 0, g.ny - 1);
  const int qy1 = std::clamp(CellIndex(cc.box[3] + kCircleMargin) - g.oy, 0, g.ny - 1);
  // Each cell's entries are a block of their own: the blocks of the whole
  // box are asked for before the first is read.
  for (int y = qy0; y <= qy1; ++y) {
    for (int x = qx0; x <= qx1; ++x) {
      const std::vector<CircleEntry>& cell = g.cells[static_cast<size_t>(y * g.nx + x)];
      if (!cell.empty()) Prefetch(cell.data());
    }
  }
  for (int y = qy0; y <= qy1; ++y) {
    for (int x = qx0; x <= qx1; ++x) {
      for (const CircleEntry& e : g.cells[static_cast<size_t>(y * g.nx + x)]) {
        // A circle filed in several of the searched cells is taken from the first.
        if (x != std::max<int>(e.x0, qx0) || y != std::max<int>(e.y0, qy0)) continue;
        const float r = e.r + kCircleMargin;
        if (e.x + r < cc.box[0] || e.y + r < cc.box[1] || e.x - r > cc.box[2] || e.y - r > cc.box[3]) continue;
        cc.near.push_back(NearCircle{e.x, e.y, e.r, e.layerBit, e.slot, e.gen});
      }
    }
  }
}

void PhysicsWorld::CollideCircles() {
  CircleGrid& g = state_->circles;
  if (g.overflow) ++g.epoch;  // too many changes to hand round: every part gathers anew
  // Each change's present state, and the boxes its two states reach (by
  // the same sums Reaches makes) sorted by their left edges, so a part looks
  // only at the changes in its own strip of the plane: every part against
  // every change grows with the square of the blobs (each eats).
  std::vector<ChangeBox>& boxes = state_->changeBoxes;
  boxes.clear();
  float widest = 0.0f;
  for (uint32_t i = 0; i < g.changed.size(); ++i) {
    ChangedCircle& change = g.changed[i];
    const OwnCircle& o = g.pool[change.slot];
    change.live = o.collider != nullptr;
    const auto add = [&](float x, float y, float radius) {
      const float r = radius + kCircleMargin;
      boxes.push_back(ChangeBox{x - r, y - r, x + r, y + r, i});
      widest = std::max(widest, (x + r) - (x - r));
    };
    if (change.live) {
      change.now = NearOf(o, change.slot);
      add(o.centre.x, o.centre.y, o.radius);
    }
    if (change.before) add(change.x, change.y, change.r);
  }
  std::sort(boxes.begin(), boxes.end(), [](const ChangeBox& a, const ChangeBox& b) {
    return a.x0 != b.x0 ? a.x0 < b.x0 : a.change < b.change;
  });
  // A box whose right edge reaches a part's left edge starts at most this
  // far left of it (with room for the rounding of the widths).
  const float reachBack = widest * 1.001f + 1e-3f;
  std::vector<Touch>& now = state_->touchScratch;
  // Each collider's record, its body component, Box2D's body, its fixture
  // and its kept lists lie scattered in memory, and with hundreds of blobs
  // they are not in the cache: they are asked for a few colliders ahead, each
  // as soon as the record that points to it has come in.
  const std::vector<Collider*>& attached = state_->attached;
  const size_t count = attached.size();
  for (size_t ci = 0; ci < count; ++ci) {
    if (ci + 8 < count) AheadOfCollide(attached[ci + 8], 0);
    if (ci + 5 < count) AheadOfCollide(attached[ci + 5], 1);
    if (ci + 2 < count) AheadOfCollide(attached[ci + 2], 2);
    if (ci + 1 < count) AheadOfCollide(attached[ci + 1], 3);
    Collider* c = attached[ci];
    // A collider on a body keeps Box2D's body of its Rigidbody2D (both are
    // let go together), so the component itself is not read.
    const b2Body* body = c->attachedRigidbody_ ? c->body_ : nullptr;
    if (!body) {
      c->candidates_.clear();
      continue;
    }
    // Box2D makes no contact of a static circle and a body that is not
    // dynamic; a sleeping body's contacts keep their state. Either way its
    // candidates miss this step's changes.
    if (body->GetType() != b2_dynamicBody) {
      c->touching_.clear();
      c->candidates_.clear();
      continue;
    }
    if (!body->IsAwake()) {
      c->candidates_.clear();
      continue;
    }
    now.clear();
    if (g.live > 0) {
      const LayerMask mask = CollisionMask(c->cachedLayer_);
      const b2Transform& xf = body->GetTransform();
      size_t k = 0;  // the part's place in candidates_
      for (uint32_t fi = 0; fi < c->fixtures_.size(); ++fi) {
        const b2Shape* shape = c->fixtures_[fi]->GetShape();
        const bool circle = shape->GetType() == b2Shape::e_circle;
        const b2Vec2 ca = circle ? b2Mul(xf, static_cast<const b2CircleShape*>(shape)->m_p) : b2Vec2_zero;
        const int32 children = circle ? 1 : shape->GetChildCount();
        for (int32 child = 0; child < children; ++child, ++k) {
          b2AABB box;
          if (circle) {
            const float r = shape->m_radius;
            box.lowerBound.Set(ca.x - r, ca.y - r);
            box.upperBound.Set(ca.x + r, ca.y + r);
          } else {
            shape->ComputeAABB(&box, xf, child);
          }
          if (k >= c->candidates_.size()) c->candidates_.emplace_back();
          CircleCandidates& cc = c->candidates_[k];
          if (cc.epoch != g.epoch || box.lowerBound.x < cc.box[0] || box.lowerBound.y < cc.box[1] ||
              box.upperBound.x > cc.box[2] || box.upperBound.y > cc.box[3]) {
            GatherCandidates(cc, box);
          } else {
            // Circles filed, moved or taken out since the last step: a kept
            // copy takes the pool's values, one that reaches the widened box
            // joins, one taken out or out of reach leaves (its place goes to
            // the last: the order of the list does not matter, the touches
            // are sorted). A copy is kept only of a circle whose state before
            // its first change of the step reached the box, so the list is
            // searched only when that state or the present one does.
            // A change seen through both of its states is handled twice, to
            // the same end.
            const float from = cc.box[0] - reachBack;
            auto it = std::lower_bound(boxes.begin(), boxes.end(), from,
                                       [](const ChangeBox& b, float x) { return b.x0 < x; });
            for (; it != boxes.end() && it->x0 <= cc.box[2]; ++it) {
              if (it->x1 < cc.box[0] || it->y1 < cc.box[1] || it->y0 > cc.box[3]) continue;
              const ChangedCircle& change = g.changed[it->change];
              const NearCircle& n = change.now;
              const bool reaches = change.live && Reaches(n.x, n.y, n.r, cc.box, kCircleMargin);
              if (!reaches && !(change.before && Reaches(change.x, change.y, change.r, cc.box, kCircleMargin))) {
                continue;
              }
              const uint32_t slot = change.slot;
              const auto at = std::find_if(cc.near.begin(), cc.near.end(),
                                           [slot](const NearCircle& k) { return k.slot == slot; });
              if (at != cc.near.end()) {
                if (reaches) {
                  *at = n;
                } else {
                  *at = cc.near.back();
                  cc.near.pop_back();
                }
              } else if (reaches) {
                cc.near.push_back(n);
              }
            }
          }
          const float tight[4] = {box.lowerBound.x, box.lowerBound.y, box.upperBound.x, box.upperBound.y};
          const uint32_t part = PartOf(fi, child);
          if (circle) {
            // A circle part decides each copy by its layer, its box and the
            // exact test all at once, without a branch for each (they go
            // either way from one copy to the next); only a touch branches.
            const float radius = shape->m_radius;
            for (const NearCircle& n : cc.near) {
              // Reaches, with its tests combined bit by bit.
              const float r = n.r + kCircleMargin;
              const bool reaches = !((n.x + r < tight[0]) | (n.y + r < tight[1]) | (n.x - r > tight[2]) |
                                     (n.y - r > tight[3]));
              const bool touching =
                  ((n.layerBit & mask) != 0) & reaches & CirclesTouch(ca, radius, b2Vec2(n.x, n.y), n.r);
              if (touching) {
                // Most touches begin: their pool records are read below.
                Prefetch(&g.pool[n.slot]);
                now.push_back(Touch{part, n.slot, n.gen});
              }
            }
          } else {
            for (const NearCircle& n : cc.near) {
              if ((n.layerBit & mask) == 0 || !Reaches(n.x, n.y, n.r, tight, kCircleMargin)) continue;
              if (ShapeTouchesCircle(shape, child, xf, b2Vec2(n.x, n.y), n.r)) {
                Prefetch(&g.pool[n.slot]);
                now.push_back(Touch{part, n.slot, n.gen});
              }
            }
          }
        }
      }
      if (c->candidates_.size() > k) c->candidates_.resize(k);
    } else {
      c->candidates_.clear();  // kept copies would miss this step's changes
    }
    if (now.empty() && c->touching_.empty()) continue;
    std::sort(now.begin(), now.end());
    // What touches now and did not at the last step begins.
    const std::vector<Touch>& before = c->touching_;
    size_t j = 0;
    for (const Touch& t : now) {
      while (j < before.size() && before[j] < t) ++j;
      if (j < before.size() && before[j] == t) continue;
      const OwnCircle& o = g.pool[t.circle];
      ContactKey key{c->id_, o.id, t.part, PartOf(0, 0), state_->beginSeq++};
      Collider* item = o.collider;
      state_->begins.push_back(BeginEvent{key, c, item, true, Collision{}});
    }
    c->touching_.swap(now);
  }
  g.changed.clear();
  g.overflow = false;
}

void PhysicsWorld::ForEachNativeCircle(
    const std::function<void(Collider& collider, glm::vec2 centre, float radius)>& fn) const {
  for (const OwnCircle& c : state_->circles.pool) {
    if (c.collider) fn(*c.collider, glm::vec2(c.centre.x, c.centre.y), c.radius);
  }
}

size_t PhysicsWorld::NativeCircleCount() const { return state_->circles.live; }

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
  // Begins, in the layer's order.
  std::vector<BeginEvent>& begins = state_->begins;
  std::sort(begins.begin(), begins.end(), [](const BeginEvent& x, const BeginEvent& y) { return x.key < y.key; });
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
  for (b2Contact* contact = world_->GetContactList(); contact; contact = contact->GetNext()) {
    if (!contact->IsTouching() || !contact->IsEnabled()) continue;
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) continue;
    Collider* a = nullptr;
    Collider* b = nullptr;
    ContactKey key;
    if (!KeyOf(contact, a, b, key)) continue;
    stays.push_back(StayEvent{key, a, b, Collision{}});
    stays.back().onA = MakeCollision(contact, *a, *b);
  }
  std::sort(stays.begin(), stays.end(), [](const StayEvent& x, const StayEvent& y) { return x.key < y.key; });
  for (size_t i = 0; i < stays.size(); ++i) {
    StayEvent& e = stays[i];
    // One stay per pair of colliders, however many fixtures touch: that of their first parts.
    if (i > 0 && stays[i - 1].key.idA == e.key.idA && stays[i - 1].key.idB == e.key.idB) continue;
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
  if (!ValidLayer(c.cachedLayer_) || !c.IsLive()) return;  // no mask names it
  QueryLayer& q = state_->queryLayers[static_cast<size_t>(c.cachedLayer_)];
  c.queryLayer_ = c.cachedLayer_;
  c.querySlot_ = q.members.size();
  c.queryMoving_ = c.attachedRigidbody_ != nullptr;
  q.members.push_back(&c);
  if (c.queryMoving_) ++q.moving;
  q.dirty = true;
  // The order of the entries does not matter (a query sorts its hits): a
  // member joining is listed at the end.
  if (!q.entriesStale) ListEntries(q, c);
}

void PhysicsWorld::ListEntries(QueryLayer& q, Collider& c) {
  c.queryEntry_ = static_cast<uint32_t>(q.entries.size());
  if (c.circle_ != Collider::kNoCircle) {
    // No fixture: a circle of the layer's own, its slot kept as the child.
    q.entries.push_back({{}, &c, nullptr, static_cast<int32>(c.circle_), kOversized, nullptr});
  } else {
    for (const b2Fixture* f : c.fixtures_) {
      const b2Shape* shape = f->GetShape();
      const int32 children = shape->GetType() == b2Shape::e_chain ? shape->GetChildCount() : 1;
      for (int32 child = 0; child < children; ++child) {
        q.entries.push_back({{}, &c, f, child, kOversized, &f->GetAABB(child)});
      }
    }
  }
  c.queryEntryCount_ = static_cast<uint32_t>(q.entries.size()) - c.queryEntry_;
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
    // Its entries are emptied where they stand; past as many empty ones as
    // members the list is made anew.
    if (!q.entriesStale) {
      for (uint32_t i = c.queryEntry_; i < c.queryEntry_ + c.queryEntryCount_ && i < q.entries.size(); ++i) {
        q.entries[i].collider = nullptr;
      }
      q.emptyEntries += c.queryEntryCount_;
      if (q.emptyEntries > q.members.size()) q.entriesStale = true;
    }
  }
  q.dirty = true;
  c.queryLayer_ = -1;
  c.queryEntryCount_ = 0;
  c.queryMoving_ = false;
}

void PhysicsWorld::IndexTouch(int layer) {
  if (ValidLayer(layer)) state_->queryLayers[static_cast<size_t>(layer)].dirty = true;
}

void PhysicsWorld::BuildQueryLayer(int layer) {
  QueryLayer& q = state_->queryLayers[static_cast<size_t>(layer)];
  q.dirty = false;
  q.items.clear();
  q.oversized.clear();
  q.nx = q.ny = 0;
  // A packed list of the members' boxes; the grid is then counted and filled
  // from that list. The list's entries (which fixture child or circle each
  // box comes from) are kept as members join and leave (a member's fixtures
  // and circle change only as it leaves and joins again): a rebuild reads
  // each box where Box2D keeps it, not through the members' scattered
  // records. A member that left leaves empty entries behind.
  std::vector<QueryEntry>& entries = q.entries;
  if (q.entriesStale) {
    q.entriesStale = false;
    q.emptyEntries = 0;
    entries.clear();
    for (Collider* c : q.members) ListEntries(q, *c);
  }
  const std::vector<OwnCircle>& pool = state_->circles.pool;
  // The live entries' places, listed once with the members' bounds: the
  // entries left empty by members that left lie anywhere in the list, and
  // testing each entry for one in every pass below mispredicted about as
  // often as it found one.
  std::vector<uint32_t>& live = state_->queryLive;
  live.resize(entries.size());
  size_t count = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i + 8 < entries.size()) Prefetch(entries[i + 8].source);
    QueryEntry& e = entries[i];
    if (!e.collider) continue;
    live[count++] = static_cast<uint32_t>(i);
    if (e.source) {
      e.box = *e.source;
    } else {
      const OwnCircle& o = pool[static_cast<uint32_t>(e.child)];
      e.box.lowerBound = o.centre - b2Vec2(o.radius, o.radius);
      e.box.upperBound = o.centre + b2Vec2(o.radius, o.radius);
    }
    if (count == 1) {
      q.lower = e.box.lowerBound;
      q.upper = e.box.upperBound;
    } else {
      q.lower = b2Min(q.lower, e.box.lowerBound);
      q.upper = b2Max(q.upper, e.box.upperBound);
    }
  }
  live.resize(count);
  if (count == 0) return;
  const b2Vec2 size = q.upper - q.lower;
  // About one cell per entry: an empty cell costs a query as much as a full one.
  const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<float>(count))) + 1, 1, kQueryGridSide);
  q.cell = std::max(std::max(size.x, size.y) / static_cast<float>(side), kQueryMinCell);
  q.perCell = 1.0f / q.cell;
  q.nx = std::min(side, static_cast<int>(size.x / q.cell) + 1);
  q.ny = std::min(side, static_cast<int>(size.y / q.cell) + 1);
  q.start.assign(static_cast<size_t>(q.nx * q.ny + 1), 0);
  // Each entry goes into the cell of its box's centre; how far the filed
  // boxes reach from their centres widens every query.
  b2Vec2 reach(0.0f, 0.0f);
  for (const uint32_t i : live) {
    QueryEntry& e = entries[i];
    const b2Vec2 mid = 0.5f * (e.box.lowerBound + e.box.upperBound);
    const b2Vec2 from = b2Max(mid - e.box.lowerBound, e.box.upperBound - mid);
    if (!(from.x <= q.cell && from.y <= q.cell)) {
      e.cell = kOversized;
      q.oversized.push_back(i);
      continue;
    }
    reach = b2Max(reach, from);
    e.cell = static_cast<uint32_t>(QueryCellOf(q, mid.y, q.lower.y, q.ny) * q.nx + QueryCellOf(q, mid.x, q.lower.x, q.nx));
    ++q.start[e.cell + 1];
  }
  // With room for the rounding of the centres, the reaches and the query's
  // own sums, so a box a query overlaps is always in a cell it visits.
  const float slop = 1e-4f + 1e-5f * std::max({std::fabs(q.lower.x), std::fabs(q.lower.y), std::fabs(q.upper.x),
                                               std::fabs(q.upper.y)});
  q.reach.Set(reach.x * 1.001f + slop, reach.y * 1.001f + slop);
  for (size_t i = 1; i < q.start.size(); ++i) q.start[i] += q.start[i - 1];
  q.items.resize(q.start.back());
  std::vector<uint32_t>& fill = state_->queryFill;
  fill.assign(q.start.begin(), q.start.end() - 1);
  for (const uint32_t i : live) {
    const uint32_t cell = entries[i].cell;
    if (cell != kOversized) q.items[fill[cell]++] = i;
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
  // gives it back, so what is tested is the outline the game gave. A polygon
  // far from touching is decided without b2TestOverlap's distance search.
  b2CircleShape probe = circle;
  if (shape->GetType() == b2Shape::e_polygon) {
    probe.m_radius = std::max(0.0f, circle.m_radius - shape->m_radius);
    const int plain = PolygonAgainstCircle(*static_cast<const b2PolygonShape*>(shape), f.GetBody()->GetTransform(),
                                           xf.p, probe.m_radius);
    if (plain != 0) return plain > 0;
  }
  return b2TestOverlap(&probe, 0, shape, child, xf, f.GetBody()->GetTransform());
}

bool BoxesMiss(const b2AABB& box, const b2Vec2& lo, const b2Vec2& hi) {
  return box.upperBound.x < lo.x || box.upperBound.y < lo.y || box.lowerBound.x > hi.x || box.lowerBound.y > hi.y;
}

// A query's circle in metres and the box its candidates must reach. The
// candidates come from the fixtures' own boxes, which are tighter than Box2D's
// fattened ones; the margin covers the overlap test's tolerance.
struct QueryCircle {
  QueryCircle(b2Vec2 centre, float radius) : at(centre) {
    shape.m_radius = radius;
    xf.Set(at, 0.0f);
    const float reach = radius + b2_linearSlop;
    lo.Set(at.x - reach, at.y - reach);
    hi.Set(at.x + reach, at.y + reach);
  }
  b2CircleShape shape;
  b2Vec2 at;
  b2Transform xf;
  b2Vec2 lo, hi;
};
}  // namespace

size_t PhysicsWorld::OverlapCircleAll(glm::vec2 center, float radius, LayerMask mask, std::vector<Collider*>& out) {
  out.clear();
  if (!(radius >= 0.0f)) {
    Log::Error("OverlapCircleAll: the radius must not be negative (got {})", radius);
    return 0;
  }
  const QueryCircle query(ToMetres(center), ToMetres(radius));
  const b2CircleShape& circle = query.shape;
  const b2Vec2& at = query.at;
  const b2Transform& xf = query.xf;
  const b2Vec2 &lo = query.lo, &hi = query.hi;
  for (int layer = 0; layer < kLayerCount; ++layer) {
    if ((mask & LayerBit(layer)) == 0) continue;
    QueryLayer& q = state_->queryLayers[static_cast<size_t>(layer)];
    if (q.members.empty()) continue;
    if (q.dirty) BuildQueryLayer(layer);
    if (q.nx == 0 || hi.x < q.lower.x || hi.y < q.lower.y || lo.x > q.upper.x || lo.y > q.upper.y) continue;
    // A box is filed by its centre: the cells of the query's box widened by
    // the farthest a filed box reaches, and every oversized box.
    const int x0 = QueryCellOf(q, lo.x - q.reach.x, q.lower.x, q.nx);
    const int x1 = QueryCellOf(q, hi.x + q.reach.x, q.lower.x, q.nx);
    const int y0 = QueryCellOf(q, lo.y - q.reach.y, q.lower.y, q.ny);
    const int y1 = QueryCellOf(q, hi.y + q.reach.y, q.lower.y, q.ny);
    // A filed entry's collider is live (it leaves the layer before its
    // fixtures or its circle go, and the entry is emptied then), so a box
    // that comes near is decided without reading the collider's record.
    const auto test = [&](const QueryEntry& e) {
      if (BoxesMiss(e.box, lo, hi)) return;
      const b2Fixture* f = e.fixture;
      if (!f) {
        // A static trigger circle of the layer's own, in the slot it was listed with.
        if (!settings_.queriesHitTriggers) return;
        const OwnCircle& o = state_->circles.pool[static_cast<uint32_t>(e.child)];
        if (CirclesTouch(at, circle.m_radius, o.centre, o.radius)) out.push_back(e.collider);
        return;
      }
      if (!settings_.queriesHitTriggers && f->IsSensor()) return;
      if (FixtureTouches(*f, e.child, circle, xf)) out.push_back(e.collider);
    };
    for (int y = y0; y <= y1; ++y) {
      const size_t row = static_cast<size_t>(y * q.nx);
      for (uint32_t i = q.start[row + static_cast<size_t>(x0)]; i < q.start[row + static_cast<size_t>(x1) + 1]; ++i) {
        test(q.entries[q.items[i]]);
      }
    }
    for (const uint32_t i : q.oversized) test(q.entries[i]);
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
  const QueryCircle query(ToMetres(center), ToMetres(radius));
  const b2CircleShape& circle = query.shape;
  const b2Vec2& at = query.at;
  const b2Transform& xf = query.xf;
  const b2Vec2 &lo = query.lo, &hi = query.hi;
  for (Collider* c : among) {
    if (!c->IsLive()) continue;
    if (c->circle_ != Collider::kNoCircle) {
      // A static trigger circle of the layer's own.
      const OwnCircle& o = state_->circles.pool[c->circle_];
      if (settings_.queriesHitTriggers && CirclesTouch(at, circle.m_radius, o.centre, o.radius)) out.push_back(c);
      continue;
    }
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

// ---------------------------------------------------------------- Box2D's profiling timer

// b2Timer's members, defined here in place of the library's own (this file
// is linked into every program with a physics world).
//
// Box2D times its step, every island it solves and each phase of one with a
// b2Timer, for its profile (b2World::GetProfile), which nothing in the game
// reads. Every timer reset and read is a clock read; with hundreds of blobs
// touching nothing, each is an island of its own, so a step of the crowd
// reads the clock over two thousand times (about 36 ns each on a virtual
// machine). The library calls these members through its procedure linkage
// table, so the dynamic linker binds those calls to the program's
// definitions below; the package itself is unchanged. They read the clock
// only while Box2D's profile is asked for (PhysicsWorld::SetNativeProfiling);
// otherwise a timer reads 0.
namespace orb {
namespace {
std::atomic<bool> g_nativeProfiling{false};
}  // namespace

void PhysicsWorld::SetNativeProfiling(bool on) { g_nativeProfiling.store(on, std::memory_order_relaxed); }

bool PhysicsWorld::NativeProfiling() { return g_nativeProfiling.load(std::memory_order_relaxed); }

}  // namespace orb

#if defined(__linux__) || defined(__APPLE__)
namespace {
// A steady clock in the timer's two fields (a timer reset while profiling
// was off holds zeros and reads 0).
void Now(unsigned long long& seconds, unsigned long long& micros) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  seconds = static_cast<unsigned long long>(us / 1000000);
  micros = static_cast<unsigned long long>(us % 1000000);
}
}  // namespace

b2Timer::b2Timer() { Reset(); }

void b2Timer::Reset() {
  if (!orb::g_nativeProfiling.load(std::memory_order_relaxed)) {
    m_start_sec = 0;
    m_start_usec = 0;
    return;
  }
  Now(m_start_sec, m_start_usec);
}

float b2Timer::GetMilliseconds() const {
  if (!orb::g_nativeProfiling.load(std::memory_order_relaxed) || (m_start_sec == 0 && m_start_usec == 0)) return 0.0f;
  unsigned long long seconds = 0, micros = 0;
  Now(seconds, micros);
  const double elapsed = (static_cast<double>(seconds) - static_cast<double>(m_start_sec)) * 1000.0 +
                         (static_cast<double>(micros) - static_cast<double>(m_start_usec)) * 0.001;
  return static_cast<float>(elapsed);
}
#endif
