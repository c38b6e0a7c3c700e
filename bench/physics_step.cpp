// One physics step of an arena: dynamic blobs pushed around among static food
// sensors inside four walls. The bare Box2D world is the floor; the engine's
// PhysicsWorld adds transform sync, the contact walk and callback dispatch.
// Arguments: blobs, food items (the shipped arena is 30 / 1000; 16× is 480 / 16000;
// the crowd is 600 / 10000).
// The bare world is built in Box2D's metres at the scale our layer uses (8
// world units per metre), so both step the same world.
// Both build the scene in the same order (walls, food, blobs): Box2D's broad
// phase is sensitive to it, so a different order would not compare like for like.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"

namespace {

using namespace orb;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kMetres = 1.0f / 8.0f;  // metres per world unit inside the physics layer

b2Vec2 M(glm::vec2 v) { return {v.x * kMetres, v.y * kMetres}; }

// Arena half-size growing with the crowd, so the density stays the same.
float HalfSize(int blobs) { return 50.0f * std::sqrt(static_cast<float>(blobs) / 30.0f); }

// Scattered spots, the same on every run (a fixed-seed integer hash, as the
// arena's random spots would be).
float Scatter(uint32_t n) {
  n ^= n >> 16;
  n *= 0x7feb352dU;
  n ^= n >> 15;
  n *= 0x846ca68bU;
  n ^= n >> 16;
  return static_cast<float>(n & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

glm::vec2 Spot(uint32_t i, float half, float margin) {
  const float span = 2.0f * (half - margin);
  return {Scatter(2 * i) * span - half + margin, Scatter(2 * i + 1) * span - half + margin};
}

glm::vec2 BlobStart(int i, float half) { return Spot(0x10000u + static_cast<uint32_t>(i), half, 4.0f); }

glm::vec2 FoodSpot(int i, float half) { return Spot(static_cast<uint32_t>(i), half, 1.0f); }

glm::vec2 Push(int i, long step) {
  const float a = static_cast<float>(i) * 0.7f + static_cast<float>(step) * 0.05f;
  return {std::cos(a) * 40.0f, std::sin(a) * 40.0f};
}

float BlobRadius(int i) { return 1.0f + static_cast<float>(i % 5) * 0.5f; }

void BM_BareBox2DStep(benchmark::State& state) {
  const int blobs = static_cast<int>(state.range(0));
  const int foods = static_cast<int>(state.range(1));
  const float half = HalfSize(blobs);
  b2World world(b2Vec2(0.0f, 0.0f));
  {
    b2BodyDef def;
    b2Body* walls = world.CreateBody(&def);
    const b2Vec2 c[4] = {M({-half, -half}), M({half, -half}), M({half, half}), M({-half, half})};
    for (int i = 0; i < 4; ++i) {
      b2EdgeShape edge;
      edge.SetTwoSided(c[i], c[(i + 1) % 4]);
      walls->CreateFixture(&edge, 0.0f);
    }
  }
  for (int i = 0; i < foods; ++i) {
    b2BodyDef def;
    def.position = M(FoodSpot(i, half));
    b2Body* body = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 0.3f * kMetres;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.isSensor = true;
    body->CreateFixture(&fd);
  }
  std::vector<b2Body*> bodies;
  for (int i = 0; i < blobs; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = M(BlobStart(i, half));
    def.linearDamping = 1.0f;
    def.fixedRotation = true;
    b2Body* body = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = BlobRadius(i) * kMetres;
    body->CreateFixture(&circle, 1.0f);
    b2MassData md{10.0f, b2Vec2(0.0f, 0.0f), 0.0f};
    body->SetMassData(&md);
    bodies.push_back(body);
  }
  world.Step(kStep, 8, 3);  // the first step pairs every new proxy; not measured
  long step = 1;
  for (auto _ : state) {
    for (int i = 0; i < blobs; ++i) {
      bodies[i]->ApplyForceToCenter(M(Push(i, step)), true);
    }
    world.Step(kStep, 8, 3);
    ++step;
    benchmark::ClobberMemory();
  }
  state.counters["contacts"] = static_cast<double>(world.GetContactCount());
}

// Pushes its blob every physics step and counts what it touches, like a player would.
class BenchBlob : public Component {
 public:
  int index = 0;
  long triggers = 0;
  long stays = 0;
  Rigidbody2D* rb = nullptr;
  void FixedUpdate() override { rb->AddForce(Push(index, StepCount())); }
  void OnTriggerEnter(Collider&) override { ++triggers; }
  void OnCollisionStay(const Collision&) override { ++stays; }

 private:
  long StepCount() const { return PhysicsWorld::Current()->Counters().steps; }
};

void BM_PhysicsWorldStep(benchmark::State& state) {
  const int blobs = static_cast<int>(state.range(0));
  const int foods = static_cast<int>(state.range(1));
  const float half = HalfSize(blobs);
  Engine engine;
  PhysicsWorld world(engine);
  {
    Engine::BuildScope scope(engine);
    CreateArenaWalls(engine, {-half, -half}, {half, half});
    GameObject& foodParent = engine.CreateObject("Foods");
    for (int i = 0; i < foods; ++i) {
      GameObject& food = engine.CreateObject("Food", &foodParent);
      food.tag = "Food";
      food.transform.SetLocalPosition(glm::vec3(FoodSpot(i, half), 0.0f));
      food.AddComponent<CircleCollider2D>(0.3f).SetTrigger(true);
    }
    GameObject& players = engine.CreateObject("Players");
    for (int i = 0; i < blobs; ++i) {
      GameObject& o = engine.CreateObject("Blob", &players);
      o.transform.SetLocalPosition(glm::vec3(BlobStart(i, half), 0.0f));
      auto& rb = o.AddComponent<Rigidbody2D>();
      rb.SetMass(10.0f);
      rb.SetLinearDamping(1.0f);
      o.AddComponent<CircleCollider2D>(BlobRadius(i));
      auto& blob = o.AddComponent<BenchBlob>();
      blob.index = i;
      blob.rb = &rb;
    }
  }
  engine.RunFrame(kStep);  // Start of every component
  for (auto _ : state) {
    engine.RunFrame(kStep);  // exactly one physics step per frame
    benchmark::ClobberMemory();
  }
  state.counters["contacts"] = static_cast<double>(world.NativeWorld().GetContactCount());
  state.counters["enters/step"] = benchmark::Counter(static_cast<double>(world.Counters().triggerEnters) /
                                                     static_cast<double>(world.Counters().steps));
}

}  // namespace

BENCHMARK(BM_BareBox2DStep)->Args({30, 1000})->Args({480, 16000})->Args({600, 10000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsWorldStep)->Args({30, 1000})->Args({480, 16000})->Args({600, 10000})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
