#include "platform/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/ObjectArena.h"
#include "platform/core/Prefetch.h"
#include "platform/core/Time.h"

// Sections: engine lifetime · objects · build scopes · scenes · frame ·
// timed calls · routines · destruction · Time.

namespace orb {

namespace detail {
// The scheduler's entry of one started routine (the outermost coroutine).
struct RoutineState {
  const Engine* engine = nullptr;    // whose clock the waits read
  std::coroutine_handle<> current;  // innermost routine, the one to resume
  double wakeTime = 0.0;
  long wakeFrame = 0;
  bool finished = false;
};
}  // namespace detail

struct detail::TimedCall {
  // Calls live in the object arena, near the components they serve.
  static void* operator new(std::size_t bytes) { return object_arena::Allocate(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { object_arena::Release(block, bytes); }

  // What taking a due call out and firing it reads comes first, in one
  // cache line with the function; the owner's list and the name after.
  Component* owner;
  double due;
  uint64_t seq;
  float period;  // repeating calls only; 0 fires on every frame
  bool repeating;
  bool cancelled = false;  // cancelled or spent: no longer listed under its owner
  bool inHeap = false;     // false while taken out for a walk
  std::function<void()> fn;
  // The owner's other pending calls (Component::calls_).
  TimedCall* prevOfOwner = nullptr;
  TimedCall* nextOfOwner = nullptr;
  std::string name;
};

namespace {
// Heap order: the call due first (then registered first) on top.
struct LaterCall {
  template <typename E>
  bool operator()(const E& a, const E& b) const {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
};
}  // namespace

struct Engine::RoutineEntry {
  Component* owner;
  RoutineId id;
  Routine::Handle root;
  detail::RoutineState state;
  bool running = false;
  bool stopped = false;
};

// ---------------------------------------------------------------- coroutine glue

void Routine::promise_type::WaitAwaiter::await_suspend(Handle h) noexcept {
  detail::RoutineState* root = self->root;
  const Engine* engine = root->engine;
  root->current = h;
  root->wakeFrame = (engine ? engine->FrameCount() : 0) + 1;
  root->wakeTime = nextFrameOnly ? 0.0 : (engine ? engine->GameTime() : 0.0) + static_cast<double>(seconds);
}

std::coroutine_handle<> Routine::promise_type::ChildAwaiter::await_suspend(Handle h) noexcept {
  child.promise().root = self->root;
  child.promise().continuation = h;
  self->root->current = child;
  return child;
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    p.root->current = p.continuation;
    return p.continuation;
  }
  p.root->finished = true;
  return std::noop_coroutine();
}

// ---------------------------------------------------------------- engine lifetime

namespace {
// Live engines in creation order; the last one is current. A list rather than
// a chain, so engines may be destroyed in any order.
std::vector<Engine*>& LiveEngines() {
  static std::vector<Engine*> engines;
  return engines;
}
Engine* gCurrent = nullptr;
}  // namespace

Engine::Engine(EngineConfig config) : config_(config) {
  LiveEngines().push_back(this);
  gCurrent = this;
}

Engine::~Engine() {
  // Routine frames first: their locals may still point at objects. Taken out
  // of the list first, since a local's destructor may call back into us.
  std::vector<std::unique_ptr<RoutineEntry>> routines;
  routines.swap(routines_);
  for (auto& r : routines) {
    if (r->root) r->root.destroy();
  }
  routines.clear();
  routines_.clear();
  for (auto& object : objects_) {
    for (auto& c : object->components_) c->calls_ = nullptr;
  }
  callHeap_.clear();
  for (CallLane& lane : callLanes_) lane.entries.clear();
  dueCalls_.clear();
  spareCalls_.clear();
  for (auto& object : objects_) object->destroyed_ = true;
  objects_.clear();
  std::erase(LiveEngines(), this);
  gCurrent = LiveEngines().empty() ? nullptr : LiveEngines().back();
}

Engine* Engine::Current() { return gCurrent; }

// ---------------------------------------------------------------- objects

GameObject& Engine::CreateObject(std::string name, GameObject* parent) {
  objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
  GameObject& object = *objects_.back();
  if (parent) {
    object.parent_ = parent;
    parent->children_.push_back(&object);
    object.activeInHierarchy_ = parent->activeInHierarchy_;
  }
  return object;
}

void Engine::MarkPersistent(GameObject& object) {
  if (object.parent_) {
    Log::Warn("MarkPersistent: '{}' is not a root object; its root is kept instead", object.name);
  }
  GameObject* root = &object;
  while (root->parent_) root = root->parent_;
  root->persistent_ = true;
}

GameObject* Engine::Find(std::string_view name, bool includeInactive) const {
  for (const auto& object : objects_) {
    if (object->destroyed_ || object->name != name) continue;
    if (includeInactive || object->activeInHierarchy_) return object.get();
  }
  return nullptr;
}

std::vector<GameObject*> Engine::FindAllWithTag(std::string_view tag, bool includeInactive) const {
  std::vector<GameObject*> found;
  for (const auto& object : objects_) {
    if (object->destroyed_ || object->tag != tag) continue;
    if (includeInactive || object->activeInHierarchy_) found.push_back(object.get());
  }
  return found;
}

std::vector<GameObject*> Engine::RootObjects() const {
  std::vector<GameObject*> roots;
  for (const auto& object : objects_) {
    if (!object->destroyed_ && !object->parent_) roots.push_back(object.get());
  }
  return roots;
}

void Engine::OnAttached(Component& component) {
  components_.push_back(&component);
  component.serial_ = nextSerial_++;
  if (freeMarks_.empty()) {
    component.mark_ = static_cast<uint32_t>(liveMarks_.size());
    liveMarks_.push_back(1);
  } else {
    component.mark_ = freeMarks_.back();
    freeMarks_.pop_back();
    liveMarks_[component.mark_] = 1;
  }
  const WalkEntry entry{&component, component.mark_};
  if (component.moments_ & detail::kUpdate) updaters_.push_back(entry);
  if (component.moments_ & detail::kFixedUpdate) fixedUpdaters_.push_back(entry);
  if (component.moments_ & detail::kLateUpdate) lateUpdaters_.push_back(entry);
  if (buildDepth_ > 0) {
    pendingAwake_.push_back(&component);
    return;
  }
  component.awoken_ = true;
  component.Awake();
  Sync(component);
}

// Reports the component's active-and-enabled changes, exactly once each.
void Engine::Sync(Component& component) {
  MarkMaybeLive(component);
  if (component.destroyed_) return;
  if (!component.awoken_) return;  // reported when its build scope closes
  const bool now = component.IsActiveAndEnabled();
  if (now == component.wasActiveAndEnabled_) return;
  component.wasActiveAndEnabled_ = now;
  if (now) {
    if (!component.started_) startCandidates_.push_back(&component);
    component.OnEnable();
  } else {
    component.OnDisable();
  }
}

void Engine::SyncObject(GameObject& object) {
  // Index loop: a handler may add components to this object.
  for (size_t i = 0; i < object.components_.size(); ++i) Sync(*object.components_[i]);
}

std::vector<GameObject*>& Engine::BorrowChangeList() {
  if (changeDepth_ == changeLists_.size()) changeLists_.emplace_back();
  std::vector<GameObject*>& list = changeLists_[changeDepth_++];
  list.clear();
  return list;
}

void Engine::AfterHierarchyChange(std::vector<GameObject*>& changed) {
  if (changed.empty()) return;
  // Routines of objects that went inactive stop. Every other routine's
  // object was active when it started and has been since (each activity
  // change comes through here), so the walk of every routine is needed
  // only when one of these objects owns some.
  bool stopSome = false;
  for (const GameObject* object : changed) {
    if (object->activeInHierarchy_) continue;
    for (const auto& c : object->components_) {
      if (c->routineCount_ > 0) stopSome = true;
    }
  }
  if (stopSome) StopRoutinesOfInactive();
  for (GameObject* object : changed) {
    if (!object->destroyed_) SyncObject(*object);
  }
}

// ---------------------------------------------------------------- build scopes

Engine::BuildScope::BuildScope(Engine& engine) : engine_(engine) { ++engine_.buildDepth_; }

Engine::BuildScope::~BuildScope() {
  if (engine_.buildDepth_ > 1) {
    --engine_.buildDepth_;
    return;
  }
  // The depth stays at 1 while Awake runs: objects created there, even in a
  // scope of their own, join the end of this queue.
  for (size_t i = 0; i < engine_.pendingAwake_.size(); ++i) {
    Component* c = engine_.pendingAwake_[i];
    if (!c || c->awoken_) continue;
    c->awoken_ = true;
    c->Awake();
  }
  engine_.buildDepth_ = 0;
  std::vector<Component*> awoken;
  awoken.swap(engine_.pendingAwake_);
  for (Component* c : awoken) {
    if (c) engine_.Sync(*c);
  }
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
  scenes_[buildIndex] = SceneInfo{std::move(name), std::move(builder)};
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(int buildIndex) {
  auto load = std::make_shared<SceneLoad>();
  load->buildIndex = buildIndex;
  if (!scenes_.count(buildIndex)) {
    Log::Error("LoadSceneAsync: no scene is registered under build number {}", buildIndex);
    load->isDone = true;
    return load;
  }
  pendingLoad_ = load;
  return load;
}

std::string Engine::ActiveSceneName() const {
  const auto it = scenes_.find(activeScene_);
  return it == scenes_.end() ? std::string{} : it->second.name;
}

void Engine::SwapScene() {
  std::shared_ptr<SceneLoad> load = std::move(pendingLoad_);
  pendingLoad_.reset();
  for (GameObject* root : RootObjects()) {
    if (!root->persistent_) DestroyNow(*root);
  }
  // Freed here, not at the frame's end: systems forget them first, as they
  // do for the objects destroyed during a frame.
  for (EngineSystem* s : systems_) s->OnFrameEnd();
  FreeDestroyed();
  activeScene_ = load->buildIndex;
  MarkNewScreen();
  const SceneInfo& info = scenes_.at(load->buildIndex);
  Log::Info("Scene '{}' (build {}) loaded", info.name, load->buildIndex);
  {
    BuildScope scope(*this);
    info.builder(*this);
  }
  load->isDone = true;
}

// ---------------------------------------------------------------- systems

void Engine::AddSystem(EngineSystem& system) {
  if (std::find(systems_.begin(), systems_.end(), &system) == systems_.end()) systems_.push_back(&system);
}

void Engine::RemoveSystem(EngineSystem& system) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), &system), systems_.end());
}

