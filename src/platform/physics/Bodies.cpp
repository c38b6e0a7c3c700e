#include <algorithm>
#include <box2d/box2d.h>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsInternal.h"

// Sections: helpers · Collider · shapes · arena walls · Rigidbody2D.

namespace orb {

using namespace physics_internal;

// ---------------------------------------------------------------- helpers

namespace {

// World angle about the view axis, radians.
float WorldAngle(const Transform& t) {
  const glm::vec3 x = t.Rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
  return std::atan2(x.y, x.x);
}

b2Vec2 ToB2(glm::vec2 v) { return {v.x, v.y}; }

// A root whose transform is exactly the identity (+0 and 1 to the bit): the
// world rotation and scale of a child are then functions of its own alone.
bool IsIdentityRoot(const GameObject& o) {
  if (o.Parent()) return false;
  const Transform& t = o.transform;
  const glm::vec3 zero(0.0f), one(1.0f);
  const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
  return SameBits(t.localPosition(), zero) && SameBits(t.localRotation(), identity) && SameBits(t.localScale(), one);
}

glm::vec2 Apply(const glm::mat4& m, glm::vec2 p) { return glm::vec2(m * glm::vec4(p, 0.0f, 1.0f)); }

// Convex hull (counter-clockwise, no collinear points), Andrew's monotone chain.
std::vector<glm::vec2> ConvexHull(std::vector<glm::vec2> p) {
  std::sort(p.begin(), p.end(), [](glm::vec2 a, glm::vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  p.erase(std::unique(p.begin(), p.end()), p.end());
  if (p.size() < 3) return p;
  auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::vector<glm::vec2> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  h.resize(k - 1);
  return h;
}

// Box2D welds points closer than this; smaller polygons would collapse.
constexpr float kMinPolygonExtent = 4.0f * b2_linearSlop;

// Fills a polygon from points already in body space (Box2D takes their hull);
// false when too small to keep its shape.
bool SetPolygon(b2PolygonShape& shape, const glm::vec2* points, size_t count) {
  if (count < 3 || count > static_cast<size_t>(b2_maxPolygonVertices)) return false;
  glm::vec2 lo = points[0], hi = points[0];
  for (size_t i = 0; i < count; ++i) {
    lo = glm::min(lo, points[i]);
    hi = glm::max(hi, points[i]);
  }
  if (hi.x - lo.x < kMinPolygonExtent || hi.y - lo.y < kMinPolygonExtent) return false;
  // Box2D aborts the process on a polygon that its welding of near points and
  // its hull reduce below a triangle (a sliver, or a thin box turned 45°), so
  // the same reduction runs here first and such shapes are refused instead.
  constexpr float kWeld = 0.5f * b2_linearSlop;
  // Fixed-size scratch: this runs every step for shapes that follow a node.
  glm::vec2 p[b2_maxPolygonVertices];
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    bool near = false;
    for (size_t j = 0; j < n && !near; ++j) {
      const glm::vec2 d = points[i] - p[j];
      near = glm::dot(d, d) <= kWeld * kWeld;
    }
    if (!near) p[n++] = points[i];
  }
  // At most eight points: an insertion sort (std::sort here trips a false
  // g++ 12 bounds warning on the fixed array).
  for (size_t i = 1; i < n; ++i) {
    const glm::vec2 x = p[i];
    size_t j = i;
    for (; j > 0 && (p[j - 1].x > x.x || (p[j - 1].x == x.x && p[j - 1].y > x.y)); --j) p[j] = p[j - 1];
    p[j] = x;
  }
  auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  glm::vec2 hull[2 * b2_maxPolygonVertices];
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  for (size_t i = n - 1, t = k + 1; i > 0 && n >= 2; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) --k;
    hull[k++] = p[i - 1];
  }
  const size_t hullSize = k > 0 ? k - 1 : 0;
  if (hullSize < 3) return false;
  float twiceArea = 0.0f;
  for (size_t i = 0; i < hullSize; ++i) {
    const glm::vec2 a = hull[i], b = hull[(i + 1) % hullSize];
    twiceArea += a.x * b.y - a.y * b.x;
  }
  if (std::fabs(twiceArea) < 4.0f * b2_linearSlop * b2_linearSlop) return false;
  b2Vec2 v[b2_maxPolygonVertices];
  for (size_t i = 0; i < hullSize; ++i) v[i] = ToB2(hull[i]);
  shape.Set(v, static_cast<int32>(hullSize));
  return true;
}

// An outline (at most b2_maxPolygonVertices points) mapped into body space.
bool SetPolygon(b2PolygonShape& shape, const std::vector<glm::vec2>& outline, glm::vec2 offset, const glm::mat4& m) {
  glm::vec2 p[b2_maxPolygonVertices];
  const size_t n = std::min(outline.size(), static_cast<size_t>(b2_maxPolygonVertices));
  for (size_t i = 0; i < n; ++i) p[i] = Apply(m, outline[i] + offset);
  return SetPolygon(shape, p, outline.size());
}

// Box2D's boxes of a body's fixtures after their shapes changed in place. A
// shape still inside its fattened tree box only gets its tight box updated:
// every pair it can touch already has a contact. Otherwise the body is
// re-synchronised as a whole (new pairs are then looked for before the next
// step). Moving the body itself through SetTransform would also re-insert a
// fast mover's proxy every step, since the step's motion margin looks
// oversized to a move without displacement.
void RefreshBoxes(b2Body* body, const std::vector<b2Fixture*>& fixtures) {
  const b2BroadPhase& broadPhase = body->GetWorld()->GetContactManager().m_broadPhase;
  const b2Transform& xf = body->GetTransform();
  bool inside = body->IsEnabled();
  for (size_t i = 0; inside && i < fixtures.size(); ++i) {
    b2Fixture* f = fixtures[i];
    const int32 children = f->GetShape()->GetChildCount();
    for (int32 child = 0; inside && child < children; ++child) {
      // GetAABB hands out the first member of the fixture's proxy record.
      auto* proxy = const_cast<b2FixtureProxy*>(reinterpret_cast<const b2FixtureProxy*>(&f->GetAABB(child)));
      b2AABB box;
      f->GetShape()->ComputeAABB(&box, xf, child);
      inside = broadPhase.GetFatAABB(proxy->proxyId).Contains(box);
      if (inside) proxy->aabb = box;
    }
  }
  if (!inside) body->SetTransform(body->GetPosition(), body->GetAngle());
}

}  // namespace

// ---------------------------------------------------------------- Collider

Collider::Collider() = default;

Collider::~Collider() {
  if (!world_) return;
  Teardown();
  world_->Unregister(*this);
  world_ = nullptr;
}

void Collider::Awake() {
  world_ = PhysicsWorld::Of(gameObject().engine());
  if (!world_) {
    Log::Warn("Collider on '{}': no physics world exists for this engine; the collider stays inert",
              gameObject().name);
    return;
  }
  id_ = world_->Register(*this);
}

void Collider::OnEnable() { Build(); }

void Collider::OnDisable() { Teardown(); }

void Collider::OnDestroy() {
  if (!world_) return;
  Teardown();
  world_->Unregister(*this);
  world_ = nullptr;
}

void Collider::SetTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  if (isStatic_ && IsLive()) {
    // A static circle moves between Box2D and the layer's own circles: built
    // anew where it now belongs (its pairs begin again).
    glm::vec2 centre;
    float radius;
    if (circle_ != kNoCircle || CircleShape(ComputeFrame(), centre, radius)) {
      Refresh();
      return;
    }
  }
  for (b2Fixture* f : fixtures_) {
    f->SetSensor(trigger);
    f->SetDensity(trigger ? 0.0f : 1.0f);
  }
  if (attachedRigidbody_ && IsLive()) attachedRigidbody_->ApplyMass();
}

