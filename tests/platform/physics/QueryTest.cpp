// Overlap queries against what Box2D itself says: the circle test against
// b2TestOverlap, and whole queries against a brute-force walk over every
// fixture of the world, while bodies move, grow, teleport, switch off and
// change layers between queries.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsInternal.h"

namespace orb {
namespace {

using physics_internal::CirclesTouch;
using physics_internal::kUnitsPerMetre;
using physics_internal::ToMetres;

bool Box2DCirclesTouch(b2Vec2 ca, float ra, b2Vec2 bodyAt, float angle, b2Vec2 offset, float rb) {
  b2CircleShape a, b;
  a.m_radius = ra;
  b.m_radius = rb;
  b.m_p = offset;
  b2Transform xa, xb;
  xa.Set(ca, 0.0f);
  xb.Set(bodyAt, angle);
  return b2TestOverlap(&a, 0, &b, 0, xa, xb);
}

TEST(CirclesTouch, AgreesWithBox2DOnRandomAndBorderlineCircles) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-200.0f, 200.0f), rad(0.0f, 20.0f), unit(-1.0f, 1.0f),
      angle(-3.2f, 3.2f);
  int touching = 0, apart = 0;
  for (int i = 0; i < 200000; ++i) {
    const b2Vec2 ca(pos(rng), pos(rng));
    const float ra = i % 97 == 0 ? 0.0f : rad(rng);
    const float rb = i % 89 == 0 ? 0.0f : rad(rng);
    const b2Vec2 offset = i % 3 == 0 ? b2Vec2(0.0f, 0.0f) : b2Vec2(unit(rng), unit(rng));
    const float turn = i % 5 == 0 ? 0.0f : angle(rng);
    b2Transform xb;
    xb.Set(b2Vec2(0.0f, 0.0f), turn);
    b2Vec2 bodyAt;
    switch (i % 4) {
      case 0:  // anywhere
        bodyAt = b2Vec2(pos(rng), pos(rng));
        break;
      case 1:
      case 2: {
        // The centres (ra + rb) apart, give or take a few units in the last place
        // of the distance and around the test's tolerance.
        b2Vec2 dir(unit(rng), unit(rng));
        if (dir.Normalize() < 1e-3f) dir = b2Vec2(1.0f, 0.0f);
        const int ulps = static_cast<int>(i % 17) - 8;
        const float d = (ra + rb) * (1.0f + static_cast<float>(ulps) * FLT_EPSILON) +
                        (i % 2 == 0 ? 0.0f : static_cast<float>(ulps) * 2.0f * FLT_EPSILON);
        const b2Vec2 centre = ca + d * dir;
        bodyAt = centre - b2Mul(xb.q, offset);
        break;
      }
      default: {
        // Centres within a few epsilons of each other.
        const b2Vec2 centre = ca + b2Vec2(unit(rng) * 4.0f * FLT_EPSILON, unit(rng) * 4.0f * FLT_EPSILON);
        bodyAt = centre - b2Mul(xb.q, offset);
        break;
      }
    }
    xb.p = bodyAt;
    const bool expected = Box2DCirclesTouch(ca, ra, bodyAt, turn, offset, rb);
    ASSERT_EQ(CirclesTouch(ca, ra, b2Mul(xb, offset), rb), expected)
        << "case " << i << ": A at (" << ca.x << ", " << ca.y << ") r " << ra << ", B body at (" << bodyAt.x
        << ", " << bodyAt.y << ") angle " << turn << " offset (" << offset.x << ", " << offset.y << ") r " << rb;
    (expected ? touching : apart)++;
  }
  // Both answers came up often enough for the borderline cases to mean something.
  EXPECT_GT(touching, 20000);
  EXPECT_GT(apart, 20000);
}

