// Physics layer against real Box2D inside a real engine, stepped headless.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"

namespace orb {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// Records every contact callback with the physics step it came in.
class Recorder : public Component {
 public:
  struct Event {
    std::string kind;
    std::string other;
    long step;
  };
  std::vector<Event> events;
  // Called on every stay before recording; a test may act on the world here.
  std::function<void(const Collision&)> onStay;

  void OnTriggerEnter(Collider& other) override { Add("trigger", other.gameObject().name); }
  Collision lastEnter;
  void OnCollisionEnter(const Collision& c) override {
    lastEnter = c;
    Add("enter", c.gameObject->name);
  }
  void OnCollisionStay(const Collision& c) override {
    Add("stay", c.gameObject->name);
    if (onStay) onStay(c);
  }
  int Count(const std::string& kind, const std::string& other = "") const {
    int n = 0;
    for (const Event& e : events) n += e.kind == kind && (other.empty() || e.other == other);
    return n;
  }
  std::vector<long> Steps(const std::string& kind, const std::string& other) const {
    std::vector<long> steps;
    for (const Event& e : events) {
      if (e.kind == kind && e.other == other) steps.push_back(e.step);
    }
    return steps;
  }

 private:
  void Add(const std::string& kind, const std::string& other) {
    events.push_back({kind, other, PhysicsWorld::Current()->Counters().steps});
  }
};

// Pushes its body towards a point every physics step.
class Pusher : public Component {
 public:
  glm::vec2 target{0.0f};
  float force = 20.0f;
  void FixedUpdate() override {
    auto* rb = gameObject().GetComponent<Rigidbody2D>();
    const glm::vec2 d = target - glm::vec2(transform().Position());
    if (glm::length(d) > 1e-4f) rb->AddForce(glm::normalize(d) * force);
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  Engine engine;
  PhysicsWorld world{engine};

  GameObject& Blob(const std::string& name, glm::vec2 at, float radius = 0.5f, int layer = 0) {
    GameObject& o = engine.CreateObject(name);
    o.SetLayer(layer);
    o.tag = "Player";
    o.transform.SetLocalPosition(glm::vec3(at, 0.0f));
    o.AddComponent<Rigidbody2D>();
    o.AddComponent<CircleCollider2D>(radius);
    o.AddComponent<Recorder>();
    return o;
  }
  GameObject& Food(const std::string& name, glm::vec2 at, float radius = 0.2f, int layer = 0) {
    GameObject& o = engine.CreateObject(name);
    o.tag = "Food";
    o.SetLayer(layer);
    o.transform.SetLocalPosition(glm::vec3(at, 0.0f));
    o.AddComponent<CircleCollider2D>(radius).SetTrigger(true);
    o.AddComponent<Recorder>();
    return o;
  }
  static Recorder& Rec(GameObject& o) { return *o.GetComponent<Recorder>(); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(kStep);
  }
};

TEST_F(PhysicsTest, StayComesOncePerStepToBothMembersWhileTouching) {
  GameObject& a = Blob("A", {0.0f, 0.0f});
  GameObject& b = Blob("B", {0.95f, 0.0f});
  a.AddComponent<Pusher>().target = {1.0f, 0.0f};
  b.AddComponent<Pusher>().target = {0.0f, 0.0f};
  Steps(6);
  const std::vector<long> every{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(Rec(a).Steps("stay", "B"), every);
  EXPECT_EQ(Rec(b).Steps("stay", "A"), every);
  EXPECT_EQ(Rec(a).Steps("enter", "B"), std::vector<long>{1});
  EXPECT_EQ(Rec(b).Steps("enter", "A"), std::vector<long>{1});
  // The two views of one contact mirror each other.
  Collision seenByA, seenByB;
  Rec(a).onStay = [&](const Collision& c) { seenByA = c; };
  Rec(b).onStay = [&](const Collision& c) { seenByB = c; };
  Steps(1);
  EXPECT_EQ(seenByA.gameObject, &b);
  EXPECT_EQ(seenByA.rigidbody, b.GetComponent<Rigidbody2D>());
  EXPECT_EQ(seenByA.ownCollider, a.GetComponent<Collider>());
  EXPECT_NEAR(seenByA.normal.x, 1.0f, 1e-5f);  // from A towards B
  EXPECT_EQ(seenByB.normal, -seenByA.normal);
  EXPECT_EQ(seenByB.relativeVelocity, -seenByA.relativeVelocity);
  EXPECT_GE(seenByA.contactCount, 1);
}

TEST_F(PhysicsTest, ContactsAndFastBodiesAreInWorldUnits) {
  // Two blobs of radius 10 overlapping by 1, closing at 60 units/s: the
  // contact as Box2D found it, before the solver, in the game's units.
  GameObject& a = Blob("A", {0.0f, 0.0f}, 10.0f);
  GameObject& b = Blob("B", {19.0f, 0.0f}, 10.0f);
  a.GetComponent<Rigidbody2D>()->SetVelocity({30.0f, 0.0f});
  b.GetComponent<Rigidbody2D>()->SetVelocity({-30.0f, 0.0f});
  Steps(1);
  const Collision& c = Rec(a).lastEnter;
  ASSERT_EQ(c.gameObject, &b);
  EXPECT_EQ(c.relativeVelocity, glm::vec2(-60.0f, 0.0f));
  ASSERT_GE(c.contactCount, 1);
  EXPECT_NEAR(c.contacts[0].point.x, 9.5f, 0.6f);
  EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 1e-4f);
  EXPECT_NEAR(c.contacts[0].separation, -1.0f, 0.05f);

  // A lone body at 900 units/s travels 15 units per step, unclamped.
  GameObject& fast = Blob("Fast", {-200.0f, 100.0f});
  fast.GetComponent<Rigidbody2D>()->SetVelocity({900.0f, 0.0f});
  Steps(2);
  EXPECT_FLOAT_EQ(fast.transform.localPosition().x, -200.0f + 2.0f * 900.0f * kStep);
  EXPECT_GE(PhysicsWorld::MaxSpeed(kStep), 900.0f);
}

TEST_F(PhysicsTest, SeparatedPairGetsNoStayAndBeginsAgainOnReturn) {
  GameObject& a = Blob("A", {0.0f, 0.0f});
  GameObject& b = Blob("B", {0.9f, 0.0f});
  Steps(1);
  ASSERT_EQ(Rec(a).Count("stay", "B"), 1);
  b.transform.SetLocalPosition({5.0f, 0.0f, 0.0f});  // teleport away
  Steps(3);
  EXPECT_EQ(Rec(a).Count("stay", "B"), 1);
  b.transform.SetLocalPosition({0.9f, 0.0f, 0.0f});
  Steps(1);
  EXPECT_EQ(Rec(a).Count("enter", "B"), 2);
  EXPECT_EQ(Rec(a).Count("stay", "B"), 2);
}

enum class Stop { DeactivateObject, DisableCollider };

class StopInCallback : public PhysicsTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(StopInCallback, StoppedMemberGetsNothingMoreInThatStep) {
  // A–B and B–C touch; A's stay comes first (lowest ids) and stops B.
  GameObject& a = Blob("A", {0.0f, 0.0f});
  GameObject& b = Blob("B", {0.9f, 0.0f});
  GameObject& c = Blob("C", {1.8f, 0.0f});
  Steps(1);
  ASSERT_EQ(Rec(b).Count("stay"), 2);
  ASSERT_EQ(Rec(c).Count("stay", "B"), 1);
  Rec(a).onStay = [&](const Collision& col) {
    if (GetParam() == Stop::DeactivateObject) {
      col.gameObject->SetActive(false);
    } else {
      col.collider->SetEnabled(false);
    }
  };
  Rec(b).events.clear();
  Rec(c).events.clear();
  Steps(1);
  EXPECT_EQ(Rec(a).Count("stay", "B"), 2);  // the one that stopped it
  EXPECT_TRUE(Rec(b).events.empty());
  EXPECT_EQ(Rec(c).Count("stay", "B"), 0);
  Steps(2);  // and nothing in later steps either
  EXPECT_EQ(Rec(c).Count("stay", "B"), 0);
  EXPECT_EQ(Rec(a).Count("stay", "B"), 2);
  EXPECT_TRUE(world.OverlapCircleAll({0.9f, 0.0f}, 0.1f).empty());
}

TEST_P(StopInCallback, SideThatStopsItselfHearsNothingMore) {
  // The handling side may lose the fight: its later components and its
  // other pairs get nothing in that step.
  GameObject& a = Blob("A", {0.0f, 0.0f});
  GameObject& b = Blob("B", {0.9f, 0.0f});
  GameObject& c = Blob("C", {-0.9f, 0.0f});
  auto& later = a.AddComponent<Recorder>();
  Rec(a).onStay = [&](const Collision&) {
    if (GetParam() == Stop::DeactivateObject) {
      a.SetActive(false);
    } else {
      a.GetComponent<CircleCollider2D>()->SetEnabled(false);
    }
  };
  Steps(1);
  EXPECT_EQ(Rec(a).Count("stay"), 1);
  EXPECT_EQ(later.Count("stay"), 0);
  EXPECT_EQ(Rec(b).Count("stay", "A") + Rec(c).Count("stay", "A"), 0);
}

INSTANTIATE_TEST_SUITE_P(Both, StopInCallback, ::testing::Values(Stop::DeactivateObject, Stop::DisableCollider),
                         [](const auto& info) {
                           return std::string(info.param == Stop::DeactivateObject ? "DeactivateObject"
                                                                                   : "DisableCollider");
                         });

TEST_F(PhysicsTest, TriggerEnterComesOnceWhileOverlappingAndAgainAfterRecycling) {
  GameObject& blob = Blob("Blob", {0.0f, 0.0f});
  GameObject& food = Food("Food", {0.3f, 0.0f});
  Steps(10);
  EXPECT_EQ(Rec(blob).Count("trigger", "Food"), 1);
  EXPECT_EQ(Rec(food).Count("trigger", "Blob"), 1);
  EXPECT_EQ(Rec(blob).Count("stay"), 0);  // triggers never stay as body contacts
  EXPECT_EQ(blob.transform.localPosition(), glm::vec3(0.0f));  // a sensor pushes nothing
  // Eaten: hidden, moved, shown again under the blob.
  food.SetActive(false);
  food.transform.SetLocalPosition({-0.3f, 0.1f, 0.0f});
  Steps(2);
  EXPECT_EQ(Rec(blob).Count("trigger", "Food"), 1);
  food.SetActive(true);
  Steps(3);
  EXPECT_EQ(Rec(blob).Count("trigger", "Food"), 2);
}

// Hides the food it touches, as eating does.
class Eater : public Component {
 public:
  int eaten = 0;
  void OnTriggerEnter(Collider& other) override {
    if (other.gameObject().tag != "Food") return;
    other.gameObject().SetActive(false);
    ++eaten;
  }
};

TEST_F(PhysicsTest, FoodReachedByTwoBlobsInOneStepIsEatenOnce) {
  GameObject& a = Blob("A", {-0.55f, 0.0f});
  GameObject& b = Blob("B", {0.55f, 0.0f});
  auto& eaterA = a.AddComponent<Eater>();
  auto& eaterB = b.AddComponent<Eater>();
  GameObject& food = Food("Food", {0.0f, 0.0f});
  Steps(1);
  EXPECT_FALSE(food.activeSelf());
  EXPECT_EQ(eaterA.eaten + eaterB.eaten, 1);
  EXPECT_EQ(Rec(a).Count("trigger", "Food") + Rec(b).Count("trigger", "Food"), 1);
  EXPECT_TRUE(Rec(food).events.empty());  // hidden before its own side was told
}

class RestingBlob : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RestingBlob, NoticesFoodShownOrMovedUnderIt) {
  PhysicsSettings settings;
  settings.allowSleep = GetParam();
  world.SetSettings(settings);
  GameObject& blob = Blob("Blob", {0.0f, 0.0f});
  GameObject& shown = Food("Shown", {0.2f, 0.0f});
  GameObject& moved = Food("Moved", {5.0f, 0.0f});
  shown.SetActive(false);
  Steps(120);  // two seconds without moving: long enough to fall asleep
  shown.SetActive(true);
  Steps(1);
  EXPECT_EQ(Rec(blob).Count("trigger", "Shown"), 1);
  Steps(120);
  moved.transform.SetLocalPosition({-0.2f, 0.0f, 0.0f});
  Steps(1);
  EXPECT_EQ(Rec(blob).Count("trigger", "Moved"), 1);
}

INSTANTIATE_TEST_SUITE_P(SleepOnAndOff, RestingBlob, ::testing::Bool());

TEST_F(PhysicsTest, DisabledColliderStopsContactsAndTriggers) {
  GameObject& a = Blob("A", {0.0f, 0.0f});
  GameObject& b = Blob("B", {0.9f, 0.0f});
  GameObject& food = Food("Food", {-0.4f, 0.0f});
  auto& circle = *a.GetComponent<CircleCollider2D>();
  circle.SetEnabled(false);
  Steps(3);
  EXPECT_TRUE(Rec(a).events.empty());
  EXPECT_TRUE(Rec(b).events.empty());
  EXPECT_TRUE(Rec(food).events.empty());
  EXPECT_EQ(world.OverlapCircle({0.0f, 0.0f}, 0.05f), nullptr);
  circle.SetEnabled(true);
  Steps(1);
  EXPECT_EQ(Rec(a).Count("trigger", "Food"), 1);
  EXPECT_EQ(Rec(a).Count("stay", "B"), 1);
  // A trigger switched off is not entered either.
  food.GetComponent<CircleCollider2D>()->SetEnabled(false);
  b.SetActive(false);
  GameObject& c = Blob("C", {-0.4f, 0.0f});
  Steps(2);
  EXPECT_EQ(Rec(c).Count("trigger"), 0);
}

TEST_F(PhysicsTest, InactiveBodyDoesNotCollideAndReturnsAtItsTransform) {
  GameObject& wallBlob = Blob("Still", {0.0f, 0.0f});
  GameObject& mover = Blob("Mover", {-3.0f, 0.0f});
  wallBlob.SetActive(false);
  mover.GetComponent<Rigidbody2D>()->SetVelocity({6.0f, 0.0f});
  Steps(60);  // passes straight through where the inactive blob sits
  EXPECT_GT(mover.transform.localPosition().x, 2.5f);
  EXPECT_TRUE(Rec(mover).events.empty());
  // Moved while inactive; comes back there, at rest.
  wallBlob.transform.SetLocalPosition({10.0f, 4.0f, 0.0f});
  wallBlob.SetActive(true);
  auto& rb = *wallBlob.GetComponent<Rigidbody2D>();
  EXPECT_EQ(rb.position(), glm::vec2(10.0f, 4.0f));
  EXPECT_EQ(rb.velocity(), glm::vec2(0.0f));
  ASSERT_EQ(world.OverlapCircleAll({10.0f, 4.0f}, 0.1f).size(), 1u);
  EXPECT_EQ(&world.OverlapCircle({10.0f, 4.0f}, 0.1f)->gameObject(), &wallBlob);
}

TEST_F(PhysicsTest, VelocitySetBeforeTheBodyExistsIsKept) {
  GameObject* built = nullptr;
  {
    Engine::BuildScope scope(engine);  // a template sets up its body before Awake
    built = &Blob("Built", {0.0f, 0.0f});
    built->GetComponent<Rigidbody2D>()->SetVelocity({3.0f, 0.0f});
  }
  EXPECT_EQ(built->GetComponent<Rigidbody2D>()->velocity(), glm::vec2(3.0f, 0.0f));
  Steps(30);
  EXPECT_GT(built->transform.localPosition().x, 1.0f);
}

TEST_F(PhysicsTest, DegeneratePolygonsAreRefusedNotFatal) {
  // Shapes Box2D's own welding would reduce below a triangle: it would abort.
  GameObject& sliver = engine.CreateObject("Sliver");
  sliver.AddComponent<Rigidbody2D>();
  sliver.AddComponent<PolygonCollider2D>(std::vector<glm::vec2>{{0, 0}, {1, 1}, {1.001f, 1}});
  GameObject& body = engine.CreateObject("Body");
  body.AddComponent<Rigidbody2D>();
  GameObject& thin = engine.CreateObject("Thin", &body);
  thin.transform.SetLocalAngle(45.0f);
  thin.AddComponent<BoxCollider2D>(glm::vec2(4.0f, 0.001f));
  Steps(3);
  thin.transform.SetLocalAngle(44.0f);  // the in-place update path too
  Steps(3);
  EXPECT_TRUE(world.OverlapCircleAll({0.5f, 0.5f}, 0.01f).empty());
}

TEST_F(PhysicsTest, ImpulseAndDampingMoveExactlyAsBox2D) {
  const float mass = 2.5f, damping = 1.5f;
  const b2Vec2 impulse(4.0f, -1.0f);
  // Our body: a large collider, so only an exact mass setting gives the same path.
  GameObject& o = engine.CreateObject("Body");
  o.transform.SetLocalPosition({1.0f, 2.0f, 7.0f});
  auto& rb = o.AddComponent<Rigidbody2D>();
  rb.SetMass(mass);
  rb.SetLinearDamping(damping);
  o.AddComponent<CircleCollider2D>(3.0f);
  rb.AddImpulse({impulse.x, impulse.y});
  EXPECT_EQ(rb.velocity(), glm::vec2(impulse.x / mass, impulse.y / mass));

  b2World bare(b2Vec2(0.0f, 0.0f));
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.position.Set(1.0f, 2.0f);
  def.linearDamping = damping;
  def.fixedRotation = true;
  b2Body* body = bare.CreateBody(&def);
  b2CircleShape shape;
  shape.m_radius = 3.0f;
  body->CreateFixture(&shape, 1.0f);
  b2MassData md{mass, b2Vec2(0.0f, 0.0f), 0.0f};
  body->SetMassData(&md);
  body->ApplyLinearImpulseToCenter(impulse, true);

  for (int i = 0; i < 45; ++i) {
    engine.RunFrame(kStep);
    bare.Step(kStep, 8, 3);
    const glm::vec3 previous = o.transform.previousStepPosition;
    ASSERT_EQ(o.transform.localPosition().x, body->GetPosition().x) << "step " << i;
    ASSERT_EQ(o.transform.localPosition().y, body->GetPosition().y) << "step " << i;
    ASSERT_EQ(rb.velocity().x, body->GetLinearVelocity().x);
    EXPECT_EQ(o.transform.localPosition().z, 7.0f);
    EXPECT_TRUE(o.transform.hasPreviousStepPosition);
    EXPECT_NE(previous, o.transform.localPosition());
  }
  EXPECT_LT(rb.velocity().x, impulse.x / mass * 0.5f);  // damping took most of the speed
}

TEST_F(PhysicsTest, RebornBodyIsDrawnAtItsNewSpotNotSweptFromTheOld) {
  // Rebirth: activated first, then placed, in a timed call after the steps.
  GameObject& blob = Blob("Blob", {-8.0f, 0.0f});
  auto& rb = *blob.GetComponent<Rigidbody2D>();
  rb.SetVelocity({3.0f, 0.0f});
  Steps(5);
  blob.SetActive(false);
  Steps(5);
  auto& respawn = blob.AddComponent<Recorder>();
  respawn.Invoke("Respawn", 0.0f, [&] {
    blob.SetActive(true);
    blob.transform.SetLocalPosition({6.0f, 2.0f, 0.0f});
  });
  engine.RunFrame(kStep);
  const glm::mat4 drawn = blob.transform.RenderMatrix(0.5f);
  EXPECT_EQ(glm::vec2(drawn[3]), glm::vec2(6.0f, 2.0f));
  Steps(1);
  EXPECT_EQ(rb.position(), glm::vec2(6.0f, 2.0f));  // the body followed, at rest
}

struct LayerCase {
  int layerA, layerB;
  bool ignore;
  bool collide;
};

class LayerMatrix : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerMatrix, IgnoredLayerPairsPassThrough) {
  const LayerCase p = GetParam();
  world.IgnoreLayerCollision(8, 9, p.ignore);
  GameObject& a = Blob("A", {0.0f, 0.0f}, 0.5f, p.layerA);
  GameObject& b = Blob("B", {0.9f, 0.0f}, 0.5f, p.layerB);
  Food("Food", {0.4f, 0.0f}, 0.2f, p.layerB);
  Steps(2);
  EXPECT_EQ(Rec(a).Count("stay", "B") > 0, p.collide);
  EXPECT_EQ(Rec(b).Count("stay", "A") > 0, p.collide);
  EXPECT_EQ(Rec(a).Count("trigger", "Food") > 0, p.collide);
  EXPECT_EQ(world.GetIgnoreLayerCollision(p.layerA, p.layerB), !p.collide);
}