void Collider::SetOffset(glm::vec2 offset) {
  offset_ = offset;
  ShapeChanged();
}

void Collider::SetFriction(float friction) {
  friction_ = friction;
  for (b2Fixture* f : fixtures_) f->SetFriction(friction);
}

void Collider::SetRestitution(float restitution) {
  restitution_ = restitution;
  for (b2Fixture* f : fixtures_) f->SetRestitution(restitution);
}

void Collider::Refresh() {
  Teardown();
  Build();
}

void Collider::ShapeChanged() {
  if (!IsLive()) return;
  if (circle_ != kNoCircle) {
    UpdateCircle();
    return;
  }
  if (!UpdateShapes(ComputeFrame(), fixtures_)) {
    Refresh();
    return;
  }
  RefreshBoxes(body_, fixtures_);
  TouchQueryIndex();
  if (attachedRigidbody_) attachedRigidbody_->ApplyMass();
}

void Collider::Build() {
  if (!world_ || !IsActiveAndEnabled() || gameObject().IsDestroyed()) return;
  Rigidbody2D* target = nullptr;
  for (GameObject* o = &gameObject(); o; o = o->Parent()) {
    if (!world_->HoldsLiveBody(*o)) continue;
    Rigidbody2D* rb = o->GetComponent<Rigidbody2D>();
    if (rb && rb->body_) {
      target = rb;
      break;
    }
  }
  if (IsLive()) {
    if (target == attachedRigidbody_ && (target || isStatic_)) return;  // already where it belongs
    Teardown();
  }

  if (target) {
    body_ = target->body_;
    attachedRigidbody_ = target;
    isStatic_ = false;
  } else {
    isStatic_ = true;
    body_ = nullptr;
    glm::vec2 centre;
    float radius;
    if (isTrigger_ && CircleShape(ComputeFrame(), centre, radius)) {
      // A static trigger circle: kept by the layer, not built in Box2D.
      cachedLayer_ = gameObject().layer();
      circle_ = world_->AddCircle(*this, centre, radius);
      world_->WakeAroundCircle(circle_);
      CaptureState();
      world_->IndexAdd(*this);
      world_->Follow(*this);
      return;
    }
    body_ = world_->StaticBodyAt(glm::vec2(gameObject().transform.Position()));
  }

  std::vector<std::unique_ptr<b2Shape>> shapes;
  CreateShapes(ComputeFrame(), shapes);
  cachedLayer_ = gameObject().layer();  // read by the world's contact filter
  b2FixtureDef fd;
  fd.isSensor = isTrigger_;
  fd.density = isTrigger_ ? 0.0f : 1.0f;
  fd.friction = friction_;
  fd.restitution = restitution_;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(this);
  for (auto& shape : shapes) {
    fd.shape = shape.get();
    fixtures_.push_back(body_->CreateFixture(&fd));
  }
  if (fixtures_.empty()) {
    // Nothing to build (too few points, zero size): stay out of the world.
    body_ = nullptr;
    attachedRigidbody_ = nullptr;
    isStatic_ = false;
    ClearWatch();
    return;
  }
  if (attachedRigidbody_) {
    attachedRigidbody_->colliders_.push_back(this);
    attachedRigidbody_->ApplyMass();
    body_->SetAwake(true);
  }
  world_->WakeAround(fixtures_);
  CaptureState();
  world_->IndexAdd(*this);
  world_->Follow(*this);
}

