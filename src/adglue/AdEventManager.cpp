/*
 * Keeps a registry of event ids and their callbacks, each entry paired with a native message
 * handler in AdService. AcquireEvent and PostReward both go through InternalEvent, which stores
 * the event and registers its handler; InternalReleaseEvent undoes both. The two sides must change
 * together, so code that edits the events map directly would leave handlers behind. The static
 * entry points go through Instance(), which creates the component when there is none.
 */
#include "adglue/AdEventManager.h"

#include <fmt/format.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/AdService.h"

namespace orb {

std::mutex AdEventManager::SyncRoot;

std::string NewEventId() {
  thread_local std::mt19937_64 source{std::random_device{}()};
  // Clears bits 12 to 15 and puts 4 there, so the third group starts with 4. The next line forces
  // the top two bits of lo to binary 10, so the fourth group starts with 8, 9, a or b.
  const uint64_t hi = (source() & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;  // version 4
  const uint64_t lo = (source() & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // RFC variant
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", hi >> 32, (hi >> 16) & 0xFFFF, hi & 0xFFFF, lo >> 48,
                     lo & 0xFFFFFFFFFFFFULL);
}

AutoEvent::AutoEvent() : EventId(NewEventId()) {}

AutoEvent::AutoEvent(std::function<void()> action) : EventId(NewEventId()), Action(std::move(action)) {}

void AutoEvent::PostEvent() const { AdService::ShowRewardedVideo({EventId}); }

void AutoEvent::Release() const { AdEventManager::ReleaseEvent(*this); }

AdEventManager& AdEventManager::Instance() {
  if (instance) return *instance;
  std::lock_guard lock(SyncRoot);
  if (!instance) {
    Engine* engine = Engine::Current();
    // Acquiring, releasing or posting without a registry ends up here, so even a release throws
    // when no engine is running.
    if (!engine) throw std::logic_error("AdEventManager::Instance: no engine is running");
    GameObject& object = engine->CreateObject("AdEventManager");
    engine->MarkPersistent(object);
    instance = &object.AddComponent<AdEventManager>();
  }
  return *instance;
}

AutoEvent AdEventManager::AcquireEvent(std::function<void()> action) {
  return Instance().InternalAcquireEvent(std::move(action));
}

void AdEventManager::ReleaseEvent(const AutoEvent& event) { Instance().InternalReleaseEvent(event); }

void AdEventManager::ReleaseEvent(const std::string& eventId) { Instance().InternalReleaseEvent(eventId); }

void AdEventManager::PostReward(std::function<void()> action) {
  if (!action) return;
  AutoEvent event(std::move(action));
  // The constructor's random id is replaced by the fixed one, so a second PostReward finds the
  // first entry in InternalEvent and releases it before registering its own callback.
  event.EventId = kRewardEventId;
  Instance().InternalEvent(event).PostEvent();
}

AutoEvent AdEventManager::InternalAcquireEvent(std::function<void()> action) {
  return InternalEvent(AutoEvent(std::move(action)));
}

AutoEvent AdEventManager::InternalEvent(AutoEvent event) {
  if (events.contains(event.EventId)) InternalReleaseEvent(event.EventId);
  events.insert_or_assign(event.EventId, event);
  // The handler captures its own copy of the event, so it does not depend on the map entry. The
  // text must equal the id exactly, and an event without an action is accepted but runs nothing.
  const bool added = AdService::AddNativeHandler(event.EventId, [event](const std::string& text) {
    if (text == event.EventId && event.Action) event.Action();
  });
  const std::string result =
      added ? AdService::Color("success", LogColor::Green) : AdService::Color("failure", LogColor::Red);
  AdService::WriteLog(AdService::Color("event:" + event.EventId + " register " + result, LogColor::Cyan));
  return event;
}

void AdEventManager::InternalReleaseEvent(const std::string& eventId) {
  auto it = events.find(eventId);
  if (it == events.end()) return;
  const std::string id = eventId;  // eventId may live in the erased entry
  events.erase(it);
  const bool removed = AdService::RemoveNativeHandler(id);
  const std::string result =
      removed ? AdService::Color("success", LogColor::Green) : AdService::Color("failure", LogColor::Red);
  AdService::WriteLog(AdService::Color("event:" + id + " unregister " + result, LogColor::Magenta));
}

void AdEventManager::OnEnable() { events.clear(); }

void AdEventManager::OnDisable() {
  // The ids are copied first because InternalReleaseEvent erases from events, which would
  // invalidate the iterator of a loop running over the map itself.
  std::vector<std::string> ids;
  ids.reserve(events.size());
  for (const auto& [id, event] : events) ids.push_back(id);
  for (const std::string& id : ids) InternalReleaseEvent(id);
  events.clear();
}

void AdEventManager::OnDestroy() {
  // The check keeps a component that is not the registered one from clearing the pointer to the
  // live registry.
  if (instance == this) instance = nullptr;
}

AdEventManager::~AdEventManager() {
  if (instance == this) instance = nullptr;
}

}  // namespace orb
