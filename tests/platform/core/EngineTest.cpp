// The engine's semantics that the game relies on.
#include <gtest/gtest.h>
#include <algorithm>
#include <bit>
#include <cstdint>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/core/Time.h"

namespace orb {
namespace {

std::vector<std::string> gEvents;

// Records every moment it receives, prefixed with its label.
class Recorder : public Component {
 public:
  explicit Recorder(std::string label) : label_(std::move(label)) {}
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void OnDisable() override { Log("OnDisable"); }
  void Start() override { Log("Start"); }
  void Update() override { Log("Update"); }
  void FixedUpdate() override { Log("FixedUpdate"); }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnApplicationFocus(bool focus) override { Log(focus ? "Focus" : "FocusLost"); }
  void Log(const std::string& what) { gEvents.push_back(label_ + ":" + what); }

 private:
  std::string label_;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { gEvents.clear(); }
  Engine engine;
};

TEST_F(EngineTest, FrameOrderIsFixed) {
  GameObject& go = engine.CreateObject("a");
  auto& r = go.AddComponent<Recorder>("a");
  r.Invoke("call", 0.0f, [&] { r.Log("TimedCall"); });
  r.StartRoutine([](Recorder& self) -> Routine {
    co_await NextFrame{};
    self.Log("Routine");
  }(r));
  gEvents.clear();
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"a:Start", "a:FixedUpdate", "a:Update", "a:TimedCall",
                                               "a:Routine", "a:LateUpdate"}));
}

TEST_F(EngineTest, EnableAndDisableFireOnEveryChange) {
  GameObject& parent = engine.CreateObject("parent");
  GameObject& child = engine.CreateObject("child", &parent);
  auto& r = child.AddComponent<Recorder>("c");
  EXPECT_EQ(gEvents, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
  gEvents.clear();

  parent.SetActive(false);  // child inactive through its ancestor
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  child.SetActive(false);  // already inactive in the hierarchy: no moment
  parent.SetActive(true);  // child still inactive itself
  child.SetActive(true);
  r.SetEnabled(false);
  r.SetEnabled(true);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"c:OnDisable", "c:OnEnable", "c:OnDisable", "c:OnEnable"}));
}

TEST_F(EngineTest, BuildScopeDefersAwakeUntilTheTreeExists) {
  struct LooksForChild : Component {
    GameObject* found = nullptr;
    void Awake() override { found = gameObject().Find("body/face"); }
  };
  LooksForChild* looker = nullptr;
  {
    Engine::BuildScope scope(engine);
    GameObject& root = engine.CreateObject("player");
    looker = &root.AddComponent<LooksForChild>();
    GameObject& body = engine.CreateObject("body", &root);
    engine.CreateObject("face", &body);
    EXPECT_EQ(looker->found, nullptr);
  }
  ASSERT_NE(looker->found, nullptr);
  EXPECT_EQ(looker->found->name, "face");
}

TEST_F(EngineTest, TimedCallsFireWhileTheObjectIsInactive) {
  GameObject& go = engine.CreateObject("ai");
  auto& r = go.AddComponent<Recorder>("ai");
  int fired = 0;
  r.Invoke("AiSpawnAgain", 0.5f, [&] { ++fired; });
  go.SetActive(false);
  for (int i = 0; i < 60; ++i) engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(fired, 1);
}

TEST_F(EngineTest, RepeatingCallsKeepTheirRhythmAndCancelByName) {
  GameObject& go = engine.CreateObject("farm");
  auto& r = go.AddComponent<Recorder>("farm");
  std::vector<float> times;
  int other = 0;
  r.InvokeRepeating("CheckFoods", 0.25f, 0.25f, [&] { times.push_back(Time::time()); });
  r.InvokeRepeating("Other", 0.0f, 0.1f, [&] { ++other; });
  for (int i = 0; i < 60; ++i) engine.RunFrame(1.0f / 60.0f);  // 1 s
  ASSERT_EQ(times.size(), 4u);
  EXPECT_NEAR(times[0], 0.25f, 1e-4f);
  EXPECT_NEAR(times[3], 1.0f, 1e-4f);
  EXPECT_TRUE(r.IsInvoking("CheckFoods"));
  r.CancelInvoke("CheckFoods");
  EXPECT_FALSE(r.IsInvoking("CheckFoods"));
  EXPECT_TRUE(r.IsInvoking("Other"));
  for (int i = 0; i < 60; ++i) engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(times.size(), 4u);
  EXPECT_GE(other, 19);
}

TEST_F(EngineTest, ACallMayCancelItselfAndRegisterOthers) {
  GameObject& go = engine.CreateObject("x");
  auto& r = go.AddComponent<Recorder>("x");
  int ticks = 0, chained = 0;
  r.InvokeRepeating("tick", 0.0f, 0.0f, [&] {
    ++ticks;
    r.CancelInvoke("tick");
    r.Invoke("chained", 0.0f, [&] {
      ++chained;
      go.SetActive(false);
    });
  });
  for (int i = 0; i < 5; ++i) engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(chained, 1);
  EXPECT_FALSE(go.activeSelf());
}

// Wakes another object in its Start.
class Activator : public Component {
 public:
  explicit Activator(GameObject* target) : target_(target) {}
  void Start() override { target_->SetActive(true); }

 private:
  GameObject* target_;
};

TEST_F(EngineTest, ComponentsWaitingOnInactiveObjectsStartWhenTheyBecomeLive) {
  GameObject& sleeper = engine.CreateObject("sleeper");
  sleeper.SetActive(false);
  sleeper.AddComponent<Recorder>("early");  // before the activator in the start list
  GameObject& later = engine.CreateObject("later");
  later.SetActive(false);
  auto& disabled = later.AddComponent<Recorder>("disabled");
  disabled.SetEnabled(false);
  gEvents.clear();
  for (int i = 0; i < 3; ++i) engine.RunFrame(1.0f / 60.0f);
  EXPECT_TRUE(gEvents.empty());
  // Started behind the walk that activated it: the next walk, still before Update.
  engine.CreateObject("waker").AddComponent<Activator>(&sleeper);
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"early:OnEnable", "early:Start", "early:Update", "early:LateUpdate"}));
  gEvents.clear();
  later.SetActive(true);
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "disabled:Start"), 0);
  disabled.SetEnabled(true);
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "disabled:Start"), 1);
}