void Collider::Teardown() {
  touching_.clear();
  candidates_.clear();
  if (world_) {
    world_->Unfollow(*this);
    world_->IndexRemove(*this);
    if (circle_ != kNoCircle) world_->RemoveCircle(circle_);
  }
  circle_ = kNoCircle;
  if (body_ && world_) {
    for (b2Fixture* f : fixtures_) body_->DestroyFixture(f);
    if (attachedRigidbody_) {
      std::erase(attachedRigidbody_->colliders_, this);
      attachedRigidbody_->ApplyMass();
    }
  }
  fixtures_.clear();
  body_ = nullptr;
  attachedRigidbody_ = nullptr;
  isStatic_ = false;
  ClearWatch();
}

void Collider::ForgetBody() {
  touching_.clear();
  candidates_.clear();
  if (world_) {
    world_->Unfollow(*this);
    world_->IndexRemove(*this);
  }
  fixtures_.clear();
  body_ = nullptr;
  attachedRigidbody_ = nullptr;
  isStatic_ = false;
  ClearWatch();
}

Collider::ShapeFrame Collider::ComputeFrame() const {
  // Body space in metres: the body's angle undone, the body object's world
  // rotation and scale applied, then the local transforms down to this object.
  const GameObject* bodyObject = attachedRigidbody_ ? &attachedRigidbody_->gameObject() : &gameObject();
  const Transform& bt = bodyObject->transform;
  // Static colliders sit unturned in world space (their cell's body has angle 0).
  const float angle = body_ ? body_->GetAngle() : (isStatic_ ? 0.0f : WorldAngle(bt));
  // A collider on a body keeps its frame's parts with their inputs (the chain
  // is the collider's own, so a const computation may fill it).
  FrameMemo* memo = !isStatic_ && chain_ ? &chain_->memo : nullptr;
  // Under no parent or an identity root (the blobs' folder), the body
  // object's world rotation and scale follow from its own: those are the key,
  // and nothing is read up the chain while they hold.
  const GameObject* parent = bodyObject->Parent();
  const bool localKey = memo && (!parent || IsIdentityRoot(*parent));
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 lossyScale{1.0f};
  bool reuse = false;
  if (localKey) {
    reuse = memo->upperSet && memo->localKey && memo->parent == parent && SameBits(memo->angle, angle) &&
            SameBits(memo->rotation, bt.localRotation()) && SameBits(memo->lossyScale, bt.localScale());
  } else {
    rotation = bt.Rotation();
    lossyScale = bt.LossyScale();
    reuse = memo && memo->upperSet && !memo->localKey && SameBits(memo->angle, angle) &&
            SameBits(memo->rotation, rotation) && SameBits(memo->lossyScale, lossyScale);
  }
  glm::mat4 m;
  if (reuse) {
    m = memo->upper;
  } else {
    if (localKey) {
      rotation = bt.Rotation();
      lossyScale = bt.LossyScale();
    }
    const glm::quat undo = glm::angleAxis(-angle, glm::vec3(0.0f, 0.0f, 1.0f));
    m = glm::scale(glm::mat4(1.0f), glm::vec3(kMetresPerUnit));
    // A static collider sits on its cell's body (angle 0): its place within it too.
    // A static trigger circle has no body: world space itself.
    if (isStatic_) {
      const glm::vec2 origin = body_ ? ToUnits(body_->GetPosition()) : glm::vec2(0.0f);
      m = glm::translate(m, glm::vec3(glm::vec2(bt.Position()) - origin, 0.0f));
    }
    m = m * glm::mat4_cast(undo * rotation);
    m = glm::scale(m, lossyScale);
    if (memo) {
      memo->upperSet = true;
      memo->localKey = localKey;
      memo->parent = parent;
      memo->angle = angle;
      memo->rotation = localKey ? bt.localRotation() : rotation;
      memo->lossyScale = localKey ? bt.localScale() : lossyScale;
      memo->upper = m;
    }
  }
  if (bodyObject != &gameObject()) {
    // Local matrices from the body object's child down to this object.
    const GameObject* path[32];
    int n = 0;
    for (const GameObject* o = &gameObject(); o && o != bodyObject && n < 32; o = o->Parent()) path[n++] = o;
    if (memo && n == 1) {
      // The object's own local matrix, by the operations of Transform::LocalMatrix,
      // with its translation and turn kept while they hold.
      const Transform& t = path[0]->transform;
      if (memo->node != path[0] || !SameBits(memo->position, t.localPosition()) ||
          !SameBits(memo->turn, t.localRotation())) {
        memo->node = path[0];
        memo->position = t.localPosition();
        memo->turn = t.localRotation();
        memo->turned = glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation());
      }
      m = m * glm::scale(memo->turned, t.localScale());
    } else {
      for (int i = n - 1; i >= 0; --i) m = m * path[i]->transform.LocalMatrix();
    }
  }
  ShapeFrame frame;
  frame.m = m;
  frame.scale = std::max(glm::length(glm::vec2(m[0])), glm::length(glm::vec2(m[1])));
  return frame;
}

