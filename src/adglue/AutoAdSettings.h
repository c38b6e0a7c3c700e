#pragma once
// The native command channel. The host's native side sends text commands to
// the object "AutoAdSettings" (method "Receiver"): one command a line, a key,
// one space and a value.
//
//   SetPlatform <platform> [<flag>]   the store platform the ad service works
//                                     for, and the Honor flag (Hw only)
//   EyePanel <flag>                   shows or hides the ad eye panel
//
// An empty value logs the current setting. Every message raises OnRefresh
// once, after its lines ran or as soon as one failed; a value that cannot be
// parsed ends the message (the failure reaches the log) and the later lines
// are dropped.
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/services/AdService.h"
#include "platform/services/NativeBridge.h"

namespace orb {

// A command value that does not parse (the message stops there).
class NativeCommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Callbacks without arguments; subscribing and unsubscribing swap the whole
// list atomically, so raising walks a snapshot that nobody changes.
class RefreshEvent {
 public:
  int Add(std::function<void()> callback);
  void Remove(int id);
  void Raise() const;
  size_t Count() const;

 private:
  using List = std::vector<std::pair<int, std::function<void()>>>;
  std::atomic<std::shared_ptr<const List>> list_{std::make_shared<const List>()};
  std::atomic<int> nextId_{1};
};

// "true" or "false" in any letter case, white space around allowed.
bool ParseFlag(std::string_view text);  // throws NativeCommandError

class ICmdExecutor {
 public:
  virtual ~ICmdExecutor() = default;
  virtual void Execute(const std::string& value) const = 0;
};

class CmdManager {
 public:
  struct CmdKey {
    std::string key;
    const std::string& ToString() const { return key; }
  };
  // Key (exact case) -> executor, in registration order.
  static const std::vector<std::pair<std::string, const ICmdExecutor*>>& Executors();
  static bool TryGetExecutor(std::string_view key, const ICmdExecutor*& executor);
};

class SetPlatform : public ICmdExecutor {
 public:
  static const CmdManager::CmdKey Token;
  void Execute(const std::string& value) const override;
};

class EyePanel : public ICmdExecutor {
 public:
  static const CmdManager::CmdKey Token;
  void Execute(const std::string& value) const override;
};

class AutoAdSettings : public Component, public NativeMessageTarget {
 public:
  static AutoAdSettings* Instance() { return instance; }
  static RefreshEvent OnRefresh;

  // Scene data.
  AdPlatform platform = AdPlatform::Google;
  bool isRongYao = false;
  GameObject* eyePanel = nullptr;

  AdPlatform Platform() const { return platform; }
  void SetPlatform(AdPlatform value) { platform = value; }
  bool IsRongYao() const { return isRongYao; }
  void SetIsRongYao(bool value) { isRongYao = value; }
  bool EyePanelActive() const;
  void SetEyePanelActive(bool active);

  // The native side's entry point: the whole message text.
  void Receiver(const std::string& msg);
  // Hands the platform to the ad service.
  void Init();
  // Init, then the ad service re-initialises; failures are swallowed.
  void RefreshOther();

  bool OnNativeMessage(std::string_view method, const std::string& message) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;
  // An engine that ends frees its objects without OnDisable: nothing may
  // keep pointing here.
  ~AutoAdSettings() override;

 private:
  static inline AutoAdSettings* instance = nullptr;
  int refreshId_ = 0;
};

}  // namespace orb
