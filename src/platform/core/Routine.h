#pragma once
// Routines: C++20 coroutines started on a component and resumed by the
// engine once per frame, after the timed calls.
//
//   Routine BlinkAnimation() {
//     for (int i = 0; i < 6; ++i) {
//       sprite.enabled = !sprite.enabled;
//       co_await WaitSeconds{0.1f};
//     }
//   }
//   StartRoutine(BlinkAnimation());
//
// A routine may await another routine; the outer one resumes when the inner
// one ends. All routines of an object end when the object or an ancestor is
// deactivated; a routine's frame is destroyed then, so locals' destructors run.
#include <coroutine>
#include <exception>
#include <utility>

namespace orb {

// Waits this many seconds of game time; always at least until the next frame.
struct WaitSeconds {
  float seconds;
};
// Waits until the next frame.
struct NextFrame {};

namespace detail {
struct RoutineState;
}

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    detail::RoutineState* root = nullptr;  // the scheduler's entry of the outermost routine
    std::coroutine_handle<> continuation;  // the routine that awaits this one, if any

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    struct WaitAwaiter {
      promise_type* self;
      float seconds;
      bool nextFrameOnly;
      bool await_ready() noexcept { return false; }
      void await_suspend(Handle h) noexcept;
      void await_resume() noexcept {}
    };
    WaitAwaiter await_transform(WaitSeconds w) { return {this, w.seconds, false}; }
    WaitAwaiter await_transform(NextFrame) { return {this, 0.0f, true}; }

    struct ChildAwaiter {
      Handle child;
      promise_type* self;
      bool await_ready() noexcept { return !child || child.done(); }
      std::coroutine_handle<> await_suspend(Handle h) noexcept;
      void await_resume() noexcept {}
    };
    ChildAwaiter await_transform(Routine&& child) { return {child.handle_, this}; }
    ChildAwaiter await_transform(Routine& child) { return {child.handle_, this}; }
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  // Hands the coroutine over to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Identifies a started routine, to stop it early. 0 means none.
using RoutineId = unsigned long long;

}  // namespace orb