void Collider::CaptureState() {
  const GameObject& self = gameObject();
  cachedParent_ = self.Parent();
  cachedLayer_ = self.layer();
  Watch* w = world_ ? world_->WatchOf(*this) : nullptr;
  if (w) {
    w->object = &self;
    w->parent = cachedParent_;
    w->layer = cachedLayer_;
    w->isStatic = isStatic_;
    w->position = self.transform.localPosition();
    w->rotation = self.transform.localRotation();
    w->scale = self.transform.localScale();
  }
  if (isStatic_) {
    chain_.reset();
    return;
  }
  CaptureChain();
}

void Collider::CaptureChain() {
  if (!chain_) chain_ = std::make_unique<AttachedChain>();
  chain_->nodes.clear();
  const GameObject* bodyObject = attachedRigidbody_ ? &attachedRigidbody_->gameObject() : nullptr;
  for (const GameObject* o = &gameObject(); o && o != bodyObject; o = o->Parent()) {
    chain_->nodes.push_back({o, o->transform.localPosition(), o->transform.localRotation(), o->transform.localScale()});
  }
  if (bodyObject) chain_->bodyObjectScale = bodyObject->transform.localScale();
}

void Collider::ApplyFilter() {
  const int layer = gameObject().layer();
  if (layer < 0 || layer >= kLayerCount) {
    Log::Error("Collider on '{}': layer {} is outside 0..31; it collides with nothing", gameObject().name, layer);
  }
  cachedLayer_ = layer;
  for (b2Fixture* f : fixtures_) f->Refilter();  // the world's contact filter re-reads the layer
  if (world_ && circle_ != kNoCircle) {
    const OwnCircle& c = world_->state_->circles.pool[circle_];
    world_->MoveCircle(circle_, glm::vec2(c.centre.x, c.centre.y), c.radius, layer);
  }
  if (world_ && queryLayer_ != layer && IsLive()) world_->IndexAdd(*this);  // filed under the new layer
  if (Watch* w = world_ ? world_->WatchOf(*this) : nullptr; w && w->object) w->layer = layer;
}

bool Collider::KeptCircleRadius(float& radius) const {
  if (circle_ == kNoCircle || !world_) return false;
  radius = world_->state_->circles.pool[circle_].radius;
  return true;
}

void Collider::UpdateCircle() {
  glm::vec2 centre;
  float radius;
  if (!CircleShape(ComputeFrame(), centre, radius)) return;
  world_->MoveCircle(circle_, centre, radius, cachedLayer_);
  TouchQueryIndex();
  world_->WakeAroundCircle(circle_);
}

void Collider::OnTransformChanged(Transform& /*transform*/) {
  if (world_ && watching_) world_->NoteChanged(*this);
}

void Collider::ClearWatch() {
  if (Watch* w = world_ ? world_->WatchOf(*this) : nullptr) *w = Watch{};
}