// ---------------------------------------------------------------- frame

template <typename Fn>
void Engine::ForEachLive(std::vector<WalkEntry>& list, Fn&& fn) {
  // Components added during the walk wait for the next walk; destroyed ones
  // are skipped. One found idle is marked so and passed over unread until
  // Sync or its Start marks it again: becoming live goes through one of them
  // (an enable, an activation of it or an ancestor, the first Start).
  const size_t count = list.size();
  const bool everyComponent = config_.checkEveryComponent;
  for (size_t i = 0; i < count; ++i) {
    const WalkEntry entry = list[i];
    if (!everyComponent && !liveMarks_[entry.mark]) continue;
    Component* c = entry.component;
    if (c && c->started_ && c->IsActiveAndEnabled()) {
      fn(*c);
    } else {
      liveMarks_[entry.mark] = 0;
    }
  }
}

void Engine::RunStarts() {
  // In creation order, as a walk over every component that never started
  // would go. Start may add components (they come later in that order and
  // are started in this walk if live), make others live (started in this
  // walk when they come later, else by the next walk) or destroy them
  // (ForgetComponent clears their slot).
  if (startCandidates_.empty()) return;
  const auto byCreation = [](const Component* a, const Component* b) { return a->serial_ < b->serial_; };
  startWalk_.swap(startCandidates_);
  startCandidates_.clear();
  std::sort(startWalk_.begin(), startWalk_.end(), byCreation);
  for (size_t i = 0; i < startWalk_.size(); ++i) {
    Component* c = startWalk_[i];
    if (!c || c->started_ || !c->awoken_ || !c->IsActiveAndEnabled()) continue;
    c->started_ = true;
    MarkMaybeLive(*c);
    ++componentsStarted_;
    c->Start();
    if (startCandidates_.empty()) continue;
    // Raised by that Start: the ones ahead of the walk join it in order,
    // the ones behind it wait for the next walk.
    size_t kept = 0;
    for (Component* raised : startCandidates_) {
      if (raised->serial_ > c->serial_) {
        const auto rest = startWalk_.begin() + static_cast<std::ptrdiff_t>(i + 1);
        startWalk_.insert(std::upper_bound(rest, startWalk_.end(), raised, byCreation), raised);
      } else {
        startCandidates_[kept++] = raised;
      }
    }
    startCandidates_.resize(kept);
  }
  startWalk_.clear();
}

