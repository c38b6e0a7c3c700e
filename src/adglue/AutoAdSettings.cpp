/*
 * Turns text messages from the native side into setting changes and then tells the subscribers.
 * Receiver cuts a message into lines, CmdManager finds the executor for a line's key, and the
 * executor reads or changes the live component through Settings(). Afterwards OnRefresh is raised,
 * and the component's own subscription, held while it is enabled, hands the platform to the ad
 * service and re-initialises it. A value that fails to parse travels up as NativeCommandError and
 * is rethrown only after that raise.
 */
#include "adglue/AutoAdSettings.h"

#include <cctype>
#include <exception>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace orb {
namespace {

// The value's fields at single spaces: "a  b" has three, the middle one empty.
std::vector<std::string_view> Fields(std::string_view value) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t space = value.find(' ', start);
    if (space == std::string_view::npos) {
      // The rest after the last space is a field even when empty: "1 " gives "1" and "", so
      // SetPlatform sees two fields and ParseFlag rejects the empty one.
      fields.push_back(value.substr(start));
      return fields;
    }
    fields.push_back(value.substr(start, space - start));
    start = space + 1;
  }
}

// The native side's values are quoted short: a huge message makes no huge line.
void InvalidCmd(std::string_view key, std::string_view value) {
  Log::Error("{}", ColorText(fmt::format("Invalid Cmd:\n{0} {1}", key, ShortQuote(value)), LogColor::Red));
}

AdPlatform PlatformOf(std::string_view field) {
  if (auto p = ParseAdPlatform(field)) return *p;
  throw NativeCommandError(fmt::format("\"{}\" is not a store platform", ShortQuote(field)));
}

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// Throws instead of returning null, so an executor can use the result directly; a command that
// runs before Awake or after destruction ends its message here.
AutoAdSettings& Settings() {
  AutoAdSettings* s = AutoAdSettings::Instance();
  if (!s) throw NativeCommandError("no AutoAdSettings is live");
  return *s;
}

}  // namespace

// ---------------------------------------------------------------- RefreshEvent

int RefreshEvent::Add(std::function<void()> callback) {
  const int id = nextId_++;
  auto old = list_.load();
  for (;;) {
    auto next = std::make_shared<List>(*old);
    // The callback is copied, not moved, because a lost race runs the loop again and needs it once
    // more.
    next->emplace_back(id, callback);
    // On failure the exchange reloads old with the current list, so the next copy includes the
    // other thread's change.
    if (list_.compare_exchange_weak(old, std::shared_ptr<const List>(std::move(next)))) return id;
  }
}

void RefreshEvent::Remove(int id) {
  auto old = list_.load();
  for (;;) {
    auto next = std::make_shared<List>(*old);
    // An unknown id erases nothing; an equal copy of the list is then published.
    std::erase_if(*next, [id](const auto& entry) { return entry.first == id; });
    if (list_.compare_exchange_weak(old, std::shared_ptr<const List>(std::move(next)))) return;
  }
}

void RefreshEvent::Raise() const {
  // Holding the snapshot lets a callback add or remove entries while the loop runs. Such changes
  // count from the next raise, so a callback removed during this one may still be called.
  const auto snapshot = list_.load();
  for (const auto& [id, callback] : *snapshot) callback();
}

size_t RefreshEvent::Count() const { return list_.load()->size(); }

RefreshEvent AutoAdSettings::OnRefresh;

// ---------------------------------------------------------------- commands

bool ParseFlag(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // Only the text is lowered, so the word passed in must already be lower case.
  auto equals = [text](std::string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    return true;
  };
  if (equals("true")) return true;
  if (equals("false")) return false;
  throw NativeCommandError(fmt::format("\"{}\" is not true or false", ShortQuote(text)));
}

const CmdManager::CmdKey SetPlatform::Token{"SetPlatform"};
const CmdManager::CmdKey EyePanel::Token{"EyePanel"};

const std::vector<std::pair<std::string, const ICmdExecutor*>>& CmdManager::Executors() {
  // The table stores plain pointers to these executors, so they are static and live as long as it
  // does.
  static const SetPlatform setPlatform;
  static const EyePanel eyePanel;
  static const std::vector<std::pair<std::string, const ICmdExecutor*>> executors = {
      {SetPlatform::Token.key, &setPlatform},
      {EyePanel::Token.key, &eyePanel},
  };
  return executors;
}

bool CmdManager::TryGetExecutor(std::string_view key, const ICmdExecutor*& executor) {
  for (const auto& [k, e] : Executors()) {
    if (k == key) {
      executor = e;
      return true;
    }
  }
  return false;
}

