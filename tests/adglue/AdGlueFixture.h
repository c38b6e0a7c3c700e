#pragma once
// An engine, a profile in a temp folder, a clean ad service and timer
// manager, and the log lines written during the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/AdService.h"
#include "platform/store/SettingsStore.h"
#include "timers/TimerMgr.h"

namespace orb::test {

class AdGlueTest : public ::testing::Test {
 protected:
  AdGlueTest() {
    AdService::Reset();
    ClearTimers();
    store_ = std::make_unique<SettingsStore>(dir_.path() / "profile.db");
    Prefs::Use(store_.get());
    observer_ = Log::AddObserver([this](LogLevel level, std::string_view line) {
      lines.push_back({level, RenderMarkup(line, false), std::string(line)});
    });
    engine = std::make_unique<Engine>();
  }
  ~AdGlueTest() override {
    engine.reset();
    Log::RemoveObserver(observer_);
    Prefs::Use(nullptr);
    AdService::Reset();
    ClearTimers();
  }

  static void ClearTimers() {
    TimerMgr::Instance().DeleteAllTimer();
    Engine scratch;  // an Update with no frame time only drops the dead timers
    TimerMgr::Instance().Update();
  }

  void Frames(int n, float seconds = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine->RunFrame(seconds);
  }

  struct Line {
    LogLevel level;
    std::string text;    // markup removed
    std::string marked;  // as written
  };
  bool Logged(std::string_view text) const {
    return std::any_of(lines.begin(), lines.end(), [text](const Line& l) { return l.text == text; });
  }
  long Count(std::string_view text) const {
    return std::count_if(lines.begin(), lines.end(), [text](const Line& l) { return l.text == text; });
  }

  std::vector<Line> lines;
  std::unique_ptr<Engine> engine;

 private:
  TempDir dir_;
  std::unique_ptr<SettingsStore> store_;
  int observer_ = 0;
};

}  // namespace orb::test