INSTANTIATE_TEST_SUITE_P(Pairs, LayerMatrix,
                         ::testing::Values(LayerCase{8, 9, true, false}, LayerCase{9, 8, true, false},
                                           LayerCase{8, 9, false, true}, LayerCase{8, 8, true, true},
                                           LayerCase{8, 31, true, true}),
                         [](const auto& info) {
                           const LayerCase& c = info.param;
                           return "Layers" + std::to_string(c.layerA) + "And" + std::to_string(c.layerB) +
                                  (c.ignore ? "_8And9Ignored" : "_NothingIgnored");
                         });

TEST_F(PhysicsTest, LayerChangedAtRunTimeTakesEffectNextStep) {
  world.IgnoreLayerCollision(1, 2);
  GameObject& a = Blob("A", {0.0f, 0.0f}, 0.5f, 1);
  GameObject& b = Blob("B", {0.9f, 0.0f}, 0.5f, 1);
  Steps(1);
  ASSERT_EQ(Rec(a).Count("stay", "B"), 1);
  b.SetLayer(2);
  Steps(2);
  EXPECT_EQ(Rec(a).Count("stay", "B"), 1);
}

TEST_F(PhysicsTest, OverlapQueryRespectsMaskRadiusAndOrder) {
  GameObject& p1 = Blob("P1", {0.0f, 0.0f}, 0.5f, 3);
  GameObject& mega = Food("Mega", {2.0f, 0.0f}, 0.5f, 5);
  GameObject& p2 = Blob("P2", {-2.0f, 0.0f}, 0.5f, 3);
  GameObject& box = engine.CreateObject("Box");
  box.SetLayer(5);
  box.transform.SetLocalPosition({0.0f, 3.0f, 0.0f});
  box.AddComponent<BoxCollider2D>(glm::vec2(2.0f, 1.0f));
  auto names = [](const std::vector<Collider*>& hits) {
    std::string s;
    for (Collider* c : hits) s += c->gameObject().name + " ";
    return s;
  };
  const LayerMask players = LayerBit(3), items = LayerBit(5);
  EXPECT_EQ(names(world.OverlapCircleAll({0.0f, 0.0f}, 10.0f, players)), "P1 P2 ");
  EXPECT_EQ(names(world.OverlapCircleAll({0.0f, 0.0f}, 10.0f, items)), "Mega Box ");  // triggers included
  EXPECT_EQ(names(world.OverlapCircleAll({0.0f, 0.0f}, 10.0f)), "P1 Mega P2 Box ");
  EXPECT_EQ(names(world.OverlapCircleAll({0.0f, 0.0f}, 10.0f, LayerBit(4))), "");
  // Exact shapes, not boxes: the circle reaches P2 at distance 2 only past radius 1.5.
  EXPECT_EQ(names(world.OverlapCircleAll({0.0f, 0.0f}, 1.49f, players)), "P1 ");
  EXPECT_EQ(names(world.OverlapCircleAll({0.0f, 0.0f}, 1.51f, players)), "P1 P2 ");
  // Box corner at (1, 2.5): a circle at (1.7, 1.8) of radius 0.95 misses it, 1.0 touches it.
  EXPECT_EQ(names(world.OverlapCircleAll({1.7f, 1.8f}, 0.95f, items)), "");
  EXPECT_EQ(names(world.OverlapCircleAll({1.7f, 1.8f}, 1.0f, items)), "Box ");
  EXPECT_EQ(&world.OverlapCircle({0.0f, 0.0f}, 10.0f, items)->gameObject(), &mega);
  // The filling variant reuses the caller's vector; inactive objects are not found.
  std::vector<Collider*> out{nullptr, nullptr, nullptr};
  p1.SetActive(false);
  EXPECT_EQ(Physics2D::OverlapCircleAll({0.0f, 0.0f}, 10.0f, players, out), 1u);
  EXPECT_EQ(out, std::vector<Collider*>{p2.GetComponent<Collider>()});
  EXPECT_TRUE(world.OverlapCircleAll({0.0f, 0.0f}, -1.0f).empty());
}