void Engine::SetFixedDeltaTime(float seconds) {
  if (!(seconds > 0.0f)) {
    Log::Error("SetFixedDeltaTime: the step must be positive (got {})", seconds);
    return;
  }
  config_.fixedDeltaTime = seconds;
}

namespace {
// Reads the clock only while phase timing is on; Lap gives the microseconds
// since the previous lap.
class PhaseClock {
 public:
  explicit PhaseClock(bool on) : on_(on) {
    if (on_) last_ = std::chrono::steady_clock::now();
  }
  double Lap() {
    if (!on_) return 0.0;
    const auto now = std::chrono::steady_clock::now();
    const double us = std::chrono::duration<double, std::micro>(now - last_).count();
    last_ = now;
    return us;
  }

 private:
  bool on_;
  std::chrono::steady_clock::time_point last_{};
};
}  // namespace

void Engine::RunFrame(float frameSeconds) {
  PhaseClock clock(timePhases_);
  FramePhases phases;
  const long callsBefore = timedCallsRun_;
  const long startsBefore = componentsStarted_;
  if (pendingLoad_) SwapScene();
  phases.sceneSwapUs = clock.Lap();

  if (!std::isfinite(frameSeconds)) {
    Log::Error("RunFrame: frame length {} is not a number; counted as 0", frameSeconds);
    frameSeconds = 0.0f;
  }
  deltaTime_ = std::clamp(frameSeconds, 0.0f, config_.maxDeltaTime);
  time_ += deltaTime_;
  ++frameCount_;
  ++counters_.frames;

  for (EngineSystem* s : systems_) s->OnInput();
  RunStarts();
  phases.inputAndStartsUs = clock.Lap();

  const double step = config_.fixedDeltaTime;
  accumulator_ += deltaTime_;
  int steps = 0;
  // The tolerance absorbs rounding, so 60 frames of 1/60 s give 60 steps.
  while (accumulator_ + 1e-7 >= step) {
    if (steps == config_.maxPhysicsStepsPerFrame) {
      const double dropped = std::floor((accumulator_ + 1e-7) / step);
      counters_.droppedPhysicsSteps += static_cast<long>(dropped);
      accumulator_ -= dropped * step;
      break;
    }
    const float frameDelta = deltaTime_;
    deltaTime_ = config_.fixedDeltaTime;
    inPhysicsStep_ = true;
    ForEachLive(fixedUpdaters_, [](Component& c) { c.FixedUpdate(); });
    for (EngineSystem* s : systems_) s->OnPhysicsStep(config_.fixedDeltaTime);
    inPhysicsStep_ = false;
    deltaTime_ = frameDelta;
    accumulator_ -= step;
    ++steps;
    ++counters_.physicsSteps;
    RunStarts();
  }
  if (accumulator_ < 0.0) accumulator_ = 0.0;
  interpolation_ = static_cast<float>(std::clamp(accumulator_ / step, 0.0, 1.0));
  phases.physicsUs = clock.Lap();

  RunStarts();
  ForEachLive(updaters_, [](Component& c) { c.Update(); });
  phases.updateUs = clock.Lap();
  RunTimedCalls();
  phases.timedCallsUs = clock.Lap();
  RunRoutines();
  phases.routinesUs = clock.Lap();
  ForEachLive(lateUpdaters_, [](Component& c) { c.LateUpdate(); });
  phases.lateUpdateUs = clock.Lap();

  for (EngineSystem* s : systems_) s->OnRender(interpolation_);
  for (EngineSystem* s : systems_) s->OnFrameEnd();
  FreeDestroyed();
  phases.renderAndEndUs = clock.Lap();
  if (timePhases_) {
    phases.timedCallsRun = timedCallsRun_ - callsBefore;
    phases.componentsStarted = componentsStarted_ - startsBefore;
    phases_ = phases;
  }
}

