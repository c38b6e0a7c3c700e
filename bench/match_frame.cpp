// One headless frame of the real game scene: every blob with its AI brain,
// the food field full, the pilot steering the user's blob. Argument: the
// scale k of the arena (1 is the shipped arena; 4 and 16 multiply the blobs
// and every kind of item by k and the arena's area by k, keeping the density).
// Beside it, the bare Box2D step of the same bodies (same spots, sizes and
// damping, the blobs pushed every step): the floor our frame is measured against.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

#include "arena/FarmManager.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "platform/store/EncryptedPrefs.h"
#include "platform/store/SettingsStore.h"
#include "scenes/GameScene.h"

namespace {

using namespace orb;

constexpr float kFrame = 1.0f / 60.0f;

GameSceneData ScaledData(int k) {
  SetDataRoot(std::filesystem::path(ORB_SOURCE_DIR) / "data");
  GameSceneData d = LoadGameSceneData();
  const float grow = std::sqrt(static_cast<float>(k));
  for (auto* range : {&d.match.areaRangeX, &d.match.areaRangeY}) {
    (*range)[0] = static_cast<int32_t>(std::lround((*range)[0] * grow));
    (*range)[1] = static_cast<int32_t>(std::lround((*range)[1] * grow));
  }
  d.match.playerCount *= k;
  d.arena.foodCount *= k;
  d.arena.megaFoodCount *= k;
  d.arena.ghostBonusCount *= k;
  d.arena.portalCount *= k;
  return d;
}

// A running arena: the scene built, a match started, a few seconds played.
struct Arena {
  std::filesystem::path folder;
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<PhysicsWorld> physics;

  explicit Arena(int k) {
    folder = std::filesystem::temp_directory_path() / ("orbivore-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    store = std::make_unique<SettingsStore>(folder / "profile.db");
    Prefs::Use(store.get());
    EncryptedPrefs::SetFile(folder / EncryptedPrefs::kDefaultFileName);
    Random::Seed(1);
    engine = std::make_unique<Engine>();
    physics = std::make_unique<PhysicsWorld>(*engine);
    GameSceneOptions options;
    options.autopilot = true;
    BuildGameScene(*engine, ScaledData(k), options);
    for (int i = 0; i < 300; ++i) engine->RunFrame(kFrame);
  }
  ~Arena() {
    physics.reset();
    engine.reset();
    Prefs::Use(nullptr);
    store.reset();
    std::filesystem::remove_all(folder);
  }
};

void BM_MatchFrame(benchmark::State& state) {
  Log::SetLevel(LogLevel::Warn);
  Arena arena(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    arena.engine->RunFrame(kFrame);
    benchmark::ClobberMemory();
  }
  int alive = 0;
  for (const PlayerController* p : GameManager::instance->playerList) alive += p->gameObject().activeSelf() ? 1 : 0;
  state.counters["blobs"] = alive;
  state.counters["items"] = static_cast<double>(FarmManager::instance->foods.size());
}

// The same bodies in a plain Box2D world, stepped once per frame.
void BM_BareStepOfTheSameBodies(benchmark::State& state) {
  Log::SetLevel(LogLevel::Warn);
  Arena arena(static_cast<int>(state.range(0)));
  const GameManager& gm = *GameManager::instance;
  b2World world(b2Vec2(0.0f, 0.0f));
  {
    b2BodyDef def;
    b2Body* walls = world.CreateBody(&def);
    const float x0 = static_cast<float>(gm.areaRangeX[0]), x1 = static_cast<float>(gm.areaRangeX[1]);
    const float y0 = static_cast<float>(gm.areaRangeY[0]), y1 = static_cast<float>(gm.areaRangeY[1]);
    const b2Vec2 c[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    b2ChainShape loop;
    loop.CreateLoop(c, 4);
    walls->CreateFixture(&loop, 0.0f);
  }
  const FarmManager& farm = *FarmManager::instance;
  for (const auto* list : {&farm.foods, &farm.megaFoods, &farm.ghostBonuses, &farm.portals}) {
    for (const GameObject* item : *list) {
      if (!item->activeSelf()) continue;
      const auto* collider = item->GetComponent<CircleCollider2D>();
      b2BodyDef def;
      const glm::vec3 p = item->transform.Position();
      def.position.Set(p.x, p.y);
      b2Body* body = world.CreateBody(&def);
      b2CircleShape circle;
      circle.m_radius = collider->radius() * item->transform.localScale.x;
      b2FixtureDef fd;
      fd.shape = &circle;
      fd.isSensor = true;
      body->CreateFixture(&fd);
    }
  }
  std::vector<b2Body*> blobs;
  for (const PlayerController* p : gm.playerList) {
    if (!p->gameObject().activeSelf()) continue;
    b2BodyDef def;
    def.type = b2_dynamicBody;
    const glm::vec3 at = p->transform().Position();
    def.position.Set(at.x, at.y);
    def.linearDamping = p->rb->linearDamping();
    def.fixedRotation = true;
    b2Body* body = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = p->circleCollider->radius() * p->characterTransform->transform.localScale.x;
    body->CreateFixture(&circle, 1.0f);
    b2MassData md{p->rb->mass(), b2Vec2(0.0f, 0.0f), 0.0f};
    body->SetMassData(&md);
    blobs.push_back(body);
  }
  world.Step(kFrame, 8, 3);
  long step = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < blobs.size(); ++i) {
      const float a = static_cast<float>(i) * 0.7f + static_cast<float>(step) * 0.05f;
      blobs[i]->ApplyLinearImpulseToCenter(b2Vec2(std::cos(a) * 1.5f, std::sin(a) * 1.5f), true);
    }
    world.Step(kFrame, 8, 3);
    ++step;
    benchmark::ClobberMemory();
  }
  state.counters["blobs"] = static_cast<double>(blobs.size());
}

BENCHMARK(BM_MatchFrame)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStepOfTheSameBodies)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
