#pragma once
// A keyed timer service that lives for the whole run, independent of scenes.
// Callers register a named one-shot or repeating timer; TimerRunCode ticks
// the manager once per frame, which advances every timer by the frame time
// and fires the due ones. A key can be registered only once at a time.
#include <functional>
#include <map>
#include <string>

#include "platform/core/Object.h"

namespace orb {

enum class ETimerType { OneShot = 0, Repeated = 1 };

struct MyTimer {
  std::string key;
  float time = 0.0f;     // period (repeating) or delay (one-shot), seconds
  float curTime = 0.0f;  // accumulated since added or last fired
  ETimerType type = ETimerType::OneShot;
  std::function<void()> action;
  bool isDead = false;  // marked for removal; never fires again

  MyTimer(std::string timerKey, float seconds, ETimerType timerType, std::function<void()> callback)
      : key(std::move(timerKey)), time(seconds), type(timerType), action(std::move(callback)) {}
};

class TimerMgr {
 public:
  // The single instance, created on first use.
  static TimerMgr& Instance();

  // False when a timer with the key is in the map, dead or not.
  bool AddTimer(MyTimer timer);
  bool OneShot(std::string key, float time, std::function<void()> action);
  bool Repeated(std::string key, float time, std::function<void()> action);
  // Marks the timer dead; its entry leaves the map at the end of the next Update.
  bool DeleteTimer(const std::string& key);
  // False when the map is empty; else marks every timer dead.
  bool DeleteAllTimer();
  // One tick: advance by the frame time, fire what is due (at most once per
  // timer), then drop the dead entries.
  void Update();

  bool HasKey(const std::string& key) const;
  size_t Count() const { return mAllTimerManagerMap.size() + added_.size(); }

 private:
  TimerMgr() = default;
  static TimerMgr* sInstance;

  std::map<std::string, MyTimer> mAllTimerManagerMap;
  // Timers added by an action during Update join the map after the pass and
  // start counting on the next frame.
  std::map<std::string, MyTimer> added_;
  bool updating_ = false;
};

// Ticks the timer manager once per frame while its object is active.
class TimerRunCode : public Component {
 public:
  void Update() override;
};

}  // namespace orb