void Engine::SetFocus(bool hasFocus) {
  if (hasFocus_ == hasFocus) return;
  hasFocus_ = hasFocus;
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c && c->awoken_ && c->IsActiveAndEnabled()) c->OnApplicationFocus(hasFocus);
  }
}

// ---------------------------------------------------------------- timed calls

void Component::Invoke(std::string name, float delay, std::function<void()> fn) {
  object_->engine().AddCall(*this, std::move(name), delay, 0.0f, false, std::move(fn));
}

void Component::InvokeRepeating(std::string name, float delay, float period, std::function<void()> fn) {
  object_->engine().AddCall(*this, std::move(name), delay, period, true, std::move(fn));
}

void Engine::AddCall(Component& owner, std::string name, float delay, float period, bool repeating,
                     std::function<void()> fn) {
  if (owner.destroyed_) {
    Log::Warn("Invoke: '{}' on a destroyed component of '{}' is ignored", name, owner.object_->name);
    return;
  }
  std::unique_ptr<TimedCall> call;
  if (spareCalls_.empty()) {
    call = std::make_unique<TimedCall>();
  } else {
    call = std::move(spareCalls_.back());
    spareCalls_.pop_back();
  }
  call->owner = &owner;
  call->name = std::move(name);
  call->due = time_ + std::max(0.0, static_cast<double>(delay));
  call->period = std::max(0.0f, period);  // a repeating call without a period fires every frame
  call->repeating = repeating;
  call->fn = std::move(fn);
  call->seq = nextCallSeq_++;
  call->cancelled = false;
  LinkToOwner(*call);
  if (!repeating) {
    if (CallLane* lane = LaneFor(std::max(0.0, static_cast<double>(delay)), call->due)) {
      call->inHeap = true;
      const double due = call->due;
      const uint64_t seq = call->seq;
      lane->entries.push_back(HeapEntry{due, seq, std::move(call)});
      return;
    }
  }
  PushCall(std::move(call));
}

