/*
 * Routes a named text message to a scene object, after showing it to the registered listeners. The
 * listeners live in one function-local static list. SendMessage calls them first, so they also see
 * messages that then find no object or handler, and afterwards it asks the object's components in
 * order until one accepts.
 */
#include "platform/services/NativeBridge.h"

#include <exception>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace orb {
namespace {

struct Listeners {
  std::vector<std::pair<int, NativeBridge::Listener>> list;
  int nextId = 1;
};

Listeners& TheListeners() {
  static Listeners listeners;
  return listeners;
}

}  // namespace

int NativeBridge::AddListener(Listener listener) {
  Listeners& l = TheListeners();
  const int id = l.nextId++;
  l.list.emplace_back(id, std::move(listener));
  return id;
}

void NativeBridge::RemoveListener(int id) {
  // An id that is not in the list removes nothing.
  std::erase_if(TheListeners().list, [id](const auto& entry) { return entry.first == id; });
}

bool NativeBridge::SendMessage(Engine& engine, std::string_view objectName, std::string_view method,
                               const std::string& message) {
  const auto listeners = TheListeners().list;  // a listener may add or remove listeners
  for (const auto& [id, listener] : listeners) listener(objectName, method, message);
  GameObject* object = engine.Find(objectName);
  if (!object) {
    Log::Warn("Native message: no active object \"{}\" to take {}", ShortQuote(objectName), ShortQuote(method));
    return false;
  }
  for (const auto& component : object->Components()) {
    auto* target = dynamic_cast<NativeMessageTarget*>(component.get());
    // Disabled components are passed over, and a false answer from a target moves the search on to
    // the next one.
    if (!target || !component->enabled()) continue;
    try {
      if (target->OnNativeMessage(method, message)) return true;
    } catch (const std::exception& e) {
      // A throw ends the search: later components are not asked.
      Log::Error("Native message to {}.{} failed: {}", ShortQuote(objectName), ShortQuote(method), e.what());
      return false;
    }
  }
  Log::Warn("Native message: \"{}\" has no method {}", ShortQuote(objectName), ShortQuote(method));
  return false;
}

}  // namespace orb