TEST_F(PhysicsTest, ArenaWallsKeepAFastBodyInsideAndReportBlock) {
  GameObject& walls = CreateArenaWalls(engine, {-5.0f, -5.0f}, {5.0f, 5.0f});
  GameObject& blob = Blob("Blob", {0.0f, 0.0f});
  auto& rb = *blob.GetComponent<Rigidbody2D>();
  rb.SetVelocity({400.0f, 130.0f});  // several wall widths per step
  for (int i = 0; i < 240; ++i) {
    engine.RunFrame(kStep);
    const glm::vec3 p = blob.transform.localPosition();
    ASSERT_LE(std::abs(p.x), 5.0f) << "step " << i;
    ASSERT_LE(std::abs(p.y), 5.0f) << "step " << i;
  }
  EXPECT_EQ(walls.tag, "Block");
  EXPECT_GE(Rec(blob).Count("enter", "Walls"), 1);
  // Pressed into a corner it touches two segments of one collider: still one stay per step.
  rb.SetVelocity({0.0f, 0.0f});
  blob.transform.SetLocalPosition({4.5f, 4.5f, 0.0f});
  blob.AddComponent<Pusher>().target = {10.0f, 10.0f};
  Steps(2);
  Rec(blob).events.clear();
  Steps(5);
  EXPECT_EQ(Rec(blob).Steps("stay", "Walls").size(), 5u);
}