// Switches another object on or off as it is itself switched.
class Follower : public Component {
 public:
  void OnEnable() override { target->SetActive(true); }
  void OnDisable() override { target->SetActive(false); }
  GameObject* target = nullptr;
};

TEST_F(EngineTest, ActivityChangedFromAnotherChangesHandlersIsReportedOnce) {
  // a's handlers switch b, whose handlers switch c: each change is reported
  // while the one that caused it is still being reported.
  GameObject& a = engine.CreateObject("a");
  GameObject& aChild = engine.CreateObject("a-child", &a);
  GameObject& b = engine.CreateObject("b");
  GameObject& c = engine.CreateObject("c");
  for (GameObject* o : {&a, &b, &c}) o->SetActive(false);
  a.AddComponent<Follower>().target = &b;
  aChild.AddComponent<Recorder>("a-child");
  b.AddComponent<Follower>().target = &c;
  c.AddComponent<Recorder>("c");
  engine.RunFrame(1.0f / 60.0f);
  for (int round = 0; round < 2; ++round) {
    gEvents.clear();
    a.SetActive(true);
    EXPECT_TRUE(b.activeSelf() && c.activeSelf());
    EXPECT_EQ(gEvents, (std::vector<std::string>{"c:OnEnable", "a-child:OnEnable"}));
    gEvents.clear();
    a.SetActive(false);
    EXPECT_FALSE(b.activeSelf() || c.activeSelf());
    EXPECT_EQ(gEvents, (std::vector<std::string>{"c:OnDisable", "a-child:OnDisable"}));
  }
}

// Takes another component off in its Start.
class Destroyer : public Component {
 public:
  void Start() override { gameObject().engine().DestroyComponent(*target); }
  Component* target = nullptr;
};

std::vector<std::string> Starts() {
  std::vector<std::string> starts;
  for (const std::string& e : gEvents) {
    if (e.ends_with(":Start")) starts.push_back(e);
  }
  return starts;
}

TEST_F(EngineTest, StartsRunInCreationOrderWhateverOrderComponentsBecameLive) {
  std::vector<GameObject*> objects;
  for (const char* name : {"a", "b", "c"}) {
    GameObject& o = engine.CreateObject(name);
    o.SetActive(false);
    o.AddComponent<Recorder>(name);
    objects.push_back(&o);
  }
  engine.RunFrame(1.0f / 60.0f);
  objects[2]->SetActive(true);
  objects[0]->SetActive(true);
  objects[1]->SetActive(true);
  gEvents.clear();
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(Starts(), (std::vector<std::string>{"a:Start", "b:Start", "c:Start"}));

  // A Start that wakes a component created after it: that one starts in the
  // same walk, in its place, before the ones created after it.
  GameObject& late = engine.CreateObject("late");
  late.SetActive(false);
  GameObject& waker = engine.CreateObject("waker");
  waker.SetActive(false);
  waker.AddComponent<Activator>(&late);
  late.AddComponent<Recorder>("late");
  GameObject& last = engine.CreateObject("last");
  last.SetActive(false);
  last.AddComponent<Recorder>("last");
  engine.RunFrame(1.0f / 60.0f);
  last.SetActive(true);
  waker.SetActive(true);
  gEvents.clear();
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(Starts(), (std::vector<std::string>{"late:Start", "last:Start"}));
  EXPECT_EQ(gEvents.front(), "late:OnEnable");

  // One taken off by an earlier Start of the same walk never starts.
  GameObject& killer = engine.CreateObject("killer");
  killer.SetActive(false);
  auto& destroyer = killer.AddComponent<Destroyer>();
  GameObject& doomed = engine.CreateObject("doomed");
  doomed.SetActive(false);
  destroyer.target = &doomed.AddComponent<Recorder>("doomed");
  doomed.SetActive(true);
  killer.SetActive(true);
  gEvents.clear();
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(Starts(), std::vector<std::string>{});
}

// Spent and cancelled calls are reused: what they captured goes when they
// are done, and a reused call is a fresh one.
TEST_F(EngineTest, DoneCallsLetGoOfWhatTheyCapturedAndComeBackFresh) {
  auto& r = engine.CreateObject("x").AddComponent<Recorder>("r");
  auto held = std::make_shared<int>(0);
  r.Invoke("once", 0.0f, [held] { ++*held; });
  r.InvokeRepeating("tick", 0.05f, 0.05f, [held] { ++*held; });
  EXPECT_EQ(held.use_count(), 3);
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(*held, 1);
  EXPECT_EQ(held.use_count(), 2);  // the spent one-shot let go
  r.CancelInvoke("tick");
  for (int i = 0; i < 6; ++i) engine.RunFrame(1.0f / 60.0f);  // past its due time: taken out
  EXPECT_EQ(*held, 1);
  EXPECT_EQ(held.use_count(), 1);
  // The two calls come back for new registrations, neither spent nor cancelled.
  int fired = 0;
  r.Invoke("again", 0.0f, [&] { ++fired; });
  r.InvokeRepeating("beat", 0.0f, 1.0f / 60.0f, [&] { ++fired; });
  EXPECT_TRUE(r.IsInvoking("again"));
  for (int i = 0; i < 3; ++i) engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(fired, 4);  // once, and the beat on each of three frames
  EXPECT_FALSE(r.IsInvoking("again"));
  EXPECT_TRUE(r.IsInvoking("beat"));
}