Engine::CallLane* Engine::LaneFor(double delay, double due) {
  // A burst registers one delay many times over: its lane is tried first.
  if (CallLane& last = callLanes_[lastLane_]; !last.Empty() && last.delay == delay) {
    return last.entries.back().due <= due ? &last : nullptr;
  }
  CallLane* spare = nullptr;
  for (CallLane& lane : callLanes_) {
    if (lane.Empty()) {
      if (!spare) spare = &lane;
      continue;
    }
    // Later registrations of a delay come due no earlier: the lane stays in order.
    if (lane.delay == delay) {
      lastLane_ = static_cast<size_t>(&lane - callLanes_.data());
      return lane.entries.back().due <= due ? &lane : nullptr;
    }
  }
  if (spare) {
    spare->delay = delay;
    spare->entries.clear();
    spare->head = 0;
    lastLane_ = static_cast<size_t>(spare - callLanes_.data());
  }
  return spare;
}

void Engine::PushCall(std::unique_ptr<TimedCall> call) {
  call->inHeap = true;
  const double due = call->due;
  const uint64_t seq = call->seq;
  callHeap_.push_back(HeapEntry{due, seq, std::move(call)});
  std::push_heap(callHeap_.begin(), callHeap_.end(), LaterCall{});
}

void Engine::RearmCall(std::unique_ptr<TimedCall> call, bool sharedPeriod) {
  // Calls of one period fire in (due time, registration) order and come due
  // again one period later, mostly in that same order: such a call joins its
  // period's lane when it goes after the lane's last entry (it keeps its
  // registration, so one re-armed out of order goes to the heap). A period
  // gets a lane only when two of its calls re-arm one after the other in a
  // walk (a rhythm many components share), and only while more than half
  // the lanes are free, so single calls never hold the one-shots' lanes.
  const double due = call->due;
  const uint64_t seq = call->seq;
  const double period = static_cast<double>(call->period);
  CallLane* target = nullptr;
  if (call->period > 0.0f) {
    CallLane* spare = nullptr;
    size_t spares = 0;
    for (CallLane& lane : callLanes_) {
      if (lane.Empty()) {
        if (!spare) spare = &lane;
        ++spares;
      } else if (lane.delay == period) {
        target = &lane;
        break;
      }
    }
    if (target) {
      if (!LaterCall{}(HeapEntry{due, seq, nullptr}, target->entries.back())) target = nullptr;
    } else if (sharedPeriod && spares * 2 > kCallLanes) {
      target = spare;
      target->delay = period;
      target->entries.clear();
      target->head = 0;
    }
  }
  if (!target) {
    PushCall(std::move(call));
    return;
  }
  call->inHeap = true;
  target->entries.push_back(HeapEntry{due, seq, std::move(call)});
}

