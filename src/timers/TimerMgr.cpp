#include "timers/TimerMgr.h"

#include <vector>

#include "platform/core/Time.h"

namespace orb {

TimerMgr* TimerMgr::sInstance = nullptr;

TimerMgr& TimerMgr::Instance() {
  if (!sInstance) sInstance = new TimerMgr();  // lives for the whole run
  return *sInstance;
}

bool TimerMgr::HasKey(const std::string& key) const {
  return mAllTimerManagerMap.count(key) != 0 || added_.count(key) != 0;
}

bool TimerMgr::AddTimer(MyTimer timer) {
  if (HasKey(timer.key)) return false;
  auto& target = updating_ ? added_ : mAllTimerManagerMap;
  std::string key = timer.key;
  target.emplace(std::move(key), std::move(timer));
  return true;
}

bool TimerMgr::OneShot(std::string key, float time, std::function<void()> action) {
  return AddTimer(MyTimer(std::move(key), time, ETimerType::OneShot, std::move(action)));
}

bool TimerMgr::Repeated(std::string key, float time, std::function<void()> action) {
  return AddTimer(MyTimer(std::move(key), time, ETimerType::Repeated, std::move(action)));
}

bool TimerMgr::DeleteTimer(const std::string& key) {
  for (auto* map : {&mAllTimerManagerMap, &added_}) {
    if (auto it = map->find(key); it != map->end()) {
      it->second.isDead = true;
      return true;
    }
  }
  return false;
}

bool TimerMgr::DeleteAllTimer() {
  if (mAllTimerManagerMap.empty() && added_.empty()) return false;
  for (auto* map : {&mAllTimerManagerMap, &added_}) {
    for (auto& [key, timer] : *map) timer.isDead = true;
  }
  return true;
}

void TimerMgr::Update() {
  const float dt = Time::deltaTime();
  std::vector<std::string> removals;
  updating_ = true;
  for (auto& [key, timer] : mAllTimerManagerMap) {
    if (timer.isDead) {
      removals.push_back(key);
      continue;
    }
    timer.curTime += dt;
    if (timer.curTime < timer.time) continue;
    timer.curTime = 0.0f;  // overshoot is dropped: a repeating timer drifts later by up to a frame
    if (timer.action) timer.action();
    if (timer.type == ETimerType::OneShot) timer.isDead = true;
    if (timer.isDead) removals.push_back(key);
  }
  updating_ = false;
  for (const std::string& key : removals) mAllTimerManagerMap.erase(key);
  // Added during the pass: an added one that was deleted at once still holds
  // its key until the end of the next Update, like any other.
  mAllTimerManagerMap.merge(added_);
  added_.clear();
}

void TimerRunCode::Update() { TimerMgr::Instance().Update(); }

}  // namespace orb