TEST_F(PhysicsTest, ChildColliderJoinsParentBodyFollowsScaleAndReportsToBoth) {
  GameObject& player = Blob("Player", {0.0f, 0.0f}, 0.5f);
  GameObject& node = engine.CreateObject("Body", &player);
  auto& ghost = node.AddComponent<CircleCollider2D>(0.5f);
  auto& nodeRec = node.AddComponent<Recorder>();
  player.GetComponent<CircleCollider2D>()->SetEnabled(false);
  EXPECT_EQ(ghost.attachedRigidbody(), player.GetComponent<Rigidbody2D>());
  node.transform.SetLocalScale({3.0f, 3.0f, 1.0f});
  GameObject& other = Blob("Other", {1.9f, 0.0f});
  Steps(1);
  EXPECT_FLOAT_EQ(ghost.WorldRadius(), 1.5f);
  EXPECT_EQ(nodeRec.Count("stay", "Other"), 1);
  EXPECT_EQ(Rec(player).Count("stay", "Other"), 1);  // the body's object hears it too
  EXPECT_EQ(Rec(other).Count("stay", "Player"), 1);  // named by the body's object
  Collision seen;
  Rec(other).onStay = [&](const Collision& c) { seen = c; };
  Steps(1);
  EXPECT_EQ(seen.collider, &ghost);
  EXPECT_EQ(seen.gameObject, &player);
  // Moved to a parent without a body, it stays where it is as a static collider.
  GameObject& holder = engine.CreateObject("Holder");
  node.SetParent(&holder, true);
  player.GetComponent<Rigidbody2D>()->SetVelocity({0.0f, 5.0f});
  Steps(30);
  EXPECT_EQ(ghost.attachedRigidbody(), nullptr);
  EXPECT_EQ(&world.OverlapCircle({-1.2f, 0.0f}, 0.1f)->gameObject(), &node);
}

// Positions written back after a step land where the bodies are, also for
// a body under a turned and scaled parent and for one whose object hangs
// under another moving body's object.
TEST_F(PhysicsTest, BodiesUnderParentsAndUnderOtherBodiesAreWrittenBackWhereTheyAre) {
  GameObject& folder = engine.CreateObject("Folder");
  folder.transform.SetLocalPosition({5.0f, -3.0f, 0.0f});
  folder.transform.SetLocalScale({2.0f, 2.0f, 1.0f});
  folder.transform.SetLocalAngle(30.0f);
  const auto addBody = [](GameObject& o, glm::vec2 velocity) {
    o.AddComponent<Rigidbody2D>().SetVelocity(velocity);
    o.AddComponent<CircleCollider2D>(0.2f);
  };
  const auto body = [&](const char* name, GameObject* parent, glm::vec2 velocity) -> GameObject& {
    GameObject& o = engine.CreateObject(name, parent);
    o.transform.SetLocalPosition({1.0f, 1.0f, 0.0f});
    addBody(o, velocity);
    return o;
  };
  // Written back in the order the bodies were added: a rider before its
  // carrier (written back under the carrier's place before the step, so it is
  // not checked) and one after it, which must follow the carrier's new place.
  GameObject& a = engine.CreateObject("A");  // a root carrier
  body("FirstRider", &a, {0.0f, 3.0f});
  addBody(a, {6.0f, 0.0f});
  GameObject& second = body("SecondRider", &a, {1.0f, 1.0f});
  GameObject& b = body("B", &folder, {0.0f, -4.0f});
  for (int i = 0; i < 5; ++i) {
    Steps(1);
    for (GameObject* o : {&a, &second, &b}) {
      const glm::vec2 at = o->GetComponent<Rigidbody2D>()->position();
      const glm::vec3 drawn = o->transform.Position();
      EXPECT_NEAR(drawn.x, at.x, 1e-3f) << o->name << " after step " << i + 1;
      EXPECT_NEAR(drawn.y, at.y, 1e-3f) << o->name << " after step " << i + 1;
    }
  }
}

TEST_F(PhysicsTest, ChildColliderTurnsWithItsNode) {
  GameObject& player = Blob("Player", {10.0f, 0.0f});
  player.GetComponent<CircleCollider2D>()->SetEnabled(false);
  GameObject& node = engine.CreateObject("Body", &player);
  auto& bar = node.AddComponent<BoxCollider2D>(glm::vec2(2.0f, 0.2f));
  bar.SetOffset({1.0f, 0.0f});  // a bar from the centre to the right
  Steps(1);
  EXPECT_EQ(world.OverlapCircle({11.5f, 0.0f}, 0.05f), &bar);
  EXPECT_EQ(world.OverlapCircle({10.0f, 1.5f}, 0.05f), nullptr);
  node.transform.SetLocalAngle(90.0f);  // the game turns the body node; the body keeps its angle
  Steps(1);
  EXPECT_EQ(world.OverlapCircle({11.5f, 0.0f}, 0.05f), nullptr);
  EXPECT_EQ(world.OverlapCircle({10.0f, 1.5f}, 0.05f), &bar);
  EXPECT_EQ(player.GetComponent<Rigidbody2D>()->rotation(), 0.0f);
}