class QueryTest : public ::testing::Test {
 protected:
  Engine engine;
  PhysicsWorld world{engine};
  std::mt19937 rng{11};
  std::vector<GameObject*> objects;

  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  // Blobs on bodies (a circle, a box, or a circle with a box child), and
  // static items (trigger circles, solid boxes), on layers 3..6.
  void Populate(int count, float half) {
    for (int i = 0; i < count; ++i) {
      GameObject& o = engine.CreateObject("O" + std::to_string(i));
      o.SetLayer(3 + Pick(4));
      o.transform.SetLocalPosition(glm::vec3(Uniform(-half, half), Uniform(-half, half), 0.0f));
      switch (Pick(5)) {
        case 0:
          o.AddComponent<Rigidbody2D>();
          o.AddComponent<CircleCollider2D>(Uniform(0.2f, 30.0f));
          break;
        case 1:
          o.AddComponent<Rigidbody2D>();
          o.AddComponent<BoxCollider2D>(glm::vec2(Uniform(0.5f, 20.0f), Uniform(0.5f, 20.0f)));
          break;
        case 2: {
          o.AddComponent<Rigidbody2D>();
          o.AddComponent<CircleCollider2D>(Uniform(1.0f, 10.0f));
          GameObject& part = engine.CreateObject("Part" + std::to_string(i));
          part.SetParent(&o);
          part.SetLayer(o.layer());
          part.transform.SetLocalPosition(glm::vec3(Uniform(-8.0f, 8.0f), Uniform(-8.0f, 8.0f), 0.0f));
          part.AddComponent<BoxCollider2D>(glm::vec2(Uniform(1.0f, 6.0f), Uniform(1.0f, 6.0f))).SetTrigger(Pick(2) == 0);
          break;
        }
        case 3:
          o.AddComponent<CircleCollider2D>(Uniform(0.2f, 5.0f)).SetTrigger(true);
          break;
        default:
          o.AddComponent<BoxCollider2D>(glm::vec2(Uniform(1.0f, 15.0f), Uniform(1.0f, 15.0f)));
          break;
      }
      objects.push_back(&o);
    }
  }

  // What the query should find: every live fixture on the mask's layers that
  // b2TestOverlap says the circle touches, by the colliders' creation ids.
  std::vector<Collider*> BruteForce(glm::vec2 center, float radius, LayerMask mask) {
    std::vector<Collider*> hits;
    b2CircleShape circle;
    circle.m_radius = ToMetres(radius);
    b2Transform xf;
    xf.Set(ToMetres(center), 0.0f);
    for (b2Body* body = world.NativeWorld().GetBodyList(); body; body = body->GetNext()) {
      for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        auto* c = reinterpret_cast<Collider*>(f->GetUserData().pointer);
        if (!c || !c->IsLive() || (mask & LayerBit(c->gameObject().layer())) == 0) continue;
        if (f->IsSensor() && !world.Settings().queriesHitTriggers) continue;
        b2CircleShape probe = circle;
        if (f->GetShape()->GetType() == b2Shape::e_polygon) {
          probe.m_radius = std::max(0.0f, circle.m_radius - f->GetShape()->m_radius);
        }
        for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
          if (b2TestOverlap(&probe, 0, f->GetShape(), child, xf, body->GetTransform())) {
            hits.push_back(c);
            break;
          }
        }
      }
    }
    // Static trigger circles are kept by the physics layer outside Box2D,
    // as of their last sync like the fixtures.
    if (world.Settings().queriesHitTriggers) {
      world.ForEachNativeCircle([&](Collider& c, glm::vec2 centre, float radius) {
        if (!c.IsLive() || (mask & LayerBit(c.gameObject().layer())) == 0) return;
        b2CircleShape item;
        item.m_p.Set(centre.x, centre.y);
        item.m_radius = radius;
        b2Transform identity;
        identity.SetIdentity();
        if (b2TestOverlap(&circle, 0, &item, 0, xf, identity)) hits.push_back(&c);
      });
    }
    std::sort(hits.begin(), hits.end(), [](const Collider* x, const Collider* y) { return x->id() < y->id(); });
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    return hits;
  }

  // Random queries, small to arena-wide, each compared with the brute force.
  void CompareQueries(int count, float half, int& nonEmpty) {
    std::vector<Collider*> out;
    for (int i = 0; i < count; ++i) {
      const glm::vec2 center(Uniform(-1.2f * half, 1.2f * half), Uniform(-1.2f * half, 1.2f * half));
      const float radius = i % 25 == 0 ? 0.0f : (i % 10 == 0 ? Uniform(0.0f, 2.0f * half) : Uniform(0.0f, 80.0f));
      const LayerMask mask = i % 7 == 0 ? kAllLayers : static_cast<LayerMask>(Pick(16)) << 3;
      world.OverlapCircleAll(center, radius, mask, out);
      const std::vector<Collider*> expected = BruteForce(center, radius, mask);
      ASSERT_EQ(out, expected) << "query " << i << " at (" << center.x << ", " << center.y << ") radius " << radius
                               << " mask " << mask;
      nonEmpty += out.empty() ? 0 : 1;
      // A smaller circle about the same centre, tested among these hits only,
      // finds what its own query finds.
      const float smaller = radius * Uniform(0.0f, 1.0f);
      std::vector<Collider*> among, direct;
      world.OverlapCircleAmong(center, smaller, out, among);
      world.OverlapCircleAll(center, smaller, mask, direct);
      ASSERT_EQ(among, direct) << "query " << i << " narrowed to radius " << smaller;
    }
  }
};