void Engine::Recycle(std::unique_ptr<TimedCall> call) {
  // Its function goes now, as the call would; the rest is kept for the next
  // Invoke, so the timed calls of a running game allocate nothing.
  call->fn = nullptr;
  spareCalls_.push_back(std::move(call));
}

void Engine::LinkToOwner(TimedCall& call) {
  TimedCall*& head = call.owner->calls_;
  call.prevOfOwner = nullptr;
  call.nextOfOwner = head;
  if (head) head->prevOfOwner = &call;
  head = &call;
}

void Engine::UnlinkFromOwner(TimedCall& call) {
  if (call.prevOfOwner) {
    call.prevOfOwner->nextOfOwner = call.nextOfOwner;
  } else {
    call.owner->calls_ = call.nextOfOwner;
  }
  if (call.nextOfOwner) call.nextOfOwner->prevOfOwner = call.prevOfOwner;
  call.prevOfOwner = call.nextOfOwner = nullptr;
}

void Engine::Unlist(TimedCall& call) {
  call.cancelled = true;
  UnlinkFromOwner(call);
}

void Component::CancelInvoke(std::string_view name) { object_->engine().CancelCallsOf(*this, name, false); }

void Component::CancelInvoke() { object_->engine().CancelCallsOf(*this, {}, true); }

bool Component::IsInvoking(std::string_view name) const {
  for (const detail::TimedCall* call = calls_; call; call = call->nextOfOwner) {
    if (call->name == name) return true;
  }
  return false;
}

void Engine::CancelCallsOf(Component& component, std::string_view name, bool allNames) {
  for (TimedCall* call = component.calls_; call;) {
    TimedCall* next = call->nextOfOwner;
    if (allNames || call->name == name) {
      call->cancelled = true;
      if (call->inHeap) ++cancelledInHeap_;
      UnlinkFromOwner(*call);
    }
    call = next;
  }
}

namespace {
// How far the timed-call walk asks ahead: the calls of a lane, the calls'
// owners, the owners' objects.
constexpr size_t kCallsAhead = 8, kOwnersAhead = 4, kObjectsAhead = 2;
}  // namespace

