// One headless frame of the real game scene: every blob with its AI brain,
// the food field full, the pilot steering the user's blob. Argument: the
// scale k of the arena (1 is the shipped arena; 4 and 16 multiply the blobs
// and every kind of item by k and the arena's area by k, keeping the density;
// 0 is the crowd of 600 AI blobs and 10 000 food items).
// Beside it, the bare Box2D step of the same bodies (a copy of the arena's
// world, the blobs pushed every step): the floor our frame is measured against.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "arena/FarmManager.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectArena.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "support/MatchScenario.h"

// Under callgrind (--collect-atstart=no) only the measured frames are counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ORB_COUNT_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define ORB_COUNT_TOGGLE() ((void)0)
#endif

// Under perf (perf record --control fifo:CTL,ACK -D -1 with ORB_PERF_CTL=CTL
// and ORB_PERF_ACK=ACK set) only the measured frames are sampled: the bench
// asks perf to start and stop around them and waits for its answer.
static void PerfControl(const char* command) {
  const char* ctl = std::getenv("ORB_PERF_CTL");
  if (!ctl) return;
  const int fd = ::open(ctl, O_WRONLY);
  if (fd < 0) return;
  const ssize_t wrote = ::write(fd, command, std::strlen(command));
  ::close(fd);
  const char* ack = std::getenv("ORB_PERF_ACK");
  if (!ack || wrote <= 0) return;
  if (const int in = ::open(ack, O_RDONLY); in >= 0) {
    char reply[8];
    (void)::read(in, reply, sizeof reply);
    ::close(in);
  }
}

namespace {

using namespace orb;

constexpr float kFrame = 1.0f / 60.0f;
using test::kCrowd;

// A running arena: the shared whole-match scenario at scale k, without the
// per-frame rule checks (test machinery), five seconds into its match. The
// pilot reaches the match through the menu after a few seconds, later in a
// bigger arena, so the arena waits for the food field rather than counting
// frames: measuring from a fixed frame caught the 16x field before it existed.
struct Arena {
  test::HeadlessGame game{{.seed = 1, .inputSystem = false}};
  Engine* engine = &game.engine();
  PhysicsWorld* physics = &game.physics();