TEST_F(EngineTest, ManyCancelledCallsLeaveTheOthersInDueThenRegistrationOrder) {
  GameObject& go = engine.CreateObject("x");
  auto& a = go.AddComponent<Recorder>("a");
  auto& b = go.AddComponent<Recorder>("b");
  std::vector<std::string> fired;
  // Far-off calls cancelled by the hundred (they are dropped in bulk), mixed
  // with live ones of both components due at the same moments.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 200; ++i) a.Invoke("far", 30.0f, [&] { fired.push_back("far"); });
    a.CancelInvoke("far");
    engine.RunFrame(1.0f / 60.0f);
  }
  EXPECT_FALSE(a.IsInvoking("far"));
  b.Invoke("b-late", 0.18f, [&] { fired.push_back("b-late"); });
  a.Invoke("a-early", 0.1f, [&] { fired.push_back("a-early"); });
  b.Invoke("b-early", 0.1f, [&] {
    fired.push_back("b-early");
    EXPECT_FALSE(b.IsInvoking("b-early"));  // a one-shot is spent once it starts
    a.CancelInvoke("a-late");               // due in this same walk: it does not fire
  });
  a.Invoke("a-late", 0.1f, [&] { fired.push_back("a-late"); });
  a.InvokeRepeating("a-tick", 0.1f, 0.1f, [&] {
    fired.push_back("a-tick");
    EXPECT_TRUE(a.IsInvoking("a-tick"));
  });
  EXPECT_TRUE(a.IsInvoking("a-late"));
  for (int i = 0; i < 13; ++i) engine.RunFrame(1.0f / 60.0f);  // a little past 0.2 s: two ticks
  EXPECT_EQ(fired, (std::vector<std::string>{"a-early", "b-early", "a-tick", "b-late", "a-tick"}));
  a.CancelInvoke();
  EXPECT_FALSE(a.IsInvoking("a-tick"));
  for (int i = 0; i < 12; ++i) engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(fired.size(), 5u);
}

// One-shots of more delays than the engine queues apart, registered over
// several frames and mixed with repeating calls: they fire in order of due
// time, then registration, whichever queue each waited in.
TEST_F(EngineTest, CallsOfManyDelaysFireInDueThenRegistrationOrder) {
  auto& r = engine.CreateObject("x").AddComponent<Recorder>("r");
  struct Pending {
    double due;
    int order;
  };
  std::vector<Pending> expected;
  std::vector<int> fired;
  const float delays[] = {0.9f, 0.1f, 0.9f, 0.25f, 0.0f, 0.9f, 0.5f, 0.05f, 0.3f, 0.35f, 0.4f, 0.45f, 0.6f, 0.1f};
  int order = 0;
  for (int frame = 0; frame < 6; ++frame) {
    for (size_t i = 0; i < std::size(delays); ++i) {
      const float delay = delays[(i + static_cast<size_t>(frame) * 5) % std::size(delays)];
      const int id = order++;
      expected.push_back({engine.GameTime() + delay, id});
      r.Invoke("once", delay, [&fired, id] { fired.push_back(id); });
      if (i % 4 == 0) {
        const int dropped = order++;
        r.Invoke("dropped" + std::to_string(dropped), delay, [&fired, dropped] { fired.push_back(dropped); });
        r.CancelInvoke("dropped" + std::to_string(dropped));
      }
    }
    r.InvokeRepeating("tick" + std::to_string(frame), 0.1f, 0.2f, [] {});
    engine.RunFrame(1.0f / 60.0f);
  }
  for (int i = 0; i < 90; ++i) engine.RunFrame(1.0f / 60.0f);
  std::stable_sort(expected.begin(), expected.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
  std::vector<int> want;
  for (const Pending& p : expected) want.push_back(p.order);
  EXPECT_EQ(fired, want);
  // Equal due times of a repeating call and one-shots: registration decides.
  std::string ties;
  r.CancelInvoke();
  r.InvokeRepeating("beat", 0.5f, 0.5f, [&ties] { ties += 'R'; });
  r.Invoke("one", 0.5f, [&ties] { ties += 'a'; });
  r.Invoke("two", 1.0f, [&ties] { ties += 'b'; });
  for (int i = 0; i < 66; ++i) engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(ties, "RaRb");
}

Routine CountEveryFrame(int& counter) {
  for (;;) {
    ++counter;
    co_await NextFrame{};
  }
}

TEST_F(EngineTest, RoutinesEndWhenAnAncestorIsDeactivated) {
  GameObject& player = engine.CreateObject("player");
  GameObject& body = engine.CreateObject("body", &player);
  auto& r = body.AddComponent<Recorder>("body");
  int counter = 0;
  EXPECT_NE(r.StartRoutine(CountEveryFrame(counter)), 0u);
  EXPECT_EQ(counter, 1);  // runs at once up to its first wait
  engine.RunFrame(0.016f);
  engine.RunFrame(0.016f);
  EXPECT_EQ(counter, 3);
  player.SetActive(false);
  player.SetActive(true);  // coming back does not revive it
  engine.RunFrame(0.016f);
  engine.RunFrame(0.016f);
  EXPECT_EQ(counter, 3);
  // While inactive a routine cannot start at all.
  player.SetActive(false);
  EXPECT_EQ(r.StartRoutine(CountEveryFrame(counter)), 0u);
  EXPECT_EQ(counter, 3);
}

Routine Wait(float seconds, std::vector<float>& log) {
  co_await WaitSeconds{seconds};
  log.push_back(Time::time());
}

Routine Outer(std::vector<float>& log) {
  co_await Wait(0.5f, log);
  co_await Wait(0.25f, log);
  log.push_back(-1.0f);
}

TEST_F(EngineTest, RoutinesWaitGameSecondsAndAwaitEachOther) {
  GameObject& go = engine.CreateObject("cam");
  auto& r = go.AddComponent<Recorder>("cam");
  std::vector<float> log;
  r.StartRoutine(Outer(log));
  for (int i = 0; i < 60; ++i) engine.RunFrame(1.0f / 60.0f);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NEAR(log[0], 0.5f, 1e-4f);
  EXPECT_NEAR(log[1], 0.75f, 1e-4f);
  EXPECT_EQ(log[2], -1.0f);
}

TEST_F(EngineTest, ARoutineMayDeactivateItsOwnObjectAndStopOthers) {
  GameObject& a = engine.CreateObject("a");
  GameObject& b = engine.CreateObject("b");
  auto& ra = a.AddComponent<Recorder>("a");
  auto& rb = b.AddComponent<Recorder>("b");
  int bCount = 0;
  const RoutineId bId = rb.StartRoutine(CountEveryFrame(bCount));
  int after = 0;
  ra.StartRoutine([](GameObject& self, Recorder& other, RoutineId id, int& afterCount) -> Routine {
    co_await NextFrame{};
    other.StopRoutine(id);
    self.SetActive(false);
    co_await NextFrame{};
    ++afterCount;  // never reached: the routine ended with its object
  }(a, rb, bId, after));
  for (int i = 0; i < 4; ++i) engine.RunFrame(0.016f);
  EXPECT_EQ(after, 0);
  EXPECT_LE(bCount, 2);
  EXPECT_FALSE(a.activeSelf());
}

TEST(FixedStep, AccumulatesToSixtyStepsPerSecondAtAnyFrameRate) {
  for (int fps : {30, 60, 144}) {
    Engine engine;
    struct Counter : Component {
      int steps = 0;
      void FixedUpdate() override {
        ++steps;
        EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 60.0f);
      }
    };
    auto& c = engine.CreateObject("c").AddComponent<Counter>();
    engine.RunFrame(0.0f);  // Start
    for (int i = 0; i < fps * 2; ++i) engine.RunFrame(1.0f / static_cast<float>(fps));
    EXPECT_NEAR(c.steps, 120, 1) << fps << " fps";
    EXPECT_GE(engine.PhysicsInterpolation(), 0.0f);
    EXPECT_LE(engine.PhysicsInterpolation(), 1.0f);
  }
}

