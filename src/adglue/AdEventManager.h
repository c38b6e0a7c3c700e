#pragma once
// The ad event registry: ties the texts of native reward messages (event ids)
// to callbacks. A rewarded video is shown with an event id; when the reward is
// granted the native side sends that id back as a message, and the handler
// registered for it runs the callback.
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/core/Object.h"

namespace orb {

// One event record: an id (a fresh random 36-character identifier unless
// replaced) and what to run when its message arrives.
class AutoEvent {
 public:
  AutoEvent();
  explicit AutoEvent(std::function<void()> action);

  std::string EventId;
  std::function<void()> Action;

  // Asks the ad service for a rewarded video whose reward message is EventId.
  void PostEvent() const;
  // AdEventManager::ReleaseEvent(*this).
  void Release() const;

  bool operator==(const AutoEvent& other) const { return EventId == other.EventId; }
};

// A fresh identifier: 8-4-4-4-12 lowercase hex digits (random, version 4).
// Drawn from its own source, so the game's seeded random sequence is untouched.
std::string NewEventId();

class AdEventManager : public Component {
 public:
  // The id every rewarded video of PostReward uses: one reward callback at a time.
  static constexpr const char* kRewardEventId = "6753063436134";

  // The live registry, created on first use (an object "AdEventManager" that
  // survives scene changes) under SyncRoot.
  static AdEventManager& Instance();
  static bool HasInstance() { return instance != nullptr; }

  static AutoEvent AcquireEvent(std::function<void()> action = {});
  static void ReleaseEvent(const AutoEvent& event);
  static void ReleaseEvent(const std::string& eventId);
  // Registers action under the reward event id (replacing an earlier one)
  // and requests a rewarded video. An empty action does nothing.
  static void PostReward(std::function<void()> action);

  AutoEvent InternalAcquireEvent(std::function<void()> action);
  AutoEvent InternalEvent(AutoEvent event);
  void InternalReleaseEvent(const std::string& eventId);
  void InternalReleaseEvent(const AutoEvent& event) { InternalReleaseEvent(event.EventId); }

  std::unordered_map<std::string, AutoEvent> events;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~AdEventManager() override;

 private:
  static inline AdEventManager* instance = nullptr;
  static std::mutex SyncRoot;
};

}  // namespace orb

template <>
struct std::hash<orb::AutoEvent> {
  size_t operator()(const orb::AutoEvent& e) const noexcept { return std::hash<std::string>()(e.EventId); }
};