// A blob's hull re-synced step after step has, to the bit, the shapes of a
// hull built afresh on a twin of its hierarchy, whatever changed: the hull
// grown, moved or turned, the body teleported, scaled or flipped, the body
// re-parented under a scaled, turned folder or an identity one (and
// refreshed, as changes above the body's object ask), a collider switched
// off, changed and on again.
TEST_F(PhysicsTest, ResyncedHullHasTheShapesOfOneBuiltAfresh) {
  GameObject& folder = engine.CreateObject("Folder");
  GameObject& plain = engine.CreateObject("Plain");
  GameObject& player = Blob("Player", {0.0f, 0.0f});
  player.GetComponent<CircleCollider2D>()->SetEnabled(false);
  GameObject& hull = engine.CreateObject("Hull", &player);
  auto& circle = hull.AddComponent<CircleCollider2D>(2.5f);
  circle.SetOffset({0.3f, -0.2f});
  const std::vector<glm::vec2> outline{{-4.6f, -5.0f}, {4.6f, -5.0f}, {4.8f, 1.5f}, {0.0f, 5.2f}, {-4.8f, 1.5f}};
  auto& ghost = hull.AddComponent<PolygonCollider2D>(outline);
  ghost.SetEnabled(false);

  // The shapes of a collider in body space, as bytes.
  const auto shapes = [](const Collider& c) {
    std::vector<unsigned char> bytes;
    const auto add = [&bytes](const void* p, size_t n) {
      const auto* b = static_cast<const unsigned char*>(p);
      bytes.insert(bytes.end(), b, b + n);
    };
    for (const b2Fixture* f : c.NativeFixtures()) {
      const b2Shape* shape = f->GetShape();
      add(&shape->m_radius, sizeof(float));
      if (shape->GetType() == b2Shape::e_circle) add(&static_cast<const b2CircleShape*>(shape)->m_p, sizeof(b2Vec2));
      if (shape->GetType() == b2Shape::e_polygon) {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        add(polygon->m_vertices, sizeof(b2Vec2) * static_cast<size_t>(polygon->m_count));
      }
    }
    return bytes;
  };
  // A twin of the hierarchy (far away: body space does not depend on the
  // body's place), its colliders built now, compared and taken away.
  const auto expectFresh = [&](const char* what) {
    GameObject& root = engine.CreateObject("Twin", player.Parent());
    root.transform.SetLocalPosition(player.transform.localPosition() + glm::vec3(500.0f, 0.0f, 0.0f));
    root.transform.SetLocalRotation(player.transform.localRotation());
    root.transform.SetLocalScale(player.transform.localScale());
    root.AddComponent<Rigidbody2D>().SetBodyType(BodyType::Kinematic);
    GameObject& twin = engine.CreateObject("TwinHull", &root);
    twin.transform.SetLocalPosition(hull.transform.localPosition());
    twin.transform.SetLocalRotation(hull.transform.localRotation());
    twin.transform.SetLocalScale(hull.transform.localScale());
    auto& twinCircle = twin.AddComponent<CircleCollider2D>(2.5f);
    twinCircle.SetOffset({0.3f, -0.2f});
    twinCircle.SetEnabled(circle.enabled());
    auto& twinGhost = twin.AddComponent<PolygonCollider2D>(outline);
    twinGhost.SetEnabled(ghost.enabled());
    ASSERT_EQ(root.GetComponent<Rigidbody2D>()->rotation(), player.GetComponent<Rigidbody2D>()->rotation()) << what;
    EXPECT_TRUE(circle.IsLive() || ghost.IsLive()) << what;
    EXPECT_EQ(shapes(circle), shapes(twinCircle)) << what;
    EXPECT_EQ(shapes(ghost), shapes(twinGhost)) << what;
    engine.Destroy(root);
  };

  Steps(1);
  expectFresh("as built");
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"hull grown", [&] { hull.transform.SetLocalScale({1.3f, 1.3f, 1.0f}); }},
      {"hull grown by an ulp", [&] { hull.transform.SetLocalScale({std::nextafter(1.3f, 2.0f), 1.3f, 1.0f}); }},
      {"body object scaled", [&] { player.transform.SetLocalScale({2.0f, 2.0f, 1.0f}); }},
      {"body teleported", [&] { player.transform.SetLocalPosition({40.0f, -7.0f, 0.0f}); }},
      {"body turned", [&] { player.transform.SetLocalAngle(30.0f); }},
      {"hull moved and turned", [&] {
         hull.transform.SetLocalPosition({0.5f, 0.25f, 0.0f});
         hull.transform.SetLocalAngle(12.0f);
       }},
      {"hull turned", [&] { hull.transform.SetLocalAngle(-40.0f); }},
      {"hull grown again", [&] { hull.transform.SetLocalScale({1.7f, 1.6f, 1.0f}); }},
      // Mirrored about its x axis: the body's angle stays, its object's rotation does not.
      {"body flipped and hull grown", [&] {
         player.transform.SetLocalRotation(player.transform.localRotation() *
                                           glm::angleAxis(glm::pi<float>(), glm::vec3(1.0f, 0.0f, 0.0f)));
         hull.transform.SetLocalScale({1.8f, 1.6f, 1.0f});
       }},
      {"ghost on", [&] {
         circle.SetEnabled(false);
         ghost.SetEnabled(true);
       }},
      {"ghost grown", [&] { hull.transform.SetLocalScale({1.9f, 1.9f, 1.0f}); }},
      {"re-parented under a scaled, turned folder and refreshed", [&] {
         folder.transform.SetLocalScale({1.5f, 1.5f, 1.0f});
         folder.transform.SetLocalAngle(-20.0f);
         player.SetParent(&folder, true);
         ghost.Refresh();
       }},
      {"circle changed while off, on again", [&] {
         ghost.SetEnabled(false);
         hull.transform.SetLocalScale({0.6f, 0.6f, 1.0f});
         circle.SetEnabled(true);
       }},
      {"hull moved back and grown", [&] {
         hull.transform.SetLocalPosition({0.0f, 0.0f, 0.0f});
         hull.transform.SetLocalScale({0.7f, 0.7f, 1.0f});
       }},
      // The folder as the identity (the blobs' folder is): the body object's own transform decides.
      {"re-parented under an identity folder and refreshed", [&] {
         player.SetParent(&plain, true);
         circle.Refresh();
       }},
      {"hull grown under the identity folder", [&] { hull.transform.SetLocalScale({0.8f, 0.8f, 1.0f}); }},
      {"body scaled under the identity folder", [&] { player.transform.SetLocalScale({1.25f, 1.25f, 1.0f}); }},
      {"body flipped back and hull grown", [&] {
         player.transform.SetLocalRotation(player.transform.localRotation() *
                                           glm::angleAxis(glm::pi<float>(), glm::vec3(1.0f, 0.0f, 0.0f)));
         hull.transform.SetLocalScale({0.9f, 0.8f, 1.0f});
       }},
      // Changed above the body's object without a refresh: the next re-sync still reads it.
      {"folder scaled, hull grown", [&] {
         plain.transform.SetLocalScale({2.0f, 2.0f, 1.0f});
         hull.transform.SetLocalScale({1.0f, 0.9f, 1.0f});
       }},
  };
  for (const Case& c : cases) {
    c.change();
    Steps(1);
    expectFresh(c.what);
    Steps(1);  // and once more with nothing changed
    expectFresh(c.what);
  }
}