TEST(FixedStep, ALongFrameIsCappedInsteadOfSnowballing) {
  Engine engine(EngineConfig{.fixedDeltaTime = 1.0f / 60.0f, .maxPhysicsStepsPerFrame = 4, .maxDeltaTime = 0.25f});
  engine.RunFrame(1.0f);  // clamped to 0.25 s = 15 steps due, 4 run
  EXPECT_EQ(engine.Counters().physicsSteps, 4);
  EXPECT_EQ(engine.Counters().droppedPhysicsSteps, 11);
  EXPECT_NEAR(engine.GameTime(), 0.25, 1e-6);
}

TEST_F(EngineTest, FocusReachesActiveComponents) {
  engine.CreateObject("on").AddComponent<Recorder>("on");
  GameObject& off = engine.CreateObject("off");
  off.AddComponent<Recorder>("off");
  off.SetActive(false);
  gEvents.clear();
  engine.SetFocus(false);
  engine.SetFocus(false);  // no change, no moment
  engine.SetFocus(true);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"on:FocusLost", "on:Focus"}));
}

TEST_F(EngineTest, ScenesSwapOnALaterFrameAndPersistentObjectsStay) {
  int built = 0;
  engine.RegisterScene(2, "Game", [&](Engine& e) {
    ++built;
    e.CreateObject("GameManager").AddComponent<Recorder>("gm");
  });
  GameObject& music = engine.CreateObject("AdAndMusic");
  engine.MarkPersistent(music);
  engine.CreateObject("HealthNotice");

  auto load = engine.LoadSceneAsync(2);
  EXPECT_FALSE(load->isDone);
  EXPECT_EQ(built, 0);
  engine.RunFrame(0.016f);
  EXPECT_TRUE(load->isDone);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(engine.ActiveSceneIndex(), 2);
  EXPECT_NE(engine.Find("AdAndMusic"), nullptr);
  EXPECT_EQ(engine.Find("HealthNotice"), nullptr);
  EXPECT_NE(engine.Find("GameManager"), nullptr);
  // Awake and OnEnable of the new scene ran after it was built, then Start in the frame.
  EXPECT_EQ(gEvents.front(), "gm:Awake");

  EXPECT_TRUE(engine.LoadSceneAsync(7)->isDone);  // unknown build number: logged, nothing happens
}

TEST_F(EngineTest, LookupByNameAndTag) {
  GameObject& a = engine.CreateObject("Player");
  a.tag = "Block";
  GameObject& child = engine.CreateObject("Crown", &a);
  child.SetActive(false);
  EXPECT_EQ(engine.Find("Player"), &a);
  EXPECT_EQ(engine.Find("Crown"), nullptr);
  EXPECT_EQ(engine.Find("Crown", true), &child);
  EXPECT_EQ(a.Find("Crown"), &child);
  EXPECT_EQ(engine.FindAllWithTag("Block").size(), 1u);
}

TEST_F(EngineTest, DestroyIsDeferredToTheEndOfTheFrame) {
  GameObject& go = engine.CreateObject("temp");
  engine.CreateObject("child", &go).AddComponent<Recorder>("child");
  int fired = 0;
  go.AddComponent<Recorder>("temp").Invoke("late", 0.1f, [&] { ++fired; });
  engine.Destroy(go);
  EXPECT_NE(engine.Find("temp"), nullptr);
  engine.RunFrame(0.016f);
  EXPECT_EQ(engine.Find("temp"), nullptr);
  EXPECT_EQ(engine.Find("child"), nullptr);
  for (int i = 0; i < 20; ++i) engine.RunFrame(0.016f);
  EXPECT_EQ(fired, 0);  // its timed calls went with it
}

// The per-frame walks skip a component they found idle until something could
// have made it live again (an enable, an activation, its start). A random
// script of activity changes, enables, destroys and additions, made between
// frames and from inside the moments themselves, must give the same moments
// in the same order as checking every component on every walk.
namespace walks {

struct World {
  std::mt19937 rng;
  std::vector<std::string> log;
  std::vector<GameObject*> objects;
  std::vector<Component*> components;
  Engine* engine = nullptr;
  int nextId = 0;

  int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  void Forget(GameObject& object) {
    for (GameObject* child : object.Children()) Forget(*child);
    std::erase(objects, &object);
    for (const auto& c : object.Components()) std::erase(components, c.get());
  }
  void Act();
};

class Busy : public Component {
 public:
  Busy(World& world, int id) : world_(world), id_(id) {}
  void Start() override { Note("S"); }
  void FixedUpdate() override { Note("F"); }
  void Update() override { Note("U"); }
  void LateUpdate() override { Note("L"); }
  void OnEnable() override { Note("+"); }
  void OnDisable() override { Note("-"); }

