#pragma once
// The engine: owns every object, runs the frame, schedules timed calls and
// routines, loads scenes.
//
// Frame order (RunFrame), fixed and relied on by the game:
//   1. scene swap, if a load was requested on an earlier frame (systems:
//      OnFrameEnd before the old scene's objects are freed)
//   2. input                      (systems: OnInput)
//   3. Start of new components
//   4. physics steps: for each fixed step due, FixedUpdate of every component,
//      then the world step and its contact callbacks (systems: OnPhysicsStep)
//   5. Start of components added meanwhile, then Update
//   6. timed calls due, in order of due time then registration
//   7. routines whose wait is over
//   8. LateUpdate
//   9. render                     (systems: OnRender, with the interpolation factor)
//  10. objects destroyed during the frame are freed (systems: OnFrameEnd first)
//
// Objects created while a BuildScope is open (scene building, templates) get
// Awake and OnEnable only when the outermost scope closes, so a component may
// look up its children in Awake.
#include <array>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace orb {

struct EngineConfig {
  float fixedDeltaTime = 1.0f / 60.0f;
  // Physics steps run in one frame at most; time beyond is dropped so a slow
  // frame cannot snowball into slower ones.
  int maxPhysicsStepsPerFrame = 8;
  // A frame longer than this counts as this long (a stall, a debugger stop).
  float maxDeltaTime = 0.25f;
  // The per-frame walks skip a component they found idle (disabled, inactive,
  // not started) without reading it, until something could have made it
  // live again. On: every walk reads every component instead (tests compare).
  bool checkEveryComponent = false;
};

// A platform service that takes part in the frame (physics, input, renderer).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void OnInput() {}
  virtual void OnPhysicsStep(float /*fixedDeltaTime*/) {}
  virtual void OnRender(float /*interpolation*/) {}
  virtual void OnFrameEnd() {}
};

struct SceneLoad {
  int buildIndex = -1;
  bool isDone = false;
};

struct FrameCounters {
  long frames = 0;
  long physicsSteps = 0;
  long droppedPhysicsSteps = 0;
};

// Where the last frame's time went, in microseconds, when phase timing is on
// (Engine::SetPhaseTiming): for looking at slow frames one by one.
struct FramePhases {
  double sceneSwapUs = 0.0;
  double inputAndStartsUs = 0.0;
  double physicsUs = 0.0;  // FixedUpdate and the world steps, contacts included
  double updateUs = 0.0;   // Start of components added meanwhile, then Update
  double timedCallsUs = 0.0;
  double routinesUs = 0.0;
  double lateUpdateUs = 0.0;
  double renderAndEndUs = 0.0;
  long timedCallsRun = 0;
  long componentsStarted = 0;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine in use (the last one constructed that still lives).
  static Engine* Current();