TEST_F(PhysicsTest, SwitchingBodyCollidersKeepsContactsAndTheExactMass) {
  // Circle form and ghost form: one collider on, the other off, on one body.
  GameObject& player = Blob("Player", {0.0f, 0.0f});
  auto& rb = *player.GetComponent<Rigidbody2D>();
  rb.SetMass(4.0f);
  auto& circle = *player.GetComponent<CircleCollider2D>();
  auto& ghost = player.AddComponent<PolygonCollider2D>(
      std::vector<glm::vec2>{{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {0.0f, 1.5f}, {-1.0f, 1.0f}});
  ghost.SetEnabled(false);
  GameObject& other = Blob("Other", {1.3f, 0.0f});
  other.GetComponent<Rigidbody2D>()->SetBodyType(BodyType::Static);
  Steps(1);
  EXPECT_EQ(Rec(other).Count("stay", "Player"), 0);  // the circle does not reach
  circle.SetEnabled(false);
  ghost.SetEnabled(true);
  Steps(1);
  EXPECT_EQ(Rec(other).Count("stay", "Player"), 1);  // the polygon does
  EXPECT_EQ(Rec(player).Count("stay", "Other"), 1);
  rb.SetVelocity({0.0f, 0.0f});
  rb.AddImpulse({0.0f, 2.0f});
  EXPECT_EQ(rb.velocity(), glm::vec2(0.0f, 0.5f));
}

TEST_F(PhysicsTest, GrowingStaticTriggerReachesABlob) {
  // A blast: a trigger without a body whose object scales up.
  GameObject& blob = Blob("Blob", {0.0f, 0.0f});
  GameObject& blast = Food("Blast", {3.0f, 0.0f}, 0.5f);
  Steps(2);
  EXPECT_EQ(Rec(blob).Count("trigger", "Blast"), 0);
  blast.transform.SetLocalScale({6.0f, 6.0f, 1.0f});
  Steps(1);
  EXPECT_EQ(Rec(blob).Count("trigger", "Blast"), 1);
  EXPECT_FLOAT_EQ(blast.GetComponent<CircleCollider2D>()->WorldRadius(), 3.0f);
}

// A step looks only at static colliders whose object changed; changes made
// while the collider was off, and changes to an object keeping a second
// collider after its first was switched off, still count.
TEST_F(PhysicsTest, StaticCollidersFollowChangesMadeWhileOffAndWithASecondColliderLeft) {
  GameObject& blob = Blob("Blob", {0.0f, 0.0f});
  GameObject& item = Food("Item", {20.0f, 0.0f});
  auto& second = item.AddComponent<CircleCollider2D>(0.2f);
  second.SetTrigger(true);
  Steps(1);
  EXPECT_EQ(Rec(blob).Count("trigger", "Item"), 0);
  // Off, moved onto the blob, on again, then moved away and back while on.
  item.SetActive(false);
  Steps(1);
  item.transform.SetLocalPosition({0.0f, 0.0f, 0.0f});
  item.SetActive(true);
  Steps(1);
  EXPECT_EQ(Rec(blob).Count("trigger", "Item"), 2);  // both colliders
  item.transform.SetLocalPosition({20.0f, 0.0f, 0.0f});
  Steps(1);
  EXPECT_EQ(world.OverlapCircleAll({0.0f, 0.0f}, 0.3f).size(), 1u);  // the blob only
  // The first collider off: the object still tells the world about the second.
  item.GetComponent<CircleCollider2D>()->SetEnabled(false);
  Steps(1);
  item.transform.SetLocalPosition({0.0f, 0.0f, 0.0f});
  Steps(1);
  EXPECT_EQ(Rec(blob).Count("trigger", "Item"), 3);
  EXPECT_EQ(world.OverlapCircleAll({0.0f, 0.0f}, 0.3f).size(), 2u);
  // A layer change of a resting item counts from the next step too.
  world.IgnoreLayerCollision(0, 3);
  item.SetLayer(3);
  Steps(1);
  EXPECT_EQ(world.OverlapCircleAll({0.0f, 0.0f}, 0.3f, LayerBit(3)).size(), 1u);
  EXPECT_EQ(world.OverlapCircleAll({0.0f, 0.0f}, 0.3f, LayerBit(0)).size(), 1u);  // the blob only
}

// Several static colliders on one object follow its moves whichever of them
// comes and goes, also when one goes in the frame the object moved.
TEST_F(PhysicsTest, StaticCollidersOfOneObjectFollowItWhicheverOfThemComesAndGoes) {
  GameObject& item = engine.CreateObject("Item");
  auto& first = item.AddComponent<CircleCollider2D>(0.2f);
  first.SetTrigger(true);
  auto& box = item.AddComponent<BoxCollider2D>(glm::vec2(0.4f, 0.4f));
  auto& last = item.AddComponent<CircleCollider2D>(0.3f);
  last.SetTrigger(true);
  const auto found = [&](glm::vec2 at) {
    std::vector<const Collider*> hits;
    for (const Collider* c : world.OverlapCircleAll(at, 0.05f)) hits.push_back(c);
    return hits;
  };
  const auto moveTo = [&](glm::vec2 at) { item.transform.SetLocalPosition(glm::vec3(at, 0.0f)); };
  using Hits = std::vector<const Collider*>;
  Steps(1);
  EXPECT_EQ(found({0.0f, 0.0f}), (Hits{&first, &box, &last}));
  moveTo({10.0f, 0.0f});
  Steps(1);
  EXPECT_EQ(found({10.0f, 0.0f}), (Hits{&first, &box, &last}));
  EXPECT_TRUE(found({0.0f, 0.0f}).empty());
  // Moved, and the one that watched the object goes in the same frame.
  moveTo({20.0f, 0.0f});
  first.SetEnabled(false);
  Steps(1);
  EXPECT_EQ(found({20.0f, 0.0f}), (Hits{&box, &last}));
  // Back on, it joins the others; every one follows the next move.
  first.SetEnabled(true);
  Steps(1);
  moveTo({30.0f, 0.0f});
  Steps(1);
  EXPECT_EQ(found({30.0f, 0.0f}), (Hits{&first, &box, &last}));
  // One from the middle goes, then the watcher, with a move pending each time.
  moveTo({40.0f, 0.0f});
  engine.DestroyComponent(box);
  Steps(1);
  EXPECT_EQ(found({40.0f, 0.0f}), (Hits{&first, &last}));
  moveTo({50.0f, 0.0f});
  engine.DestroyComponent(first);
  Steps(1);
  EXPECT_EQ(found({50.0f, 0.0f}), (Hits{&last}));
  // The last one goes with a move pending: nothing is left to sync.
  moveTo({60.0f, 0.0f});
  engine.DestroyComponent(last);
  Steps(1);
  EXPECT_TRUE(found({60.0f, 0.0f}).empty());
  EXPECT_TRUE(found({50.0f, 0.0f}).empty());
}

// Late in a frame, after its step: the item is moved, gets a second collider
// and is destroyed; freed at the frame's end, it must leave no trace for the
// next step to look at.
TEST_F(PhysicsTest, ItemChangedAndDestroyedAfterTheStepLeavesNothingForTheNext) {
  struct LateChange : Component {
    void LateUpdate() override {
      if (!armed) return;
      armed = false;
      transform().SetLocalPosition({1.0f, 0.0f, 0.0f});
      second->SetEnabled(true);
      gameObject().engine().Destroy(gameObject());
    }
    bool armed = false;
    Collider* second = nullptr;
  };
  GameObject& blob = Blob("Blob", {0.0f, 0.0f});
  GameObject& item = Food("Item", {20.0f, 0.0f});
  auto& second = item.AddComponent<CircleCollider2D>(0.2f);
  second.SetTrigger(true);
  second.SetEnabled(false);
  auto& late = item.AddComponent<LateChange>();
  late.second = &second;
  Steps(1);
  late.armed = true;
  Steps(3);
  EXPECT_EQ(Rec(blob).Count("trigger", "Item"), 0);
  EXPECT_EQ(world.OverlapCircleAll({20.0f, 0.0f}, 5.0f).size(), 0u);
}

TEST_F(PhysicsTest, RecycledItemsAddNoBox2DFixtureAndAreFoundOnlyAtTheirNewSpot) {
  const auto fixtures = [this] {
    int n = 0;
    for (const b2Body* b = world.NativeWorld().GetBodyList(); b; b = b->GetNext()) {
      for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ++n;
    }
    return n;
  };
  GameObject& blob = Blob("Blob", {0.0f, 0.0f});
  GameObject& food = Food("Food", {0.0f, 0.0f});
  Steps(1);
  const int bodies = world.NativeWorld().GetBodyCount();
  EXPECT_EQ(fixtures(), 1);  // the blob's
  for (int i = 0; i < 20; ++i) {
    food.SetActive(false);
    Steps(1);
    EXPECT_EQ(world.OverlapCircleAll({0.0f, 0.0f}, 0.3f).size(), 1u);  // the blob only
    food.transform.SetLocalPosition({i % 2 ? 0.0f : 10.0f, 0.0f, 0.0f});
    food.SetActive(true);
    Steps(1);
  }
  EXPECT_EQ(world.NativeWorld().GetBodyCount(), bodies);
  EXPECT_EQ(Rec(blob).Count("trigger", "Food"), 11);  // once at the start, then every second showing

  // A hundred items far apart add nothing to Box2D; each is found where it
  // is, also after a move far across the field while shown.
  std::vector<GameObject*> items;
  for (int i = 0; i < 100; ++i) items.push_back(&Food("Item", {-150.0f + 3.0f * i, 40.0f}));
  Steps(1);
  EXPECT_EQ(fixtures(), 1);
  EXPECT_EQ(world.NativeCircleCount(), 101u);
  EXPECT_TRUE(items[0]->GetComponent<Collider>()->NativeFixtures().empty());
  for (const int i : {0, 57, 99}) {
    EXPECT_EQ(world.OverlapCircle({-150.0f + 3.0f * i, 40.0f}, 0.2f), items[i]->GetComponent<Collider>());
  }
  items[0]->transform.SetLocalPosition({1200.0f, -900.0f, 0.0f});
  Steps(1);
  EXPECT_EQ(world.OverlapCircle({-150.0f, 40.0f}, 0.2f), nullptr);
  EXPECT_EQ(world.OverlapCircle({1200.0f, -900.0f}, 0.2f), items[0]->GetComponent<Collider>());

  // A destroyed item leaves the layer's circles.
  engine.Destroy(food);
  Steps(1);
  EXPECT_EQ(world.NativeCircleCount(), 100u);
  EXPECT_EQ(world.OverlapCircleAll({0.0f, 0.0f}, 0.3f).size(), 1u);  // the blob only
}

// Queries against every circle checked by hand, while blobs move, one is
// teleported and another grows between steps, and items are recycled.
TEST_F(PhysicsTest, OverlapQueriesFollowEveryChangeOfTheirColliders) {
  constexpr int kPlayers = 3, kItems = 4;
  std::vector<GameObject*> all;
  for (int i = 0; i < 40; ++i) {
    const glm::vec2 at(static_cast<float>((i * 37) % 120 - 60), static_cast<float>((i * 53) % 120 - 60));
    GameObject& b = Blob("B" + std::to_string(i), at, 0.5f + static_cast<float>(i % 5) * 0.5f, kPlayers);
    auto& pusher = b.AddComponent<Pusher>();
    pusher.target = -at;
    pusher.force = 400.0f;  // across several grid cells within the run
    all.push_back(&b);
  }
  for (int i = 0; i < 200; ++i) {
    const glm::vec2 at(static_cast<float>((i * 29) % 130 - 65), static_cast<float>((i * 71) % 130 - 65));
    all.push_back(&Food("F" + std::to_string(i), at, 0.3f, kItems));
  }
  const auto expected = [&](glm::vec2 c, float r, LayerMask mask, bool& nearEdge) {
    std::vector<Collider*> hits;
    for (GameObject* o : all) {
      auto* collider = o->GetComponent<CircleCollider2D>();
      if (!collider->IsLive() || (LayerBit(o->layer()) & mask) == 0) continue;
      const auto* rb = o->GetComponent<Rigidbody2D>();
      const glm::vec2 at = rb ? rb->position() : glm::vec2(o->transform.Position());
      const float gap = glm::distance(at, c) - (r + collider->WorldRadius());
      if (std::abs(gap) < 1e-3f) nearEdge = true;
      if (gap <= 0.0f) hits.push_back(collider);
    }
    return hits;
  };
  int checked = 0;
  const auto check = [&](const char* when) {
    // Wide queries over fixed spots, and a narrow one just beside every object where it is now.
    std::vector<std::pair<glm::vec2, float>> queries;
    for (int q = 0; q < 25; ++q) {
      queries.push_back({{static_cast<float>((q * 41) % 140 - 70), static_cast<float>((q * 67) % 140 - 70)},
                         3.0f + static_cast<float>(q % 7) * 2.0f});
    }
    for (GameObject* o : all) {
      const auto* rb = o->GetComponent<Rigidbody2D>();
      const glm::vec2 at = rb ? rb->position() : glm::vec2(o->transform.Position());
      queries.push_back({at + glm::vec2(0.25f, 0.0f), 0.2f});
    }
    for (const auto& [c, r] : queries) {
      for (const LayerMask mask : {LayerBit(kPlayers), LayerBit(kItems), LayerBit(kPlayers) | LayerBit(kItems)}) {
        bool nearEdge = false;
        const std::vector<Collider*> want = expected(c, r, mask, nearEdge);
        if (nearEdge) continue;
        EXPECT_EQ(world.OverlapCircleAll(c, r, mask), want) << when << " at " << c.x << ", " << c.y;
        ++checked;
      }
    }
  };
  for (int frame = 0; frame < 30; ++frame) {
    Steps(1);
    check("after a step");
    if (frame == 10) {
      all[0]->GetComponent<Rigidbody2D>()->MovePosition({55.0f, 55.0f});
      check("after a teleport");
    }
    if (frame == 15) {
      all[1]->GetComponent<CircleCollider2D>()->SetRadius(6.0f);
      check("after growing");
    }
    if (frame == 20) {
      for (int i = 40; i < 90; ++i) all[static_cast<size_t>(i)]->SetActive(false);
      check("after hiding items");
    }
    if (frame == 25) {
      for (int i = 40; i < 90; ++i) {
        all[static_cast<size_t>(i)]->transform.SetLocalPosition({static_cast<float>(i - 65), 30.0f, 0.0f});
        all[static_cast<size_t>(i)]->SetActive(true);
      }
      check("after showing items elsewhere");
    }
  }
  EXPECT_GT(checked, 20000);

  // A layer changed by game code counts for queries from the next step, as for contacts.
  GameObject& blob = *all[2];
  const glm::vec2 at = blob.GetComponent<Rigidbody2D>()->position();
  blob.SetLayer(kItems);
  EXPECT_EQ(world.OverlapCircleAll(at, 0.1f, LayerBit(kPlayers)).size(), 1u);
  Steps(1);
  const glm::vec2 now = blob.GetComponent<Rigidbody2D>()->position();
  EXPECT_TRUE(world.OverlapCircleAll(now, 0.1f, LayerBit(kPlayers)).empty());
  EXPECT_EQ(world.OverlapCircleAll(now, 0.1f, LayerBit(kItems)).size(), 1u);
}

TEST_F(PhysicsTest, StaticTriggerMovedAndScaledInOneFrameReachesWithItsNewSize) {
  // The broad-phase box must follow the new size at the new spot, not the
  // old size carried over by the move.
  GameObject& blob = Blob("Blob", {0.0f, 0.0f});
  GameObject& blast = Food("Blast", {20.0f, 0.0f}, 0.5f);
  Steps(2);
  blast.transform.SetLocalPosition({4.0f, 0.0f, 0.0f});
  blast.transform.SetLocalScale({8.0f, 8.0f, 1.0f});  // radius 4, reaching the blob's edge
  Steps(1);
  EXPECT_EQ(Rec(blob).Count("trigger", "Blast"), 1);
  ASSERT_EQ(world.OverlapCircleAll({0.0f, 0.0f}, 0.6f).size(), 2u);
}

TEST_F(PhysicsTest, DestroyedObjectsLeaveTheWorld) {
  GameObject& a = Blob("A", {0.0f, 0.0f});
  GameObject& b = Blob("B", {0.9f, 0.0f});
  Steps(1);
  engine.Destroy(b);  // freed at the end of the next frame, after its step
  Steps(2);
  EXPECT_EQ(Rec(a).Count("stay", "B"), 2);
  EXPECT_EQ(world.OverlapCircleAll({0.0f, 0.0f}, 5.0f).size(), 1u);
}

// Same inputs, same positions to the bit.
std::vector<float> RunCrowd() {
  Engine engine;
  PhysicsWorld world(engine);
  CreateArenaWalls(engine, {-20.0f, -20.0f}, {20.0f, 20.0f});
  std::vector<GameObject*> blobs;
  for (int i = 0; i < 30; ++i) {
    GameObject& o = engine.CreateObject("Blob");
    o.transform.SetLocalPosition({static_cast<float>(i % 6) * 3.0f - 8.0f, static_cast<float>(i / 6) * 3.0f - 8.0f, 0});
    auto& rb = o.AddComponent<Rigidbody2D>();
    rb.SetLinearDamping(0.5f);
    o.AddComponent<CircleCollider2D>(0.6f + 0.05f * static_cast<float>(i % 5));
    rb.AddImpulse({std::sin(static_cast<float>(i)) * 8.0f, std::cos(static_cast<float>(i) * 1.3f) * 8.0f});
    blobs.push_back(&o);
  }
  for (int i = 0; i < 50; ++i) {
    GameObject& f = engine.CreateObject("Food");
    f.transform.SetLocalPosition({std::sin(i * 0.7f) * 15.0f, std::cos(i * 1.1f) * 15.0f, 0});
    f.AddComponent<CircleCollider2D>(0.2f).SetTrigger(true);
  }
  for (int i = 0; i < 300; ++i) engine.RunFrame(kStep);
  std::vector<float> out;
  for (GameObject* o : blobs) {
    out.push_back(o->transform.localPosition().x);
    out.push_back(o->transform.localPosition().y);
  }
  return out;
}

// Box2D's timers read no clock unless its profile is asked for: a world of
// lone bodies (an island each) keeps a zero profile, and asked for, the
// profile and a timer measure time again.
TEST(NativeProfiling, Box2DTimersReadNothingUnlessAskedFor) {
  ASSERT_FALSE(PhysicsWorld::NativeProfiling());
  b2World world(b2Vec2(0.0f, 0.0f));
  b2CircleShape circle;
  circle.m_radius = 0.3f;
  for (int i = 0; i < 400; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(static_cast<float>(i % 20) * 2.0f, static_cast<float>(i / 20) * 2.0f);
    def.linearVelocity.Set(0.5f, -0.25f);
    world.CreateBody(&def)->CreateFixture(&circle, 1.0f);
  }
  const auto profiled = [&world] {
    float sum = 0.0f;
    for (int i = 0; i < 20; ++i) {
      world.Step(kStep, 8, 3);
      const b2Profile& p = world.GetProfile();
      sum += p.step + p.collide + p.solve + p.solveInit + p.solveVelocity + p.solvePosition + p.broadphase;
    }
    return sum;
  };
  const auto sleepMs = [](int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_until(until);
  };
  EXPECT_EQ(profiled(), 0.0f);
  b2Timer quiet;
  sleepMs(20);
  EXPECT_EQ(quiet.GetMilliseconds(), 0.0f);

  PhysicsWorld::SetNativeProfiling(true);
  EXPECT_GT(profiled(), 0.0f);
  b2Timer timer;
  sleepMs(20);
  const float elapsed = timer.GetMilliseconds();
  EXPECT_GE(elapsed, 19.0f);
  EXPECT_LT(elapsed, 20000.0f);
  PhysicsWorld::SetNativeProfiling(false);
  EXPECT_EQ(profiled(), 0.0f);
}

TEST(PhysicsDeterminism, SameInputsGiveTheSameStateToTheBit) {
  const std::vector<float> first = RunCrowd();
  const std::vector<float> second = RunCrowd();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

// A small world stepped against a brute-force reference: before each step
// every fixture on a dynamic body is tested against every live static
// trigger circle with b2TestOverlap, under the layer matrix, and what touches
// now and did not before must begin in that step, in the layer's order, and
// nothing else. Meanwhile blobs wander, items are hidden and shown, moved,
// scaled and change layers, the matrix changes, colliders are switched off
// and bodies turn kinematic. One body carries three colliders (a circle, a
// box on a child node, a two-segment edge: one begin per touching fixture).
TEST(CircleContactsReference, BeginsMatchABruteForceOfEveryPairStepByStep) {
  Engine engine;
  PhysicsWorld world(engine);
  std::mt19937 rng(3);
  const auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  std::vector<Rigidbody2D*> bodies;
  for (int i = 0; i < 6; ++i) {
    GameObject& o = engine.CreateObject("Blob");
    o.SetLayer(i % 2);
    o.transform.SetLocalPosition({uniform(-8.0f, 8.0f), uniform(-8.0f, 8.0f), 0.0f});
    bodies.push_back(&o.AddComponent<Rigidbody2D>());
    if (i == 4) {
      o.AddComponent<PolygonCollider2D>(std::vector<glm::vec2>{{-1.0f, -0.6f}, {1.2f, -0.4f}, {0.2f, 1.1f}});
    } else {
      o.AddComponent<CircleCollider2D>(0.5f + 0.3f * static_cast<float>(i));
    }
    if (i == 5) {
      GameObject& arm = engine.CreateObject("Arm", &o);
      arm.transform.SetLocalPosition({1.5f, 0.0f, 0.0f});
      arm.AddComponent<BoxCollider2D>(glm::vec2(1.0f, 0.4f));
      o.AddComponent<EdgeCollider2D>(std::vector<glm::vec2>{{-2.0f, -1.0f}, {-2.0f, 1.0f}, {-1.0f, 2.0f}});
    }
  }
  std::vector<GameObject*> items;
  for (int i = 0; i < 60; ++i) {
    GameObject& o = engine.CreateObject("Item");
    o.SetLayer(2 + i % 2);
    o.transform.SetLocalPosition({uniform(-10.0f, 10.0f), uniform(-10.0f, 10.0f), 0.0f});
    o.AddComponent<CircleCollider2D>(uniform(0.1f, 0.8f)).SetTrigger(true);
    items.push_back(&o);
  }

  struct Pair {
    const Collider* body;
    uint32_t fixture;
    int32 child;
    const Collider* item;
    auto operator<=>(const Pair&) const = default;
  };
  // Pairs as sets: the body's collider, its fixture and child, the item.
  const auto byKey = [](const Pair& x, const Pair& y) {
    return std::make_tuple(x.body->id(), x.fixture, x.child, x.item->id()) <
           std::make_tuple(y.body->id(), y.fixture, y.child, y.item->id());
  };
  std::vector<std::pair<uint64_t, uint64_t>> seen;
  long step = 0;
  world.SetDispatchObserver([&](const DispatchedContact& c) {
    if (c.kind == DispatchedContact::Kind::TriggerEnter) seen.emplace_back(c.a, c.b);
    step = c.step;
  });
  std::vector<Pair> before;
  const auto touchingNow = [&] {
    std::vector<Pair> now;
    for (Rigidbody2D* rb : bodies) {
      if (!rb->IsSimulated() || rb->bodyType() != BodyType::Dynamic) continue;
      const b2Transform& xf = rb->NativeBody()->GetTransform();
      std::vector<Collider*> colliders;
      for (Collider* c : rb->gameObject().GetComponentsInChildren<Collider>()) colliders.push_back(c);
      for (const Collider* c : colliders) {
        if (!c->IsLive()) continue;
        const LayerMask mask = world.CollisionMask(c->gameObject().layer());
        for (uint32_t f = 0; f < c->NativeFixtures().size(); ++f) {
          const b2Shape* shape = c->NativeFixtures()[f]->GetShape();
          for (int32 child = 0; child < shape->GetChildCount(); ++child) {
            for (const GameObject* item : items) {
              const auto* ic = item->GetComponent<CircleCollider2D>();
              if (!ic->IsLive() || (mask & LayerBit(item->layer())) == 0) continue;
              b2CircleShape circle;
              const glm::vec3 at = item->transform.Position();
              circle.m_p.Set(at.x / 8.0f, at.y / 8.0f);
              const glm::vec3 scale = item->transform.LossyScale();
              circle.m_radius = ic->radius() * std::max(std::fabs(scale.x), std::fabs(scale.y)) / 8.0f;
              b2Transform identity;
              identity.SetIdentity();
              if (b2TestOverlap(shape, child, &circle, 0, xf, identity)) now.push_back({c, f, child, ic});
            }
          }
        }
      }
    }
    std::sort(now.begin(), now.end(), byKey);
    return now;
  };

  int begins = 0, twoFixtureBegins = 0, mismatches = 0;
  std::vector<GameObject*> hidden;
  bool ignoring = false;
  for (int frame = 0; frame < 1500 && mismatches < 3; ++frame) {
    for (Rigidbody2D* rb : bodies) rb->SetVelocity({uniform(-40.0f, 40.0f), uniform(-40.0f, 40.0f)});
    // Back towards the middle when far out.
    for (Rigidbody2D* rb : bodies) {
      if (glm::length(rb->position()) > 12.0f) rb->SetVelocity(-rb->position() * 4.0f);
    }
    GameObject& item = *items[rng() % items.size()];
    switch (rng() % 10) {
      case 0:
        if (item.activeSelf()) {
          item.SetActive(false);
          hidden.push_back(&item);
        }
        break;
      case 1:
        if (!hidden.empty()) {
          hidden.front()->SetActive(true);
          hidden.erase(hidden.begin());
        }
        break;
      case 2: item.transform.SetLocalPosition({uniform(-10.0f, 10.0f), uniform(-10.0f, 10.0f), 0.0f}); break;
      case 3: item.transform.SetLocalPosition(item.transform.localPosition() + glm::vec3(0.05f, 0.0f, 0.0f)); break;
      case 4: {
        const float k = uniform(0.5f, 3.0f);
        item.transform.SetLocalScale({k, k, 1.0f});
        break;
      }
      case 5: item.SetLayer(item.layer() == 2 ? 3 : 2); break;
      case 6:
        if (frame % 7 == 0) {
          ignoring = !ignoring;
          world.IgnoreLayerCollision(1, 3, ignoring);
        }
        break;
      case 7: {
        Collider* c = bodies[rng() % bodies.size()]->gameObject().GetComponent<Collider>();
        c->SetEnabled(!c->enabled());
        break;
      }
      case 8: {
        Rigidbody2D* rb = bodies[rng() % bodies.size()];
        rb->SetBodyType(rb->bodyType() == BodyType::Dynamic ? BodyType::Kinematic : BodyType::Dynamic);
        break;
      }
      default: break;
    }
    const std::vector<Pair> now = touchingNow();
    std::vector<Pair> fresh;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(fresh), byKey);
    // The layer's order: the colliders' ids, then the fixture and its child.
    std::sort(fresh.begin(), fresh.end(), [](const Pair& x, const Pair& y) {
      return std::make_tuple(x.body->id(), x.item->id(), x.fixture, x.child) <
             std::make_tuple(y.body->id(), y.item->id(), y.fixture, y.child);
    });
    std::vector<std::pair<uint64_t, uint64_t>> expected;
    for (const Pair& p : fresh) expected.emplace_back(p.body->id(), p.item->id());
    for (size_t i = 1; i < expected.size(); ++i) twoFixtureBegins += expected[i] == expected[i - 1];
    seen.clear();
    engine.RunFrame(kStep);
    begins += static_cast<int>(expected.size());
    if (seen != expected) {
      ++mismatches;
      ADD_FAILURE() << "frame " << frame << " (step " << step << "): " << seen.size() << " begins, the reference "
                    << expected.size();
    }
    before = now;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(begins, 200);
  EXPECT_GT(twoFixtureBegins, 0);
}

// A blob at rest and items around it at the touching distance and just past
// it: touching up to ten float epsilons (in metres) beyond the sum of the radii.
TEST_F(PhysicsTest, ExactTouchingDistancesDecideAsBox2DDoes) {
  GameObject& blob = Blob("Blob", {40.0f, 0.0f}, 1.0f);
  // In world units (8 to the metre): the radii sum to 1.5 units.
  struct Case {
    const char* name;
    float x;
    bool touching;
  };
  const Case cases[] = {
      {"Exact", 41.5f, true},
      {"OneUlp", std::nextafter(41.5f, 100.0f), true},
      {"NineEpsilons", 41.5f + 9.0f * b2_epsilon * 8.0f, true},
      {"ElevenEpsilons", 41.5f + 11.0f * b2_epsilon * 8.0f, false},
      {"Apart", 41.51f, false},
  };
  for (const Case& c : cases) {
    GameObject& item = Food(c.name, {c.x, 0.0f}, 0.5f);
    (void)item;
  }
  Steps(1);
  for (const Case& c : cases) EXPECT_EQ(Rec(blob).Count("trigger", c.name), c.touching ? 1 : 0) << c.name;
}

// A static trigger circle moved or resized while it touches a blob keeps
// the pair (no second begin); moved off and back, it begins again.
TEST_F(PhysicsTest, MovedOrResizedItemKeepsItsPairAndBeginsAgainOnlyAfterLeaving) {
  GameObject& blob = Blob("Blob", {0.0f, 0.0f});
  GameObject& item = Food("Item", {0.3f, 0.0f});
  Steps(1);
  EXPECT_EQ(Rec(blob).Count("trigger", "Item"), 1);
  item.transform.SetLocalPosition({0.35f, 0.05f, 0.0f});
  Steps(1);
  item.transform.SetLocalScale({2.0f, 2.0f, 1.0f});
  Steps(1);
  item.transform.SetLocalPosition({300.0f, 0.0f, 0.0f});  // far across the field
  Steps(1);
  EXPECT_EQ(Rec(blob).Count("trigger", "Item"), 1);
  item.transform.SetLocalPosition({0.3f, 0.0f, 0.0f});
  Steps(1);
  EXPECT_EQ(Rec(blob).Count("trigger", "Item"), 2);
  EXPECT_EQ(Rec(blob).Steps("trigger", "Item"), (std::vector<long>{1, 5}));
}

}  // namespace
}  // namespace orb