void Engine::RunTimedCalls() {
  // The calls due now, in order of due time then registration, taken out
  // first: calls registered by the walk wait for the next frame.
  dueCalls_.clear();
  for (;;) {
    const HeapEntry* first = callHeap_.empty() ? nullptr : &callHeap_.front();
    CallLane* from = nullptr;
    for (CallLane& lane : callLanes_) {
      if (lane.Empty()) continue;
      const HeapEntry& e = lane.entries[lane.head];
      if (!first || e.due < first->due || (e.due == first->due && e.seq < first->seq)) {
        first = &e;
        from = &lane;
      }
    }
    if (!first || first->due > time_ + 1e-9) break;
    std::unique_ptr<TimedCall> call;
    if (from) {
      // The lane's later calls are taken out in this order: ask ahead for them.
      if (const size_t ahead = from->head + kCallsAhead; ahead < from->entries.size()) {
        PrefetchLine(from->entries[ahead].call.get());
      }
      call = std::move(from->entries[from->head++].call);
      if (from->Empty()) {
        from->entries.clear();
        from->head = 0;
      } else if (from->head > 64 && from->head * 2 > from->entries.size()) {
        // A lane that never runs dry: the taken-out front goes now and then.
        from->entries.erase(from->entries.begin(), from->entries.begin() + static_cast<std::ptrdiff_t>(from->head));
        from->head = 0;
      }
    } else {
      std::pop_heap(callHeap_.begin(), callHeap_.end(), LaterCall{});
      call = std::move(callHeap_.back().call);
      callHeap_.pop_back();
    }
    call->inHeap = false;
    if (call->cancelled) {
      --cancelledInHeap_;
      Recycle(std::move(call));
      continue;
    }
    dueCalls_.push_back(std::move(call));
  }
  // Entries live until the walk ends, so a call may register or cancel others
  // (itself included) while it runs. Index loop: the walk never adds to the list.
  // The owners a few calls ahead are asked for, and their objects nearer.
  for (size_t i = 0; i < dueCalls_.size(); ++i) {
    if (i + kOwnersAhead < dueCalls_.size()) PrefetchBytes(dueCalls_[i + kOwnersAhead]->owner, 128);
    if (i + kObjectsAhead < dueCalls_.size()) {
      const Component* owner = dueCalls_[i + kObjectsAhead]->owner;
      if (!owner->destroyed_) PrefetchBytes(owner->object_, sizeof(Transform) + 24);
    }
    TimedCall* call = dueCalls_[i].get();
    if (call->cancelled) continue;
    ++timedCallsRun_;
    if (!call->repeating) {
      Unlist(*call);  // a one-shot is spent once it starts
      call->fn();
      continue;
    }
    call->due = call->period > 0.0f ? call->due + call->period : time_;
    if (call->due <= time_ + 1e-9 && call->period > 0.0f) {
      // Far behind (a long frame): fire once now and resume the rhythm from here.
      call->due = time_ + call->period;
    }
    call->fn();
  }
  float lastPeriod = -1.0f;
  for (auto& call : dueCalls_) {
    if (!call->cancelled) {
      // Only repeating calls are still live.
      const float period = call->period;
      RearmCall(std::move(call), period == lastPeriod);
      lastPeriod = period;
    } else {
      Recycle(std::move(call));
    }
  }
  dueCalls_.clear();
  // Many cancelled calls far in the future: drop them in one pass.
  size_t pending = callHeap_.size();
  for (const CallLane& lane : callLanes_) pending += lane.entries.size() - lane.head;
  if (cancelledInHeap_ > 64 && cancelledInHeap_ * 2 > pending) {
    const auto drop = [this](std::vector<HeapEntry>& entries, size_t from) {
      for (size_t i = from; i < entries.size(); ++i) {
        if (entries[i].call->cancelled) Recycle(std::move(entries[i].call));
      }
      entries.erase(std::remove_if(entries.begin() + static_cast<std::ptrdiff_t>(from), entries.end(),
                                   [](const HeapEntry& entry) { return entry.call == nullptr; }),
                    entries.end());
    };
    drop(callHeap_, 0);
    std::make_heap(callHeap_.begin(), callHeap_.end(), LaterCall{});
    for (CallLane& lane : callLanes_) {
      drop(lane.entries, lane.head);  // the order of what stays is kept
      if (lane.Empty()) {
        lane.entries.clear();
        lane.head = 0;
      }
    }
    cancelledInHeap_ = 0;
  }
}

// ---------------------------------------------------------------- routines

RoutineId Component::StartRoutine(Routine routine) {
  if (!routine.Valid()) return 0;
  if (destroyed_ || !object_->activeInHierarchy()) {
    Log::Warn("StartRoutine: '{}' is inactive; the routine was not started", object_->name);
    return 0;
  }
  Engine& engine = object_->engine();
  auto entry = std::make_unique<Engine::RoutineEntry>();
  entry->owner = this;
  entry->id = engine.nextRoutineId_++;
  entry->root = routine.Release();
  entry->root.promise().root = &entry->state;
  entry->state.engine = &engine;
  entry->state.current = entry->root;
  Engine::RoutineEntry& ref = *entry;
  engine.routines_.push_back(std::move(entry));
  ++routineCount_;
  engine.ResumeRoutine(ref);
  return ref.id;
}

void Component::StopRoutine(RoutineId id) {
  if (routineCount_ == 0) return;
  for (auto& r : object_->engine().routines_) {
    if (r->id == id && r->owner == this) r->stopped = true;
  }
}

void Component::StopAllRoutines() {
  if (routineCount_ == 0) return;
  for (auto& r : object_->engine().routines_) {
    if (r->owner == this) r->stopped = true;
  }
}

void Engine::ResumeRoutine(RoutineEntry& entry) {
  entry.running = true;
  entry.state.current.resume();
  entry.running = false;
}

void Engine::StopRoutinesOfInactive() {
  for (auto& r : routines_) {
    if (!r->owner->object_->activeInHierarchy_) r->stopped = true;
  }
}

void Engine::RunRoutines() {
  // Routines started during the walk ran up to their first wait already.
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineEntry& r = *routines_[i];
    if (r.stopped || r.state.finished || r.running) continue;
    if (frameCount_ < r.state.wakeFrame || time_ + 1e-9 < r.state.wakeTime) continue;
    ResumeRoutine(r);
  }
  DestroyEndedRoutines();
}