TEST_F(QueryTest, FindsWhatABruteForceWalkFindsAsTheWorldChanges) {
  constexpr float kHalf = 400.0f;
  Populate(600, kHalf);
  int nonEmpty = 0;
  for (int round = 0; round < 12; ++round) {
    // Between steps: some bodies pushed, teleported, grown, switched off and
    // on again; queries come both before and after the step that follows,
    // so the index is read while changes wait for the step.
    for (GameObject* o : objects) {
      if (auto* rb = o->GetComponent<Rigidbody2D>(); rb && o->activeSelf()) {
        rb->SetVelocity({Uniform(-300.0f, 300.0f), Uniform(-300.0f, 300.0f)});
      }
    }
    for (int k = 0; k < 20; ++k) {
      GameObject& o = *objects[static_cast<size_t>(Pick(static_cast<int>(objects.size())))];
      switch (Pick(4)) {
        case 0:
          if (auto* rb = o.GetComponent<Rigidbody2D>()) {
            rb->MovePosition({Uniform(-kHalf, kHalf), Uniform(-kHalf, kHalf)});
          } else {
            o.transform.SetLocalPosition(glm::vec3(Uniform(-kHalf, kHalf), Uniform(-kHalf, kHalf), 0.0f));
          }
          break;
        case 1:
          if (auto* circle = o.GetComponent<CircleCollider2D>()) circle->SetRadius(Uniform(0.2f, 40.0f));
          break;
        case 2: o.SetActive(!o.activeSelf()); break;
        default: o.transform.SetLocalScale(glm::vec3(Uniform(0.5f, 2.0f))); break;
      }
      if (k % 5 == 0) CompareQueries(10, kHalf, nonEmpty);
    }
    CompareQueries(40, kHalf, nonEmpty);
    // A new layer takes effect at the next step.
    for (int k = 0; k < 10; ++k) objects[static_cast<size_t>(Pick(static_cast<int>(objects.size())))]->SetLayer(3 + Pick(4));
    engine.RunFrame(1.0f / 60.0f);
    CompareQueries(40, kHalf, nonEmpty);
  }
  EXPECT_GT(nonEmpty, 400);  // the comparisons were mostly of queries that found something
}

