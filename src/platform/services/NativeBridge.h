#pragma once
// Text messages from the host's native side to a named scene object.
//
// The native side addresses an active object by name and a method by name,
// and hands over one text; a component of that object that takes native
// messages (NativeMessageTarget) handles it. A handler that fails (throws) is
// reported in the log with the object and method; it never stops the caller.
#include <functional>
#include <string>
#include <string_view>

namespace orb {

class Engine;

class NativeMessageTarget {
 public:
  virtual ~NativeMessageTarget() = default;
  // True when this component has the method; it may throw on bad input.
  virtual bool OnNativeMessage(std::string_view method, const std::string& message) = 0;
};

class NativeBridge {
 public:
  // Delivers message to the first component of the active object objectName
  // that has method. False (logged) when there is no such object or method,
  // or the handler failed.
  static bool SendMessage(Engine& engine, std::string_view objectName, std::string_view method,
                          const std::string& message);

  // Listeners see every message before it is delivered (a replay's recorder).
  using Listener = std::function<void(std::string_view objectName, std::string_view method, const std::string& message)>;
  static int AddListener(Listener listener);
  static void RemoveListener(int id);
};

}  // namespace orb