 private:
  void Note(const char* what) {
    world_.log.push_back(what + std::to_string(id_));
    if (world_.Roll(4) == 0) world_.Act();
  }
  World& world_;
  int id_;
};

void World::Act() {
  if (objects.empty()) return;
  GameObject& object = *objects[static_cast<size_t>(Roll(static_cast<int>(objects.size())))];
  switch (Roll(10)) {
    case 0:
    case 1:
    case 2:
      object.SetActive(Roll(3) != 0);
      break;
    case 3:
    case 4:
    case 5:
      if (!components.empty()) {
        Component& c = *components[static_cast<size_t>(Roll(static_cast<int>(components.size())))];
        c.SetEnabled(Roll(3) != 0);
      }
      break;
    case 6:
      components.push_back(&object.AddComponent<Busy>(*this, nextId++));
      break;
    case 7: {
      GameObject& child = engine->CreateObject("o", &object);
      objects.push_back(&child);
      components.push_back(&child.AddComponent<Busy>(*this, nextId++));
      break;
    }
    case 8:
      if (Roll(16) == 0 && objects.size() > 4) {
        Forget(object);
        engine->Destroy(object);
      }
      break;
    default:
      if (!components.empty() && Roll(16) == 0) {
        Component* c = components[static_cast<size_t>(Roll(static_cast<int>(components.size())))];
        std::erase(components, c);
        engine->DestroyComponent(*c);
      }
      break;
  }
}

std::vector<std::string> Play(uint32_t seed, bool checkEveryComponent) {
  Engine engine(EngineConfig{.checkEveryComponent = checkEveryComponent});
  World world;
  world.rng.seed(seed);
  world.engine = &engine;
  for (int i = 0; i < 30; ++i) {
    GameObject* parent = world.objects.empty() || world.Roll(3) == 0
                             ? nullptr
                             : world.objects[static_cast<size_t>(world.Roll(static_cast<int>(world.objects.size())))];
    GameObject& object = engine.CreateObject("o", parent);
    world.objects.push_back(&object);
    world.components.push_back(&object.AddComponent<Busy>(world, world.nextId++));
    if (world.Roll(3) == 0) world.components.back()->SetEnabled(false);
    if (world.Roll(4) == 0) object.SetActive(false);
  }
  for (int frame = 0; frame < 120; ++frame) {
    world.log.push_back("frame");
    if (world.Roll(2) == 0) world.Act();
    engine.RunFrame(1.0f / 60.0f);
  }
  return world.log;
}

TEST(Walks, SkippingIdleComponentsGivesTheMomentsOfTheFullWalk) {
  size_t moments = 0;
  for (uint32_t seed = 1; seed <= 25; ++seed) {
    const std::vector<std::string> skipping = Play(seed, false);
    const std::vector<std::string> full = Play(seed, true);
    EXPECT_EQ(skipping, full) << "seed " << seed;
    moments += full.size();
  }
  EXPECT_GT(moments, 100000u) << "the scripts should keep components busy";
}

}  // namespace walks