// Query circles a hair inside, on and outside the sides of turned boxes, near
// the origin and far out, and centres deep inside them: the same answers as
// b2TestOverlap gives.
TEST_F(QueryTest, PolygonsNearTouchingDecideAsBox2DDoes) {
  for (int i = 0; i < 24; ++i) {
    GameObject& o = engine.CreateObject("Box" + std::to_string(i));
    const float far = i % 3 == 0 ? 900.0f : 40.0f;
    o.transform.SetLocalPosition(glm::vec3(Uniform(-far, far), Uniform(-far, far), 0.0f));
    o.transform.SetLocalAngle(Uniform(0.0f, 360.0f));
    if (i % 2 == 0) o.AddComponent<Rigidbody2D>().SetFixedRotation(false);
    o.AddComponent<BoxCollider2D>(glm::vec2(Uniform(0.5f, 30.0f), Uniform(0.5f, 30.0f)));
  }
  engine.RunFrame(1.0f / 60.0f);
  const float offsets[] = {-2e-3f, -1e-4f, -2e-6f, -1e-6f, 0.0f, 1e-6f, 2e-6f, 1e-4f, 2e-3f};  // metres
  std::vector<Collider*> out;
  int touching = 0, apart = 0;
  for (b2Body* body = world.NativeWorld().GetBodyList(); body; body = body->GetNext()) {
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
      if (f->GetShape()->GetType() != b2Shape::e_polygon) continue;
      const auto& box = *static_cast<const b2PolygonShape*>(f->GetShape());
      const b2Transform& xf = body->GetTransform();
      for (int k = 0; k < 120; ++k) {
        const int32 side = Pick(box.m_count);
        const b2Vec2 a = b2Mul(xf, box.m_vertices[side]);
        const b2Vec2 b = b2Mul(xf, box.m_vertices[(side + 1) % box.m_count]);
        const b2Vec2 normal = b2Mul(xf.q, box.m_normals[side]);
        const float radius = k % 10 == 0 ? 0.0f : Uniform(0.0f, 20.0f);
        b2Vec2 centre = a + Uniform(0.0f, 1.0f) * (b - a) +
                        (ToMetres(radius) + offsets[static_cast<size_t>(k) % std::size(offsets)]) * normal;
        if (k % 13 == 0) centre = xf.p;  // deep inside
        world.OverlapCircleAll(glm::vec2(centre.x, centre.y) * kUnitsPerMetre, radius, kAllLayers, out);
        ASSERT_EQ(out, BruteForce(glm::vec2(centre.x, centre.y) * kUnitsPerMetre, radius, kAllLayers))
            << "side " << side << " of a box at (" << xf.p.x << ", " << xf.p.y << "), query " << k;
        (out.empty() ? apart : touching)++;
      }
    }
  }
  EXPECT_GT(touching, 400);  // both answers, often enough to mean something
  EXPECT_GT(apart, 300);
}

TEST_F(QueryTest, CollidersFarLargerThanTheCellsOfTheirLayer) {
  // Hundreds of small colliders make cells of a few metres; beside them, on
  // the same layers, shapes reaching across many cells: open chains over the
  // field, large circles on bodies and as triggers, long boxes.
  Populate(400, 400.0f);
  for (int i = 0; i < 12; ++i) {
    GameObject& o = engine.CreateObject("Big" + std::to_string(i));
    o.SetLayer(3 + i % 4);
    o.transform.SetLocalPosition(glm::vec3(Uniform(-300.0f, 300.0f), Uniform(-300.0f, 300.0f), 0.0f));
    switch (i % 4) {
      case 0:
        o.AddComponent<EdgeCollider2D>(std::vector<glm::vec2>{{-350.0f, Uniform(-50.0f, 50.0f)},
                                                              {0.0f, Uniform(-50.0f, 50.0f)},
                                                              {350.0f, Uniform(-50.0f, 50.0f)}});
        break;
      case 1:
        o.AddComponent<Rigidbody2D>();
        o.AddComponent<CircleCollider2D>(Uniform(60.0f, 150.0f));
        break;
      case 2: o.AddComponent<CircleCollider2D>(Uniform(60.0f, 150.0f)).SetTrigger(true); break;
      default: o.AddComponent<BoxCollider2D>(glm::vec2(Uniform(300.0f, 600.0f), 8.0f)); break;
    }
    objects.push_back(&o);
  }
  int nonEmpty = 0;
  CompareQueries(200, 400.0f, nonEmpty);
  engine.RunFrame(1.0f / 60.0f);
  CompareQueries(200, 400.0f, nonEmpty);
  EXPECT_GT(nonEmpty, 150);
}

TEST_F(QueryTest, AFewCollidersInAWideWorld) {
  // Few entries over a large extent: cells far larger than the shapes.
  Populate(5, 3000.0f);
  int nonEmpty = 0;
  CompareQueries(300, 3000.0f, nonEmpty);
  engine.RunFrame(1.0f / 60.0f);
  CompareQueries(300, 3000.0f, nonEmpty);
  EXPECT_GT(nonEmpty, 5);
}

}  // namespace
}  // namespace orb