void Collider::SyncBeforeStep() {
  if (!IsLive()) return;
  const GameObject& self = gameObject();
  if (self.Parent() != cachedParent_) {
    Refresh();  // re-parented: it may belong to another body now
    return;
  }
  if (self.layer() != cachedLayer_) ApplyFilter();
  if (isStatic_) {
    const Watch* s = world_->WatchOf(*this);
    const Transform& t = self.transform;
    const bool moved = !s || t.localPosition() != s->position || t.localRotation() != s->rotation;
    if (!moved && t.localScale() == s->scale) return;
    if (circle_ != kNoCircle) {
      UpdateCircle();
      CaptureState();
      return;
    }
    if (moved && world_->StaticBodyAt(glm::vec2(t.Position())) != body_) {
      Refresh();  // into another cell's body
      return;
    }
    if (!UpdateShapes(ComputeFrame(), fixtures_)) {
      Refresh();
      return;
    }
    // After the move: its boxes were computed from the shapes before the resize.
    RefreshBoxes(body_, fixtures_);
    TouchQueryIndex();
    world_->WakeAround(fixtures_);
    CaptureState();
    return;
  }
  bool changed = !chain_ || (attachedRigidbody_ &&
                             attachedRigidbody_->gameObject().transform.localScale() != chain_->bodyObjectScale);
  for (size_t i = 0; !changed && i < chain_->nodes.size(); ++i) {
    const NodeState& s = chain_->nodes[i];
    const Transform& t = s.node->transform;
    changed = t.localPosition() != s.position || t.localRotation() != s.rotation || t.localScale() != s.scale;
  }
  if (!changed) return;
  if (!UpdateShapes(ComputeFrame(), fixtures_)) {
    Refresh();
    return;
  }
  RefreshBoxes(body_, fixtures_);
  // No query index mark: the step about to run marks every layer with a
  // member on a body, and no query comes before it ends. Its parent and
  // layer are as captured (checked above), and a collider on a body is
  // checked through its chain, never its watch: only the chain is taken
  // anew.
  CaptureChain();
}

void Collider::TouchQueryIndex() {
  if (!world_) return;
  // A box that left its fattened box moves the whole body, and with it the
  // boxes of every collider on it.
  if (attachedRigidbody_) {
    attachedRigidbody_->TouchQueryIndex();
  } else {
    world_->IndexTouch(queryLayer_);
  }
}

// ---------------------------------------------------------------- shapes

void CircleCollider2D::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

float CircleCollider2D::WorldRadius() const {
  if (float r = 0.0f; KeptCircleRadius(r)) return ToUnits(r);
  const auto& f = NativeFixtures();
  return f.empty() ? 0.0f : ToUnits(f.front()->GetShape()->m_radius);
}

bool CircleCollider2D::CircleShape(const ShapeFrame& frame, glm::vec2& centre, float& radius) const {
  centre = Apply(frame.m, offset());
  radius = std::max(0.0f, radius_ * frame.scale);
  return true;
}

void CircleCollider2D::CreateShapes(const ShapeFrame& frame, std::vector<std::unique_ptr<b2Shape>>& out) const {
  auto circle = std::make_unique<b2CircleShape>();
  circle->m_p = ToB2(Apply(frame.m, offset()));
  circle->m_radius = std::max(0.0f, radius_ * frame.scale);
  out.push_back(std::move(circle));
}

bool CircleCollider2D::UpdateShapes(const ShapeFrame& frame, const std::vector<b2Fixture*>& fixtures) const {
  if (fixtures.size() != 1 || fixtures[0]->GetType() != b2Shape::e_circle) return false;
  auto* circle = static_cast<b2CircleShape*>(fixtures[0]->GetShape());
  circle->m_p = ToB2(Apply(frame.m, offset()));
  circle->m_radius = std::max(0.0f, radius_ * frame.scale);
  return true;
}

namespace {
bool SetBox(b2PolygonShape& shape, glm::vec2 offset, glm::vec2 size, const glm::mat4& m) {
  const glm::vec2 h = glm::abs(size) * 0.5f;
  const glm::vec2 p[4] = {Apply(m, offset + glm::vec2(-h.x, -h.y)), Apply(m, offset + glm::vec2(h.x, -h.y)),
                          Apply(m, offset + glm::vec2(h.x, h.y)), Apply(m, offset + glm::vec2(-h.x, h.y))};
  return SetPolygon(shape, p, 4);
}
}  // namespace

void BoxCollider2D::SetSize(glm::vec2 size) {
  size_ = size;
  ShapeChanged();
}

void BoxCollider2D::CreateShapes(const ShapeFrame& frame, std::vector<std::unique_ptr<b2Shape>>& out) const {
  auto poly = std::make_unique<b2PolygonShape>();
  if (SetBox(*poly, offset(), size_, frame.m)) out.push_back(std::move(poly));
}

bool BoxCollider2D::UpdateShapes(const ShapeFrame& frame, const std::vector<b2Fixture*>& fixtures) const {
  if (fixtures.size() != 1 || fixtures[0]->GetType() != b2Shape::e_polygon) return false;
  return SetBox(*static_cast<b2PolygonShape*>(fixtures[0]->GetShape()), offset(), size_, frame.m);
}