namespace routines {

// Each enable starts a routine that ticks every frame; a routine of an
// earlier enable must never tick again once its object has gone inactive.
struct Ticker : Component {
  int generation = 0;
  int ticks = 0;
  int staleTicks = 0;
  GameObject* alsoDeactivate = nullptr;  // from OnDisable: a nested activity change
  void OnEnable() override {
    ++generation;
    ticks = 0;
    StartRoutine(Tick(generation));
  }
  void OnDisable() override {
    if (alsoDeactivate) alsoDeactivate->SetActive(false);
  }
  Routine Tick(int mine) {
    while (true) {
      if (mine == generation) {
        ++ticks;
      } else {
        ++staleTicks;
      }
      co_await NextFrame{};
    }
  }
};

// Random activity changes of objects and their ancestors, re-parenting
// under inactive parents and deactivations nested in OnDisable, against
// the rule: a routine runs on every frame while its object stays active,
// and never after the object went inactive, even once it is active again.
TEST(Routines, StopExactlyWhenTheirObjectGoesInactive) {
  std::mt19937 rng(11);
  const auto roll = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  Engine engine;
  std::vector<GameObject*> objects;
  std::vector<Ticker*> tickers;
  for (int i = 0; i < 40; ++i) {
    GameObject* parent = objects.empty() || roll(3) == 0 ? nullptr : objects[roll(objects.size())];
    GameObject& o = engine.CreateObject("o", parent);
    objects.push_back(&o);
    // Every other object carries no routine, so that changes of objects
    // without routines mix with those of objects with them.
    if (i % 2 == 0) tickers.push_back(&o.AddComponent<Ticker>());
  }
  for (Ticker* t : tickers) {
    if (roll(4) == 0) t->alsoDeactivate = objects[roll(objects.size())];
  }
  engine.RunFrame(1.0f / 60.0f);
  long checked = 0;
  for (int frame = 0; frame < 300; ++frame) {
    std::vector<int> before;
    for (Ticker* t : tickers) before.push_back(t->gameObject().activeInHierarchy() ? t->generation : -1);
    for (int k = 0; k < 3; ++k) {
      GameObject& o = *objects[roll(objects.size())];
      switch (roll(3)) {
        case 0: o.SetActive(!o.activeSelf()); break;
        case 1: o.SetParent(roll(4) == 0 ? nullptr : objects[roll(objects.size())]); break;
        default: o.SetActive(true); break;
      }
    }
    std::vector<int> ticks;
    for (Ticker* t : tickers) ticks.push_back(t->ticks);
    engine.RunFrame(1.0f / 60.0f);
    for (size_t i = 0; i < tickers.size(); ++i) {
      const Ticker& t = *tickers[i];
      ASSERT_EQ(t.staleTicks, 0) << "a routine ran after its object went inactive (frame " << frame << ")";
      // Active all frame through the same enable: exactly one more tick.
      if (before[i] >= 0 && before[i] == t.generation && t.gameObject().activeInHierarchy()) {
        ASSERT_EQ(t.ticks, ticks[i] + 1) << "a routine of a live object stopped (frame " << frame << ")";
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace routines

// Each component's pending calls, as IsInvoking and CancelInvoke see them,
// against a model kept beside it: calls registered, fired (one-shots leave,
// repeating ones stay), cancelled by name or all at once, registered and
// cancelled from inside calls, and components destroyed with calls pending.
TEST(TimedCalls, EachComponentsPendingCallsMatchAModel) {
  struct Probe : Component {};
  std::mt19937 rng(5);
  const auto roll = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  const std::vector<std::string> names = {"a", "b", "c", "d"};
  Engine engine;
  std::vector<Probe*> probes;
  // pending[p][name]: one-shots and repeating calls not yet spent or cancelled.
  std::vector<std::map<std::string, int>> pending;
  for (int i = 0; i < 12; ++i) {
    probes.push_back(&engine.CreateObject("p").AddComponent<Probe>());
    pending.emplace_back();
  }
  std::vector<bool> alive(probes.size(), true);
  long compared = 0;
  const auto check = [&](int frame) {
    for (size_t p = 0; p < probes.size(); ++p) {
      if (!alive[p]) continue;
      for (const std::string& n : names) {
        ASSERT_EQ(probes[p]->IsInvoking(n), pending[p][n] > 0) << "probe " << p << " '" << n << "' frame " << frame;
        ++compared;
      }
    }
  };
  for (int frame = 0; frame < 400; ++frame) {
    for (int k = 0; k < 4; ++k) {
      const size_t p = roll(probes.size());
      if (!alive[p]) continue;
      const std::string& n = names[roll(names.size())];
      Probe& probe = *probes[p];
      switch (roll(8)) {
        case 0:
        case 1:
        case 2: {
          ++pending[p][n];
          // Some one-shots register or cancel another call of theirs when they fire.
          const size_t then = roll(3);
          const std::string other = names[roll(names.size())];
          probe.Invoke(n, static_cast<float>(roll(4)) / 60.0f, [&, p, n, then, other] {
            --pending[p][n];
            if (then == 1) {
              ++pending[p][other];
              probes[p]->Invoke(other, 0.05f, [&, p, other] { --pending[p][other]; });
            } else if (then == 2) {
              pending[p][other] = 0;
              probes[p]->CancelInvoke(other);
            }
          });
          break;
        }
        case 3:
          if (pending[p][n] == 0) {
            ++pending[p][n];
            probe.InvokeRepeating(n, 0.02f, 0.03f, [] {});
          }
          break;
        case 4:
        case 5:
          pending[p][n] = 0;
          probe.CancelInvoke(n);
          break;
        case 6:
          pending[p].clear();
          probe.CancelInvoke();
          break;
        default:
          if (roll(8) == 0) {
            alive[p] = false;
            engine.DestroyComponent(probe);
          }
          break;
      }
      check(frame);
    }
    engine.RunFrame(1.0f / 60.0f);
    check(frame);
  }
  EXPECT_GT(compared, 10000);
}

// Many components' repeating calls of a few shared periods (as every brain's
// rhythms), staggered and in step, cancelled and registered again, with
// one-shots of the same delays and long frames that put rhythms behind:
// every call fires in the order of a model that keeps every pending call in
// one list and fires, each frame, the due ones by due time, then registration.
TEST(TimedCalls, SharedRhythmsFireInDueThenRegistrationOrder) {
  struct Probe : Component {};
  struct Pending {
    double due;
    uint64_t seq;
    int id;
    float period;  // 0: a one-shot
    size_t probe;
  };
  std::mt19937 rng(11);
  const auto roll = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  const float periods[] = {0.25f, 0.15f, 0.1f};
  Engine engine;
  std::vector<Probe*> probes;
  for (int i = 0; i < 40; ++i) probes.push_back(&engine.CreateObject("p").AddComponent<Probe>());
  std::vector<Pending> model;
  std::vector<int> fired, expected;
  uint64_t seq = 0;
  int nextId = 0;
  const auto add = [&](size_t p, float delay, float period) {
    const int id = nextId++;
    model.push_back({engine.GameTime() + static_cast<double>(delay), seq++, id, period, p});
    const std::string name = period > 0.0f ? "rhythm" : "once";
    if (period > 0.0f) {
      probes[p]->InvokeRepeating(name, delay, period, [&fired, id] { fired.push_back(id); });
    } else {
      probes[p]->Invoke(name, delay, [&fired, id] { fired.push_back(id); });
    }
  };
  // Most start in step (a match's first frame), the rest staggered.
  for (size_t p = 0; p < probes.size(); ++p) {
    const float period = periods[p % 3];
    add(p, p < 24 ? period : static_cast<float>(roll(20)) / 60.0f, period);
  }
  for (int frame = 0; frame < 600; ++frame) {
    if (roll(4) == 0) {
      // A death and a rebirth: the rhythm starts over.
      const size_t p = roll(probes.size());
      probes[p]->CancelInvoke("rhythm");
      std::erase_if(model, [p](const Pending& e) { return e.probe == p && e.period > 0.0f; });
      const float period = periods[roll(3)];
      add(p, period, period);
    }
    if (roll(3) == 0) add(roll(probes.size()), periods[roll(3)], 0.0f);
    const float dt = frame % 97 == 50 ? 0.3f : 1.0f / 60.0f;
    engine.RunFrame(dt);
    const double now = engine.GameTime();
    std::vector<Pending> due;
    for (auto it = model.begin(); it != model.end();) {
      if (it->due <= now + 1e-9) {
        due.push_back(*it);
        it = model.erase(it);
      } else {
        ++it;
      }
    }
    std::sort(due.begin(), due.end(),
              [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (Pending& e : due) {
      expected.push_back(e.id);
      if (e.period <= 0.0f) continue;
      e.due += static_cast<double>(e.period);
      if (e.due <= now + 1e-9) e.due = now + static_cast<double>(e.period);
      model.push_back(e);
    }
    ASSERT_EQ(fired, expected) << "frame " << frame;
  }
  EXPECT_GT(fired.size(), 3000u);
}

TEST(Transform, WorldValuesFollowTheParentChain) {
  Engine engine;
  GameObject& parent = engine.CreateObject("p");
  GameObject& child = engine.CreateObject("c", &parent);
  parent.transform.SetLocalPosition({10, 0, 0});
  parent.transform.SetLocalScale({2, 2, 1});
  parent.transform.SetLocalAngle(90.0f);
  child.transform.SetLocalPosition({1, 0, 0});
  const glm::vec3 p = child.transform.Position();
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.y, 2.0f, 1e-5f);
  child.transform.SetPosition({0, 0, 0});
  EXPECT_NEAR(child.transform.Position().x, 0.0f, 1e-5f);
  EXPECT_NEAR(child.transform.Position().y, 0.0f, 1e-5f);
  EXPECT_NEAR(parent.transform.LocalAngle(), 90.0f, 1e-4f);
  child.SetParent(nullptr, true);
  EXPECT_NEAR(child.transform.localScale().x, 2.0f, 1e-5f);
}

// Every way of changing an object sets its own change flag, and a watcher
// hears only of the first change after the flags were cleared.
TEST(Transform, EveryChangeSetsItsFlagAndTellsTheWatcherOnce) {
  struct Counter : TransformWatcher {
    int told = 0;
    void OnTransformChanged(Transform&) override { ++told; }
  };
  struct Case {
    const char* what;
    std::function<void(GameObject&, GameObject&)> change;
    uint8_t flag;
  };
  const std::vector<Case> cases = {
      {"local position", [](GameObject& o, GameObject&) { o.transform.SetLocalPosition({1, 2, 3}); },
       Transform::kPositionChanged},
      {"world position", [](GameObject& o, GameObject&) { o.transform.SetPosition({4, 5, 0}); },
       Transform::kPositionChanged},
      {"same position again", [](GameObject& o, GameObject&) { o.transform.SetLocalPosition(o.transform.localPosition()); },
       Transform::kPositionChanged},
      {"local rotation", [](GameObject& o, GameObject&) { o.transform.SetLocalRotation(glm::quat(0, 0, 0, 1)); },
       Transform::kRotationChanged},
      {"angle", [](GameObject& o, GameObject&) { o.transform.SetLocalAngle(30.0f); }, Transform::kRotationChanged},
      {"world rotation", [](GameObject& o, GameObject&) { o.transform.SetRotation(glm::quat(0, 0, 0, 1)); },
       Transform::kRotationChanged},
      {"scale", [](GameObject& o, GameObject&) { o.transform.SetLocalScale({2, 2, 1}); }, Transform::kScaleChanged},
      {"parent", [](GameObject& o, GameObject& p) { o.SetParent(&p); }, Transform::kParentChanged},
      {"parent keeping the world", [](GameObject& o, GameObject& p) { o.SetParent(&p, true); },
       Transform::kParentChanged | Transform::kPositionChanged | Transform::kRotationChanged |
           Transform::kScaleChanged},
      {"layer", [](GameObject& o, GameObject&) { o.SetLayer(7); }, Transform::kLayerChanged},
      {"active", [](GameObject& o, GameObject&) { o.SetActive(false); }, Transform::kActiveChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    GameObject& parent = engine.CreateObject("p");
    parent.transform.SetLocalPosition({10, 0, 0});
    GameObject& o = engine.CreateObject("o");
    Counter watcher;
    o.transform.ClearChanges();
    o.transform.SetWatcher(&watcher);
    c.change(o, parent);
    EXPECT_EQ(o.transform.changes(), c.flag);
    EXPECT_EQ(watcher.told, 1);
    o.transform.SetLocalPosition({9, 9, 0});  // flags already set: not told again
    EXPECT_EQ(watcher.told, 1);
    o.transform.ClearChanges();
    o.transform.SetLocalScale({3, 3, 1});
    EXPECT_EQ(watcher.told, 2);
    EXPECT_EQ(o.transform.changes(), Transform::kScaleChanged);
    o.transform.SetWatcher(nullptr);
  }
}

// Under a root at rest (the game's folders of blobs and items) the world
// position comes back to the bit as the matrix product gives it, signed zeros
// and the extremes included; any other parent goes through the product.
TEST(Transform, WorldPositionUnderARootAtRestIsThePreciseProduct) {
  Engine engine;
  GameObject& root = engine.CreateObject("root");
  GameObject& child = engine.CreateObject("child", &root);
  const float values[] = {0.0f, -0.0f, 1e-45f, -3.5f, 1e-38f, 3.4e38f, -1234.5678f};
  const auto bitsOf = [](glm::vec3 v) {
    return std::vector<uint32_t>{std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y),
                                 std::bit_cast<uint32_t>(v.z)};
  };
  for (const glm::vec3 parentAt : {glm::vec3(0.0f), glm::vec3(-0.0f, 0.0f, 0.0f), glm::vec3(2.0f, 0.0f, 0.0f)}) {
    root.transform.SetLocalPosition(parentAt);
    for (const float x : values) {
      for (const float y : values) {
        child.transform.SetLocalPosition({x, y, -0.0f});
        const glm::vec3 product(root.transform.WorldMatrix() * glm::vec4(child.transform.localPosition(), 1.0f));
        ASSERT_EQ(bitsOf(child.transform.Position()), bitsOf(product)) << x << ", " << y << " under " << parentAt.x;
      }
    }
  }
}

class Manager : public Component, public SingleInstance<Manager> {
 public:
  Manager() : SingleInstance(this) {}
};

TEST(SingleInstance, TheFirstOneConstructedWins) {
  Engine engine;
  Manager& first = engine.CreateObject("m1").AddComponent<Manager>();
  GameObject& second = engine.CreateObject("m2");
  second.AddComponent<Manager>();
  EXPECT_EQ(Manager::instance, &first);
  engine.Destroy(second);  // destroying a later one leaves the first in place
  engine.RunFrame(0.016f);
  EXPECT_EQ(Manager::instance, &first);
  engine.Destroy(first.gameObject());
  engine.RunFrame(0.016f);
  EXPECT_EQ(Manager::instance, nullptr);
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

// The engine walks only components that override a moment; an override in a
// base between Component and the concrete class counts too.
struct TicksInBase : Component {
  int ticks = 0;
  void Update() override { ++ticks; }
};
struct Derived : TicksInBase {};

TEST(Moments, OverridesInAnIntermediateBaseAreCalled) {
  Engine engine;
  auto& d = engine.CreateObject("d").AddComponent<Derived>();
  for (int i = 0; i < 3; ++i) engine.RunFrame(0.016f);
  EXPECT_EQ(d.ticks, 3);
}

}  // namespace
}  // namespace orb

// Reentrancy and lifetime: handlers that do surprising things at awkward moments.
namespace orb {
namespace {

struct AddsInOnDestroy : Component {
  void OnDestroy() override { gameObject().AddComponent<AddsInOnDestroy>(); }
};

TEST(Lifetime, ComponentsAddedWhileAnObjectDiesStayInert) {
  Engine engine;
  GameObject& go = engine.CreateObject("dying");
  for (int i = 0; i < 8; ++i) go.AddComponent<AddsInOnDestroy>();  // enough to make the list grow
  engine.Destroy(go);
  engine.RunFrame(0.016f);
  EXPECT_EQ(engine.Find("dying", true), nullptr);
}

struct StartsOnUnwind {
  Component* owner;
  int* started;
  ~StartsOnUnwind() {
    // The routine's frame is being destroyed: starting another must be safe.
    owner->StartRoutine([](int& n) -> Routine {
      ++n;
      co_await NextFrame{};
    }(*started));
  }
};

TEST(Lifetime, ARoutineLocalsDestructorMayCallBackIntoTheEngine) {
  Engine engine;
  GameObject& go = engine.CreateObject("a");
  GameObject& other = engine.CreateObject("b");
  auto& starter = other.AddComponent<Recorder>("b");
  auto& r = go.AddComponent<Recorder>("a");
  int started = 0;
  r.StartRoutine([](Component& owner, int& n) -> Routine {
    StartsOnUnwind guard{&owner, &n};
    co_await WaitSeconds{10.0f};
  }(starter, started));
  go.SetActive(false);
  engine.RunFrame(0.016f);
  engine.RunFrame(0.016f);
  EXPECT_EQ(started, 1);
}

TEST(Lifetime, ATimedCallOnADestroyedComponentIsRefused) {
  Engine engine;
  GameObject& parent = engine.CreateObject("parent");
  GameObject& child = engine.CreateObject("child", &parent);
  auto& childRecorder = child.AddComponent<Recorder>("child");
  struct InvokesOnDestroy : Component {
    Recorder* target = nullptr;
    int* fired = nullptr;
    void OnDestroy() override {
      int* f = fired;
      target->Invoke("late", 0.0f, [f] { ++*f; });
    }
  };
  int fired = 0;
  auto& parentHandler = parent.AddComponent<InvokesOnDestroy>();
  parentHandler.target = &childRecorder;  // destroyed first: children go first
  parentHandler.fired = &fired;
  engine.Destroy(parent);
  for (int i = 0; i < 3; ++i) engine.RunFrame(0.016f);
  EXPECT_EQ(fired, 0);
}

TEST(Lifetime, ATemplateBuiltInAwakeDoesNotRepeatAwake) {
  Engine engine;
  struct BuildsInAwake : Component {
    int awakes = 0;
    void Awake() override {
      ++awakes;
      Engine::BuildScope scope(gameObject().engine());
      engine().CreateObject("part", &gameObject()).AddComponent<Recorder>("part");
    }
    Engine& engine() { return gameObject().engine(); }
  };
  BuildsInAwake* builder = nullptr;
  {
    Engine::BuildScope scope(engine);
    builder = &engine.CreateObject("root").AddComponent<BuildsInAwake>();
  }
  EXPECT_EQ(builder->awakes, 1);
  EXPECT_NE(engine.Find("part"), nullptr);
}

TEST(Lifetime, EnginesMayBeDestroyedInAnyOrder) {
  auto a = std::make_unique<Engine>();
  auto b = std::make_unique<Engine>();
  a.reset();
  EXPECT_EQ(Engine::Current(), b.get());
  b->RunFrame(0.5f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.25f);
  b.reset();
  EXPECT_EQ(Engine::Current(), nullptr);
}

TEST(Lifetime, RoutinesWaitOnTheirOwnEnginesClock) {
  Engine a;
  std::vector<float> log;
  auto& r = a.CreateObject("a").AddComponent<Recorder>("a");
  r.StartRoutine(Wait(1.0f, log));
  Engine b;  // now current; its clock must not drive a's routine
  for (int i = 0; i < 10; ++i) b.RunFrame(0.25f);
  for (int i = 0; i < 3; ++i) a.RunFrame(0.25f);
  EXPECT_TRUE(log.empty());
  a.RunFrame(0.25f);
  EXPECT_EQ(log.size(), 1u);
}

TEST(Lifetime, AFrameLengthThatIsNotANumberCountsAsZero) {
  Engine engine;
  engine.RunFrame(std::numeric_limits<float>::quiet_NaN());
  engine.RunFrame(0.1f);
  EXPECT_NEAR(engine.GameTime(), 0.1, 1e-6);
}

TEST(Transform, AParentScaledToNothingLeavesTheChildsPositionAlone) {
  Engine engine;
  GameObject& parent = engine.CreateObject("p");
  GameObject& child = engine.CreateObject("c", &parent);
  child.transform.SetLocalPosition({1, 2, 0});
  parent.transform.SetLocalScale({0, 0, 1});
  child.transform.SetPosition({5, 5, 0});
  EXPECT_EQ(child.transform.localPosition(), glm::vec3(1, 2, 0));
}

}  // namespace
}  // namespace orb
