#include "platform/services/NativeBridge.h"

#include <exception>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace orb {

bool NativeBridge::SendMessage(Engine& engine, std::string_view objectName, std::string_view method,
                               const std::string& message) {
  GameObject* object = engine.Find(objectName);
  if (!object) {
    Log::Warn("Native message: no active object \"{}\" to take {}", ShortQuote(objectName), ShortQuote(method));
    return false;
  }
  for (const auto& component : object->Components()) {
    auto* target = dynamic_cast<NativeMessageTarget*>(component.get());
    if (!target || !component->enabled()) continue;
    try {
      if (target->OnNativeMessage(method, message)) return true;
    } catch (const std::exception& e) {
      Log::Error("Native message to {}.{} failed: {}", ShortQuote(objectName), ShortQuote(method), e.what());
      return false;
    }
  }
  Log::Warn("Native message: \"{}\" has no method {}", ShortQuote(objectName), ShortQuote(method));
  return false;
}

}  // namespace orb