PolygonCollider2D::PolygonCollider2D(std::vector<glm::vec2> points) { SetPoints(std::move(points)); }

void PolygonCollider2D::SetPoints(std::vector<glm::vec2> points) {
  std::vector<glm::vec2> hull = ConvexHull(points);
  if (hull.size() != points.size() || hull.size() > static_cast<size_t>(b2_maxPolygonVertices)) {
    if (hull.size() > static_cast<size_t>(b2_maxPolygonVertices)) {
      // Keep evenly spaced hull points.
      std::vector<glm::vec2> reduced;
      for (int i = 0; i < b2_maxPolygonVertices; ++i) reduced.push_back(hull[i * hull.size() / b2_maxPolygonVertices]);
      hull = std::move(reduced);
    }
    Log::Warn("PolygonCollider2D: the outline of {} points is not a convex polygon of at most {}; using {} hull points",
              points.size(), b2_maxPolygonVertices, hull.size());
  }
  points_ = std::move(hull);
  ShapeChanged();
}

void PolygonCollider2D::CreateShapes(const ShapeFrame& frame, std::vector<std::unique_ptr<b2Shape>>& out) const {
  auto poly = std::make_unique<b2PolygonShape>();
  if (SetPolygon(*poly, points_, offset(), frame.m)) out.push_back(std::move(poly));
}

bool PolygonCollider2D::UpdateShapes(const ShapeFrame& frame, const std::vector<b2Fixture*>& fixtures) const {
  if (fixtures.size() != 1 || fixtures[0]->GetType() != b2Shape::e_polygon) return false;
  return SetPolygon(*static_cast<b2PolygonShape*>(fixtures[0]->GetShape()), points_, offset(), frame.m);
}

void EdgeCollider2D::SetPoints(std::vector<glm::vec2> points, bool loop) {
  points_ = std::move(points);
  loop_ = loop;
  ShapeChanged();  // a different segment count rebuilds
}

void EdgeCollider2D::CreateShapes(const ShapeFrame& frame, std::vector<std::unique_ptr<b2Shape>>& out) const {
  const size_t n = points_.size();
  if (n < 2) return;
  const size_t segments = loop_ && n > 2 ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    auto edge = std::make_unique<b2EdgeShape>();
    edge->SetTwoSided(ToB2(Apply(frame.m, points_[i] + offset())),
                      ToB2(Apply(frame.m, points_[(i + 1) % n] + offset())));
    out.push_back(std::move(edge));
  }
}

bool EdgeCollider2D::UpdateShapes(const ShapeFrame& frame, const std::vector<b2Fixture*>& fixtures) const {
  const size_t n = points_.size();
  const size_t segments = n < 2 ? 0 : (loop_ && n > 2 ? n : n - 1);
  if (fixtures.size() != segments) return false;
  for (size_t i = 0; i < segments; ++i) {
    if (fixtures[i]->GetType() != b2Shape::e_edge) return false;
    static_cast<b2EdgeShape*>(fixtures[i]->GetShape())
        ->SetTwoSided(ToB2(Apply(frame.m, points_[i] + offset())),
                      ToB2(Apply(frame.m, points_[(i + 1) % n] + offset())));
  }
  return true;
}

// ---------------------------------------------------------------- arena walls

GameObject& CreateArenaWalls(Engine& engine, glm::vec2 min, glm::vec2 max, int layer, GameObject* parent) {
  GameObject& walls = engine.CreateObject("Walls", parent);
  walls.tag = "Block";
  walls.SetLayer(layer);
  walls.AddComponent<EdgeCollider2D>(
      std::vector<glm::vec2>{{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}}, true);
  return walls;
}

// ---------------------------------------------------------------- Rigidbody2D

Rigidbody2D::~Rigidbody2D() {
  if (!world_) return;
  DestroyBody();
  world_->Unregister(*this);
  world_ = nullptr;
}

void Rigidbody2D::Awake() {
  world_ = PhysicsWorld::Of(gameObject().engine());
  if (!world_) {
    Log::Warn("Rigidbody2D on '{}': no physics world exists for this engine; the body stays inert", gameObject().name);
    return;
  }
  world_->Register(*this);
}

void Rigidbody2D::OnEnable() { CreateBody(); }

void Rigidbody2D::OnDisable() { DestroyBody(); }

void Rigidbody2D::OnDestroy() {
  if (!world_) return;
  DestroyBody();
  world_->Unregister(*this);
  world_ = nullptr;
}

namespace {
b2BodyType ToB2(BodyType type) {
  switch (type) {
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Static: return b2_staticBody;
    case BodyType::Dynamic: break;
  }
  return b2_dynamicBody;
}
}  // namespace