  // ---- objects
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Frees the object and its children at the end of the frame.
  void Destroy(GameObject& object);
  // Takes one component off at once (OnDisable, OnDestroy); it gets no more
  // moments or calls and is freed with its object.
  void DestroyComponent(Component& component);
  // Keeps a root object (and its children) across scene loads.
  void MarkPersistent(GameObject& object);
  // First object with that name in creation order; inactive ones on request.
  GameObject* Find(std::string_view name, bool includeInactive = false) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag, bool includeInactive = false) const;
  std::vector<GameObject*> RootObjects() const;
  size_t ObjectCount() const { return objects_.size(); }

  // Defers Awake/OnEnable of everything created until the outermost scope ends.
  class BuildScope {
   public:
    explicit BuildScope(Engine& engine);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Engine& engine_;
  };

  // ---- scenes
  using SceneBuilder = std::function<void(Engine&)>;
  void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
  // Starts loading; the swap happens at the start of the next frame.
  std::shared_ptr<SceneLoad> LoadSceneAsync(int buildIndex);
  int ActiveSceneIndex() const { return activeScene_; }
  std::string ActiveSceneName() const;
  // The game shows another screen in this frame (a match starts, the menu
  // comes back; a scene load counts as one too). What the screen before drew
  // is not drawn again soon, so renderers let go of its pictures before they
  // make the new screen's instead of holding both at once.
  void MarkNewScreen() { ++screens_; }
  uint64_t ScreenCount() const { return screens_; }

  // ---- systems (not owned; remove before they die)
  void AddSystem(EngineSystem& system);
  void RemoveSystem(EngineSystem& system);

  // ---- the frame
  void RunFrame(float frameSeconds);
  // The window's focus changes; OnApplicationFocus on every active component.
  void SetFocus(bool hasFocus);
  bool HasFocus() const { return hasFocus_; }
  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  // Frames per second the windowed loop aims at (0 = as the display allows).
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int TargetFrameRate() const { return targetFrameRate_; }

  const EngineConfig& Config() const { return config_; }
  void SetFixedDeltaTime(float seconds);
  const FrameCounters& Counters() const { return counters_; }
  // Times the phases of each frame from now on (a few clock reads a frame).
  void SetPhaseTiming(bool on) { timePhases_ = on; }
  const FramePhases& LastFramePhases() const { return phases_; }

  // ---- time (Time.h reads these)
  float DeltaTime() const { return deltaTime_; }
  float FixedDeltaTime() const { return config_.fixedDeltaTime; }
  double GameTime() const { return time_; }
  long FrameCount() const { return frameCount_; }
  // Fraction of a fixed step since the last physics state, for drawing.
  float PhysicsInterpolation() const { return interpolation_; }
  bool InPhysicsStep() const { return inPhysicsStep_; }

 private:
  friend class GameObject;
  friend class Component;
  using TimedCall = detail::TimedCall;
  struct RoutineEntry;
  // A moment list's entry carries the component's idle mark's place, so a
  // walk passes over an idle component without touching its memory.
  struct WalkEntry {
    Component* component;
    uint32_t mark;
  };

  void OnAttached(Component& component);
  void Sync(Component& component);
  void SyncObject(GameObject& object);
  void AfterHierarchyChange(std::vector<GameObject*>& changed);
  // An empty list for one activity change, lent until ReturnChangeList; a
  // handler may change another object's activity while one is reported, so
  // each nesting level has its own (kept, so a change allocates nothing).
  std::vector<GameObject*>& BorrowChangeList();
  void ReturnChangeList() { --changeDepth_; }
  void RunStarts();
  template <typename Fn>
  void ForEachLive(std::vector<WalkEntry>& list, Fn&& fn);
  void RunTimedCalls();
  void RunRoutines();
  void ResumeRoutine(RoutineEntry& entry);
  void StopRoutinesOfInactive();
  void DestroyEndedRoutines();
  void AddCall(Component& owner, std::string name, float delay, float period, bool repeating,
               std::function<void()> fn);
  void CancelCallsOf(Component& component, std::string_view name, bool allNames);
  void ForgetComponent(Component& component);
  void DestroyNow(GameObject& object);
  void FreeDestroyed();
  void SwapScene();

  EngineConfig config_;

  std::vector<std::unique_ptr<GameObject>> objects_;
  // Creation order; nullptr after destroy until compacted. The moment lists
  // hold only the components that override that moment.
  std::vector<Component*> components_;
  std::vector<WalkEntry> updaters_;
  std::vector<WalkEntry> fixedUpdaters_;
  std::vector<WalkEntry> lateUpdaters_;
  // One byte per component (Component::mark_): 0 once a walk found it idle,
  // 1 again as soon as it may be live (Sync, which every enable and
  // activation goes through, and its Start). Places of destroyed components
  // are reused after the frame's compaction.
  std::vector<uint8_t> liveMarks_;
  std::vector<uint32_t> freeMarks_;
  std::vector<uint32_t> retiredMarks_;
  void MarkMaybeLive(const Component& component) { liveMarks_[component.mark_] = 1; }
  // Components that never started and became active and enabled since the
  // last walk (duplicates and ones no longer live are skipped then): a walk
  // touches only them, never the components that wait on inactive objects.
  std::vector<Component*> startCandidates_;
  std::vector<Component*> startWalk_;  // the walk in progress
  uint64_t nextSerial_ = 0;
  std::vector<Component*> pendingAwake_;
  std::deque<std::vector<GameObject*>> changeLists_;  // a deque: lent lists stay put
  size_t changeDepth_ = 0;
  int buildDepth_ = 0;
  std::vector<GameObject*> pendingDestroy_;
  bool needsCompaction_ = false;

  // Pending calls: a min-heap on (due time, registration), which owns them;
  // cancelled ones stay in it until they come up or the heap is rebuilt. The
  // key sits in the entry, so ordering reads no call.
  struct HeapEntry {
    double due;
    uint64_t seq;
    std::unique_ptr<TimedCall> call;
  };
  std::vector<HeapEntry> callHeap_;
  // One-shot calls of the same delay come due in the order they were
  // registered: a delay in use has a lane, a queue in (due time,
  // registration) order, so a burst of them (every food item put back
  // schedules its collider) goes in and out without a heap operation each.
  // Repeating calls of one period join that period's lane as they fire again
  // (every brain's two rhythms), whenever that keeps the lane in order.
  // Lanes free up when they run empty; other calls go to the heap. The walk
  // takes the earliest of the heap's top and the lanes' heads.
  struct CallLane {
    double delay = 0.0;
    std::vector<HeapEntry> entries;  // pending from head on
    size_t head = 0;
    bool Empty() const { return head == entries.size(); }
  };
  static constexpr size_t kCallLanes = 8;
  std::array<CallLane, kCallLanes> callLanes_;
  size_t lastLane_ = 0;
  CallLane* LaneFor(double delay, double due);
  // Pending calls cancelled, in the heap or a lane: they stay until they come
  // up or the queues are rebuilt.
  size_t cancelledInHeap_ = 0;
  // The calls taken out for the walk in progress (owned while it runs).
  std::vector<std::unique_ptr<TimedCall>> dueCalls_;
  // Spent and cancelled calls, kept for reuse (as many as were ever pending).
  std::vector<std::unique_ptr<TimedCall>> spareCalls_;
  void Recycle(std::unique_ptr<TimedCall> call);
  // Each component lists its own live calls (Component::calls_).
  uint64_t nextCallSeq_ = 0;
  void PushCall(std::unique_ptr<TimedCall> call);
  // A repeating call after it fired: to its period's lane when it keeps the
  // lane in order, else to the heap. sharedPeriod: the call re-armed just
  // before it in the same walk had the same period.
  void RearmCall(std::unique_ptr<TimedCall> call, bool sharedPeriod);
  void Unlist(TimedCall& call);
  void LinkToOwner(TimedCall& call);
  void UnlinkFromOwner(TimedCall& call);

  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  RoutineId nextRoutineId_ = 1;

  struct SceneInfo {
    std::string name;
    SceneBuilder builder;
  };
  std::map<int, SceneInfo> scenes_;
  std::shared_ptr<SceneLoad> pendingLoad_;
  int activeScene_ = -1;
  uint64_t screens_ = 0;

  std::vector<EngineSystem*> systems_;

  float deltaTime_ = 0.0f;
  double time_ = 0.0;
  double accumulator_ = 0.0;
  long frameCount_ = 0;
  float interpolation_ = 0.0f;
  bool inPhysicsStep_ = false;
  bool hasFocus_ = true;
  bool quitRequested_ = false;
  int targetFrameRate_ = 60;
  FrameCounters counters_;
  bool timePhases_ = false;
  long timedCallsRun_ = 0;
  long componentsStarted_ = 0;
  FramePhases phases_;
};

}  // namespace orb