void Engine::DestroyEndedRoutines() {
  // Ended entries leave the list before their frames are destroyed: a local's
  // destructor may start, stop or deactivate, which walks the list. Frames
  // are never destroyed while one of them is running.
  std::vector<std::unique_ptr<RoutineEntry>> ended;
  std::erase_if(routines_, [&ended](std::unique_ptr<RoutineEntry>& r) {
    if (r->running || !(r->stopped || r->state.finished)) return false;
    --r->owner->routineCount_;
    ended.push_back(std::move(r));
    return true;
  });
  for (auto& r : ended) r->root.destroy();
}

// ---------------------------------------------------------------- destruction

void Engine::Destroy(GameObject& object) {
  if (object.destroyed_) return;
  if (std::find(pendingDestroy_.begin(), pendingDestroy_.end(), &object) == pendingDestroy_.end()) {
    pendingDestroy_.push_back(&object);
  }
}

void Engine::ForgetComponent(Component& component) {
  CancelCallsOf(component, {}, true);
  if (component.routineCount_ > 0) {
    for (auto& r : routines_) {
      if (r->owner == &component) r->stopped = true;
    }
  }
  if (auto it = std::find(components_.begin(), components_.end(), &component); it != components_.end()) {
    *it = nullptr;
  }
  for (auto* list : {&updaters_, &fixedUpdaters_, &lateUpdaters_}) {
    auto it = std::find_if(list->begin(), list->end(), [&](const WalkEntry& e) { return e.component == &component; });
    if (it != list->end()) it->component = nullptr;
  }
  retiredMarks_.push_back(component.mark_);
  std::erase(startCandidates_, &component);
  std::replace(startWalk_.begin(), startWalk_.end(), &component, static_cast<Component*>(nullptr));
  std::replace(pendingAwake_.begin(), pendingAwake_.end(), &component, static_cast<Component*>(nullptr));
  needsCompaction_ = true;
}

void Engine::DestroyComponent(Component& component) {
  if (component.destroyed_) return;
  if (component.wasActiveAndEnabled_) {
    component.wasActiveAndEnabled_ = false;
    component.OnDisable();
  }
  component.OnDestroy();
  component.destroyed_ = true;
  component.enabled_ = false;
  ForgetComponent(component);
}

void Engine::DestroyNow(GameObject& object) {
  if (object.destroyed_) return;
  // Children first, so every OnDestroy still sees its parent.
  const std::vector<GameObject*> children = object.children_;
  for (GameObject* child : children) DestroyNow(*child);
  object.destroying_ = true;  // from here on nothing new is attached to it
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component* c = object.components_[i].get();
    if (c->destroyed_) continue;
    if (c->wasActiveAndEnabled_) {
      c->wasActiveAndEnabled_ = false;
      c->OnDisable();
    }
    c->OnDestroy();
    c->destroyed_ = true;
    ForgetComponent(*c);
  }
  object.destroyed_ = true;
  if (object.parent_) {
    std::erase(object.parent_->children_, &object);
    object.parent_ = nullptr;
  }
}

void Engine::FreeDestroyed() {
  for (size_t i = 0; i < pendingDestroy_.size(); ++i) DestroyNow(*pendingDestroy_[i]);
  pendingDestroy_.clear();
  if (!needsCompaction_) return;
  needsCompaction_ = false;
  std::erase(components_, nullptr);
  for (auto* list : {&updaters_, &fixedUpdaters_, &lateUpdaters_}) {
    std::erase_if(*list, [](const WalkEntry& e) { return e.component == nullptr; });
  }
  // No entry names a retired mark any more: their places go to new components.
  freeMarks_.insert(freeMarks_.end(), retiredMarks_.begin(), retiredMarks_.end());
  retiredMarks_.clear();
  // Frames of stopped routines of destroyed components go before the objects.
  DestroyEndedRoutines();
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
}

// ---------------------------------------------------------------- Time

float Time::deltaTime() { return gCurrent ? gCurrent->DeltaTime() : 0.0f; }
float Time::fixedDeltaTime() { return gCurrent ? gCurrent->FixedDeltaTime() : 1.0f / 60.0f; }
float Time::time() { return gCurrent ? static_cast<float>(gCurrent->GameTime()) : 0.0f; }
long Time::frameCount() { return gCurrent ? gCurrent->FrameCount() : 0; }

float Time::realtimeSinceStartup() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration<float>(Clock::now() - start).count();
}

}  // namespace orb