void Rigidbody2D::CreateBody() {
  if (!world_ || body_ || !IsActiveAndEnabled() || gameObject().IsDestroyed()) return;
  Transform& t = transform();
  b2BodyDef def;
  def.type = ToB2(bodyType_);
  def.position = ToMetres(glm::vec2(t.Position()));
  def.angle = WorldAngle(t);
  def.linearDamping = linearDamping_;
  def.angularDamping = angularDamping_;
  def.fixedRotation = fixedRotation_;
  def.bullet = bullet_;
  def.allowSleep = world_->Settings().allowSleep;
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  body_ = world_->NativeWorld().CreateBody(&def);
  ++world_->state_->liveBodies[&gameObject()];
  if (pendingVelocity_) {
    body_->SetLinearVelocity(ToMetres(*pendingVelocity_));
    pendingVelocity_.reset();
  }
  t.previousStepPosition = t.localPosition();
  t.hasPreviousStepPosition = true;
  CaptureState();
  ReattachColliders();
  ApplyMass();
}

void Rigidbody2D::ReattachColliders() {
  // This object and its descendants, except below another simulated body.
  std::vector<GameObject*> stack{&gameObject()};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (o != &gameObject()) {
      if (Rigidbody2D* other = o->GetComponent<Rigidbody2D>(); other && other->body_) continue;
    }
    for (const auto& c : o->Components()) {
      if (auto* collider = dynamic_cast<Collider*>(c.get()); collider && collider->IsActiveAndEnabled()) {
        collider->Build();
      }
    }
    for (GameObject* child : o->Children()) stack.push_back(child);
  }
}

void Rigidbody2D::DestroyBody() {
  if (!body_ || !world_) return;
  std::vector<Collider*> attached;
  attached.swap(colliders_);
  for (Collider* c : attached) c->ForgetBody();
  world_->NativeWorld().DestroyBody(body_);  // frees the fixtures too
  body_ = nullptr;
  world_->ForgetLiveBody(gameObject());
  // Colliders still on (only this component was switched off) find another body.
  for (Collider* c : attached) {
    if (c->IsActiveAndEnabled() && !c->gameObject().IsDestroyed()) c->Build();
  }
}

void Rigidbody2D::ApplyMass() {
  if (!body_ || bodyType_ != BodyType::Dynamic) return;
  // Box2D's mass from the shapes gives the centre and the inertia's shape;
  // both are scaled to the exact mass.
  body_->ResetMassData();
  b2MassData md;
  body_->GetMassData(&md);
  const float k = md.mass > 0.0f ? mass_ / md.mass : 1.0f;
  md.mass = mass_;
  md.I *= k;
  body_->SetMassData(&md);
}

void Rigidbody2D::SetBodyType(BodyType type) {
  if (bodyType_ == type) return;
  bodyType_ = type;
  if (body_) {
    // Box2D drops every contact of the body; the layer's go too.
    for (Collider* c : colliders_) {
      c->touching_.clear();
      c->candidates_.clear();
    }
    body_->SetType(ToB2(type));
    ApplyMass();
    TouchQueryIndex();
  }
}

void Rigidbody2D::SetMass(float mass) {
  if (!(mass > 0.0f) || !std::isfinite(mass)) {
    Log::Error("Rigidbody2D on '{}': mass must be positive and finite (got {}); kept {}", gameObject().name, mass,
               mass_);
    return;
  }
  mass_ = mass;
  ApplyMass();
}

void Rigidbody2D::SetLinearDamping(float damping) {
  linearDamping_ = std::max(0.0f, damping);
  if (body_) body_->SetLinearDamping(linearDamping_);
}

void Rigidbody2D::SetAngularDamping(float damping) {
  angularDamping_ = std::max(0.0f, damping);
  if (body_) body_->SetAngularDamping(angularDamping_);
}

void Rigidbody2D::SetFixedRotation(bool fixed) {
  fixedRotation_ = fixed;
  if (body_) {
    body_->SetFixedRotation(fixed);
    ApplyMass();
  }
}

void Rigidbody2D::SetBullet(bool bullet) {
  bullet_ = bullet;
  if (body_) body_->SetBullet(bullet);
}

glm::vec2 Rigidbody2D::velocity() const {
  if (!body_) return glm::vec2(0.0f);
  return ToUnits(body_->GetLinearVelocity());
}

void Rigidbody2D::SetVelocity(glm::vec2 velocity) {
  // Without a body yet (inside a build scope, or inactive) the velocity waits
  // for the body instead of being lost.
  if (body_) {
    body_->SetLinearVelocity(ToMetres(velocity));
    WarnIfTooFast();
  } else {
    pendingVelocity_ = velocity;
  }
}

float Rigidbody2D::angularVelocity() const { return body_ ? glm::degrees(body_->GetAngularVelocity()) : 0.0f; }

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (body_) body_->SetAngularVelocity(glm::radians(degreesPerSecond));
}