void SetPlatform::Execute(const std::string& value) const {
  AutoAdSettings& s = Settings();
  if (value.empty()) {
    Log::Info("Current Platform:{0} - IsRongYao:{1}", AdPlatformName(s.platform), TrueFalse(s.isRongYao));
    return;
  }
  // One field changes the platform and leaves isRongYao as it was; two set both. Any other count
  // is logged without throwing, so later lines of the message still run.
  const std::vector<std::string_view> fields = Fields(value);
  if (fields.size() == 1) {
    s.platform = PlatformOf(fields[0]);
  } else if (fields.size() == 2) {
    s.platform = PlatformOf(fields[0]);
    s.isRongYao = ParseFlag(fields[1]);
  } else {
    InvalidCmd(Token.key, value);
  }
}

void EyePanel::Execute(const std::string& value) const {
  AutoAdSettings& s = Settings();
  if (value.empty()) {
    Log::Info("{}", TrueFalse(s.EyePanelActive()));
    return;
  }
  const std::vector<std::string_view> fields = Fields(value);
  if (fields.size() == 1) {
    s.SetEyePanelActive(ParseFlag(fields[0]));
  } else {
    InvalidCmd(Token.key, value);
  }
}

// ---------------------------------------------------------------- AutoAdSettings

bool AutoAdSettings::EyePanelActive() const { return eyePanel && eyePanel->activeSelf(); }

void AutoAdSettings::SetEyePanelActive(bool active) {
  if (!eyePanel) {
    Log::Warn("AutoAdSettings: no eye panel to {}", active ? "show" : "hide");
    return;
  }
  eyePanel->SetActive(active);
}

void AutoAdSettings::Receiver(const std::string& msg) {
  std::exception_ptr failure;
  try {
    size_t start = 0;
    // A last line without a line break sets start to size + 1, which ends the loop. In "A 1\r\nB
    // 2" the break at 3 moves start to 4, the "\n" there yields an empty line that is skipped, and
    // "B 2" starts at 5.
    while (start <= msg.size()) {
      const size_t end = msg.find_first_of("\r\n", start);
      const std::string_view line =
          std::string_view(msg).substr(start, end == std::string::npos ? std::string::npos : end - start);
      start = end == std::string::npos ? msg.size() + 1 : end + 1;
      if (line.empty()) continue;
      const size_t space = line.find(' ');
      // The space is what marks a command: "EyePanel" alone is ignored, while "EyePanel " has an
      // empty value and logs the state.
      if (space == std::string_view::npos) continue;
      const ICmdExecutor* executor = nullptr;
      if (!CmdManager::TryGetExecutor(line.substr(0, space), executor)) continue;
      executor->Execute(std::string(line.substr(space + 1)));
    }
  } catch (...) {
    // The failure is held so that subscribers still hear of the lines that ran before it.
    failure = std::current_exception();
  }
  OnRefresh.Raise();
  if (failure) std::rethrow_exception(failure);
}

void AutoAdSettings::Init() { AdService::SetPlatform(platform); }

void AutoAdSettings::RefreshOther() {
  // Two separate try blocks, so that a failed hand-over does not keep the ad service from
  // re-initialising.
  try {
    Init();
  } catch (const std::exception& e) {
    Log::Warn("AutoAdSettings: handing the platform over failed: {}", e.what());
  }
  try {
    AdService::ReInit();
  } catch (const std::exception& e) {
    Log::Warn("AutoAdSettings: re-initialising the ad service failed: {}", e.what());
  }
}

bool AutoAdSettings::OnNativeMessage(std::string_view method, const std::string& message) {
  if (method != "Receiver") return false;
  Receiver(message);
  return true;
}

void AutoAdSettings::Awake() {
  if (instance) {
    // Commands keep reaching the first one.
    gameObject().engine().DestroyComponent(*this);
    return;
  }
  instance = this;
  gameObject().name = "AutoAdSettings";
  gameObject().engine().MarkPersistent(gameObject());
}

void AutoAdSettings::OnEnable() { refreshId_ = OnRefresh.Add([this] { RefreshOther(); }); }

void AutoAdSettings::OnDisable() {
  // Ids start at 1, so 0 can stand for "not subscribed"; resetting it keeps the destructor from
  // removing the entry again.
  if (refreshId_) OnRefresh.Remove(refreshId_);
  refreshId_ = 0;
}

void AutoAdSettings::Start() { Init(); }

void AutoAdSettings::OnDestroy() {
  // A duplicate that Awake turned away is not the instance, so its end leaves the first one
  // registered.
  if (instance == this) instance = nullptr;
}

AutoAdSettings::~AutoAdSettings() {
  if (refreshId_) OnRefresh.Remove(refreshId_);
  if (instance == this) instance = nullptr;
}

}  // namespace orb