  explicit Arena(int k) {
    test::StartMatchScenario(game, {.seed = 1, .scale = k, .checkInvariants = false, .arenaCloses = false});
    constexpr int kMenuFrames = 60 * 60;
    for (int f = 0; f < kMenuFrames && !(FarmManager::instance && FarmManager::instance->isFoodsSpawned); ++f) {
      game.Frames(1);
    }
    if (!FarmManager::instance || !FarmManager::instance->isFoodsSpawned) {
      Log::Error("match_frame: no match began within {} frames", kMenuFrames);
      std::abort();
    }
    game.Frames(300);
  }
};

void BM_MatchFrame(benchmark::State& state) {
  Log::SetLevel(LogLevel::Warn);
  Arena arena(static_cast<int>(state.range(0)));
  ORB_COUNT_TOGGLE();
  PerfControl("enable\n");
  for (auto _ : state) {
    arena.engine->RunFrame(kFrame);
    benchmark::ClobberMemory();
  }
  PerfControl("disable\n");
  ORB_COUNT_TOGGLE();
  int alive = 0;
  for (const PlayerController* p : GameManager::instance->playerList) alive += p->gameObject().activeSelf() ? 1 : 0;
  state.counters["blobs"] = alive;
  state.counters["items"] = static_cast<double>(FarmManager::instance->foods.size());
  state.counters["bodies"] = static_cast<double>(arena.physics->NativeWorld().GetBodyCount());
  state.counters["objectMB"] = static_cast<double>(object_arena::CurrentUsage().reservedBytes) / (1 << 20);
}

// The same bodies in a plain Box2D world, stepped once per frame: a copy of
// the running arena's world (every body with its type, pose, damping, flags
// and mass, every fixture with its shape, sensor flag, material and filter;
// sleeping as in the game's world), without our contact listener and filter,
// the dynamic bodies pushed every step. The push is in Box2D's metres (1.5
// units' worth of impulse). Static items are laid out as the game built them
// before they shared their cells' bodies: each circle on a static body of its
// own, so the floor stays the world our layer is measured against (the
// circles our layer keeps outside Box2D are laid out so too).
//
// Box2D's profiling timers read the clock in the floor, as the packaged
// library does (thousands of reads a step in the crowd, one set per island);
// the untimed floor is the same step with them quiet, as in the game.
void BareStep(benchmark::State& state, bool timed) {
  Log::SetLevel(LogLevel::Warn);
  Arena arena(static_cast<int>(state.range(0)));
  PhysicsWorld::SetNativeProfiling(timed);
  b2World& source = arena.physics->NativeWorld();
  b2World world(b2Vec2(0.0f, 0.0f));
  world.SetAllowSleeping(source.GetAllowSleeping());
  world.SetContinuousPhysics(source.GetContinuousPhysics());
  // Box2D lists bodies newest first: copy oldest first to keep the order.
  std::vector<const b2Body*> bodies;
  for (const b2Body* b = source.GetBodyList(); b; b = b->GetNext()) bodies.push_back(b);
  std::vector<b2Body*> blobs;
  long fixtures = 0;
  // The static trigger circles, which our layer keeps outside Box2D: each a
  // sensor on a static body of its own, as the game once built them.
  arena.physics->ForEachNativeCircle([&](Collider&, glm::vec2 centre, float radius) {
    b2CircleShape circle;
    circle.m_radius = radius;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.isSensor = true;
    fd.density = 0.0f;
    b2BodyDef def;
    def.position.Set(centre.x, centre.y);
    world.CreateBody(&def)->CreateFixture(&fd);
    ++fixtures;
  });
  for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) {
    const b2Body& from = **it;
    if (from.GetType() == b2_staticBody) {
      // One body per circle, at the circle's place; other shapes (the walls) stay together.
      b2BodyDef cellDef;
      cellDef.position = from.GetPosition();
      b2Body* rest = nullptr;
      for (const b2Fixture* f = from.GetFixtureList(); f; f = f->GetNext()) {
        b2FixtureDef fd;
        fd.isSensor = f->IsSensor();
        fd.density = f->GetDensity();
        fd.friction = f->GetFriction();
        fd.restitution = f->GetRestitution();
        fd.filter = f->GetFilterData();
        if (f->GetType() == b2Shape::e_circle) {
          b2CircleShape circle = *static_cast<const b2CircleShape*>(f->GetShape());
          b2BodyDef def;
          def.position = from.GetWorldPoint(circle.m_p);
          circle.m_p.SetZero();
          fd.shape = &circle;
          world.CreateBody(&def)->CreateFixture(&fd);
        } else {
          if (!rest) rest = world.CreateBody(&cellDef);
          fd.shape = f->GetShape();
          rest->CreateFixture(&fd);
        }
        ++fixtures;
      }
      continue;
    }
    b2BodyDef def;
    def.type = from.GetType();
    def.position = from.GetPosition();
    def.angle = from.GetAngle();
    def.linearVelocity = from.GetLinearVelocity();
    def.linearDamping = from.GetLinearDamping();
    def.angularDamping = from.GetAngularDamping();
    def.fixedRotation = from.IsFixedRotation();
    def.bullet = from.IsBullet();
    def.allowSleep = from.IsSleepingAllowed();
    def.awake = from.IsAwake();
    b2Body* body = world.CreateBody(&def);
    std::vector<const b2Fixture*> list;
    for (const b2Fixture* f = from.GetFixtureList(); f; f = f->GetNext()) list.push_back(f);
    for (auto f = list.rbegin(); f != list.rend(); ++f) {
      b2FixtureDef fd;
      fd.shape = (*f)->GetShape();
      fd.isSensor = (*f)->IsSensor();
      fd.density = (*f)->GetDensity();
      fd.friction = (*f)->GetFriction();
      fd.restitution = (*f)->GetRestitution();
      fd.filter = (*f)->GetFilterData();
      body->CreateFixture(&fd);
      ++fixtures;
    }
    if (def.type == b2_dynamicBody) {
      b2MassData md;
      from.GetMassData(&md);
      body->SetMassData(&md);
      blobs.push_back(body);
    }
  }
  world.Step(kFrame, 8, 3);
  constexpr float kPush = 1.5f / 8.0f;  // 8 world units per metre in the physics layer
  long step = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < blobs.size(); ++i) {
      const float a = static_cast<float>(i) * 0.7f + static_cast<float>(step) * 0.05f;
      blobs[i]->ApplyLinearImpulseToCenter(b2Vec2(std::cos(a) * kPush, std::sin(a) * kPush), true);
    }
    world.Step(kFrame, 8, 3);
    ++step;
    benchmark::ClobberMemory();
  }
  PhysicsWorld::SetNativeProfiling(false);
  state.counters["blobs"] = static_cast<double>(blobs.size());
  state.counters["bodies"] = static_cast<double>(world.GetBodyCount());
  state.counters["fixtures"] = static_cast<double>(fixtures);
}

void BM_BareStepOfTheSameBodies(benchmark::State& state) { BareStep(state, true); }
void BM_BareStepUntimed(benchmark::State& state) { BareStep(state, false); }

// A fixed number of frames (ten seconds of play) per run: the match moves on
// while it is measured, so runs of different lengths would measure different
// moments of it.
constexpr int kFrames = 600;
// Every benchmark runs at each size.
void AtEverySize(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(4)->Arg(16)->Arg(kCrowd)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_MatchFrame)->Apply(AtEverySize);
BENCHMARK(BM_BareStepOfTheSameBodies)->Apply(AtEverySize);
BENCHMARK(BM_BareStepUntimed)->Apply(AtEverySize);

}  // namespace

BENCHMARK_MAIN();