void Rigidbody2D::AddForce(glm::vec2 force, ForceMode2D mode) {
  if (!body_ || bodyType_ != BodyType::Dynamic) return;
  // Mass is the same on both sides, so a force or impulse scales as a length.
  if (mode == ForceMode2D::Impulse) {
    body_->ApplyLinearImpulseToCenter(ToMetres(force), true);
    WarnIfTooFast();
  } else {
    body_->ApplyForceToCenter(ToMetres(force), true);  // Box2D clears forces after each step
  }
}

glm::vec2 Rigidbody2D::position() const {
  if (!body_) return glm::vec2(transform().Position());
  return ToUnits(body_->GetPosition());
}

float Rigidbody2D::rotation() const {
  return body_ ? glm::degrees(body_->GetAngle()) : glm::degrees(WorldAngle(transform()));
}

void Rigidbody2D::MovePosition(glm::vec2 position) {
  Transform& t = transform();
  const glm::vec3 world = t.Position();
  t.SetPosition(glm::vec3(position, world.z));
  t.previousStepPosition = t.localPosition();
  if (!body_) return;
  body_->SetTransform(ToMetres(position), body_->GetAngle());
  TouchQueryIndex();
  CaptureState();
}

void Rigidbody2D::WarnIfTooFast() const {
  // Box2D would clamp the travel silently; a game that needs this speed needs a larger scale.
  static bool warned = false;
  if (warned) return;
  // The step length through the world (its engine is the object's): the
  // object's own line with its engine is cold by now, every push of every blob.
  const Engine& engine = world_ ? world_->engine() : gameObject().engine();
  const float cap = PhysicsWorld::MaxSpeed(engine.FixedDeltaTime());
  const float speed = glm::length(velocity());
  if (speed <= cap) return;
  warned = true;
  Log::Warn("Rigidbody2D on '{}': a speed of {:.0f} units/s is above the physics cap of {:.0f}; the body moves slower",
            gameObject().name, speed, cap);
}

bool Rigidbody2D::IsAwake() const { return body_ && body_->IsAwake(); }

void Rigidbody2D::TouchQueryIndex() {
  if (!world_) return;
  for (const Collider* c : colliders_) world_->IndexTouch(c->queryLayer_);
}

void Rigidbody2D::CaptureState() {
  const Transform& t = transform();
  cachedParent_ = gameObject().Parent();
  cachedPosition_ = t.localPosition();
  cachedRotation_ = t.localRotation();
}

void Rigidbody2D::SyncBeforeStep() {
  if (!body_) return;
  const Transform& t = transform();
  if (t.localPosition() == cachedPosition_ && t.localRotation() == cachedRotation_ && gameObject().Parent() == cachedParent_) {
    return;
  }
  // Game code moved the object (a spawn, a rebirth): the body follows.
  body_->SetTransform(ToMetres(glm::vec2(t.Position())), WorldAngle(t));
  TouchQueryIndex();
  CaptureState();
}

void Rigidbody2D::SnapIfMoved() {
  if (!body_) return;
  Transform& t = transform();
  if (t.localPosition() != cachedPosition_ || gameObject().Parent() != cachedParent_) {
    t.previousStepPosition = t.localPosition();
  }
}

void Rigidbody2D::SyncAfterStep(ParentFrame& frame) {
  if (!body_) return;
  Transform& t = transform();
  t.previousStepPosition = t.localPosition();
  t.hasPreviousStepPosition = true;
  if (bodyType_ == BodyType::Static || !body_->IsAwake()) return;
  const glm::vec2 p = ToUnits(body_->GetPosition());
  const GameObject* parent = gameObject().Parent();
  if (!parent) {
    t.SetLocalPosition(glm::vec3(p.x, p.y, t.localPosition().z));
  } else {
    // As Transform::Position and SetPosition compute it, with the parent's
    // matrices shared by the bodies under the same parent.
    if (frame.parent != parent) {
      frame.parent = parent;
      frame.world = parent->transform.WorldMatrix();
      // A parent scaled to nothing maps every local point onto one spot: the position stays.
      frame.invertible = !(std::fabs(glm::determinant(frame.world)) < 1e-12f);
      if (frame.invertible) frame.inverse = glm::inverse(frame.world);
    }
    const float z = glm::vec3(frame.world * glm::vec4(t.localPosition(), 1.0f)).z;
    if (frame.invertible) t.SetLocalPosition(glm::vec3(frame.inverse * glm::vec4(p.x, p.y, z, 1.0f)));
  }
  if (!fixedRotation_) t.SetRotation(glm::angleAxis(body_->GetAngle(), glm::vec3(0.0f, 0.0f, 1.0f)));
  CaptureState();
  // A body whose object is the cached parent or above it has just moved it.
  for (const GameObject* o = frame.parent; o; o = o->Parent()) {
    if (o == &gameObject()) {
      frame.parent = nullptr;
      break;
    }
  }
}

}  // namespace orb
