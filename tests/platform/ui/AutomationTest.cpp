/*
 * Checks the text channel that drives the program: a line is parsed into a command, queued,
 * carried out over one or more frames through host callbacks, and answered with one line. The
 * parse test needs no engine. The run tests share a fixture whose loop calls Tick and then
 * RunFrame at 60 frames a second, and which records host calls and answers with the frame or game
 * time at which they came. Those stamps are what pin the timing of each command.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/services/Automation.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiBuilder.h"

namespace orb {
namespace {

using Kind = Automation::Command::Kind;

TEST(AutomationParse, EveryCommandAndItsMistakes) {
  struct Good {
    std::string line;
    Kind kind;
    std::string argument;
    std::vector<float> numbers;
    long count = 0;
  };
  // Blanks around an argument are dropped but those inside stay, so "Blob  the Great" keeps its
  // double space. For await the last word is the number and the rest is the name, which may
  // therefore contain spaces. A trailing carriage return is ignored.
  const std::vector<Good> good = {
      {"click PlayButton", Kind::Click, "PlayButton", {}},
      {"click  Menu/Play Button ", Kind::Click, "Menu/Play Button", {}},
      {"press 960 540", Kind::Press, "", {960, 540}},
      {"release 10.5 -3", Kind::Release, "", {10.5f, -3}},
      {"drag 100 900 400 900 0.5", Kind::Drag, "", {100, 900, 400, 900, 0.5f}},
      {"key Escape", Kind::Key, "Escape", {}},
      {"hold W 1.5", Kind::Hold, "W", {1.5f}},
      {"type Blob  the Great", Kind::Type, "Blob  the Great", {}},
      {"wait 2", Kind::Wait, "", {2}},
      {"await Day1/CollectButton 30", Kind::Await, "Day1/CollectButton", {30}},
      {"await  Menu/Play Button  2.5", Kind::Await, "Menu/Play Button", {2.5f}},
      {"frames 5", Kind::Frames, "", {}, 5},
      {"state", Kind::State, "", {}},
      {"screenshot /tmp/shot one.png", Kind::Screenshot, "/tmp/shot one.png", {}},
      {"native SetPlatform 1", Kind::Native, "SetPlatform 1", {}},
      {"quit\r", Kind::Quit, "", {}},
  };
  for (const auto& g : good) {
    auto parsed = Automation::Parse(g.line);
    // The message after << is evaluated on failure alone. On success the variant holds no string,
    // and std::get would throw.
    ASSERT_TRUE(std::holds_alternative<Automation::Command>(parsed)) << g.line << ": " << std::get<std::string>(parsed);
    const auto& c = std::get<Automation::Command>(parsed);
    EXPECT_EQ(c.kind, g.kind) << g.line;
    EXPECT_EQ(c.argument, g.argument) << g.line;
    EXPECT_EQ(c.numbers, g.numbers) << g.line;
    EXPECT_EQ(c.count, g.count) << g.line;
  }
  // Each line is paired with a fragment that its error must contain. Numbers that parse can still
  // be refused: 1e30 is out of range for a position, and 1e9 is too long for a wait.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"bogus", "unknown command"},         {"", "empty"},
      {"click", "usage"},                   {"press 1", "usage"},
      {"press x 2", "not a number"},        {"press 1 2 3", "usage"},
      {"drag 1 2 3 4", "usage"},            {"drag 1 2 3 4 -1", "seconds"},
      {"wait nan", "not a number"},         {"wait -2", "seconds"},
      {"wait 1e9", "seconds"},              {"frames 2.5", "whole number"},
      {"frames -1", "whole number"},        {"hold W", "usage"},
      {"key", "usage"},                     {"type", "usage"},
      {"state now", "no arguments"},        {"press 1e30 0", "out of range"},
      {"screenshot", "usage"},              {"native", "usage"},
      {"await PlayButton", "usage"},        {"await PlayButton soon", "not a number"},
      {"await PlayButton -1", "seconds"},
  };
  for (const auto& [line, why] : bad) {
    auto parsed = Automation::Parse(line);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << line;
    EXPECT_NE(std::get<std::string>(parsed).find(why), std::string::npos) << line << " -> " << std::get<std::string>(parsed);
  }
}

// A run with a recording host and a real engine.
class AutomationRun : public ::testing::Test {
 protected:
  AutomationRun() {
    // The phase is used as an index, so names must follow the enum's order: press, move, release.
    host.pointer = [this](Automation::PointerPhase phase, glm::vec2 p) {
      const char* names[] = {"press", "move", "release"};
      calls.push_back(fmt::format("{} {} {} @{}", names[static_cast<int>(phase)], p.x, p.y, engine.FrameCount()));
    };
    // Returning false reports an unknown key. It happens before the recording, so a refused key
    // leaves no entry in calls.
    host.key = [this](std::string_view key, bool down) {
      if (key == "Nope") return false;
      calls.push_back(fmt::format("{} {} @{:.2f}", down ? "down" : "up", key, engine.GameTime()));
      return true;
    };
    host.text = [this](const std::string& text) { calls.push_back("text " + text); };
  }
  // The native handler is static and may hold references to a finished test's locals, so it is
  // cleared after each test.
  ~AutomationRun() override { Automation::SetNativeHandler({}); }
  // Ticks and frames, as the program's loop does, until the channel is done.
  void Run(Automation& automation, int maxFrames = 10000) {
    // The second check of Finished stops before another frame runs, so the frame count stays where
    // the last command left it. The limit ends a run that never finishes.
    for (int i = 0; i < maxFrames && !automation.Finished(); ++i) {
      automation.Tick(engine);
      if (automation.Finished()) break;
      engine.RunFrame(1.0f / 60.0f);
    }
  }
  Engine engine;
  Automation::Host host;
  std::vector<std::string> calls;
  std::vector<std::string> answers;
  Automation::Output output = [this](const std::string& line) {
    answers.push_back(fmt::format("{} @{}", line, engine.FrameCount()));
  };
};

TEST_F(AutomationRun, EachLineGetsOneAnswerAndBadLinesDoNotStopTheGame) {
  std::string native;
  Automation::SetNativeHandler([&](const std::string& m) { native = m; });
  const int provider = Automation::AddStateProvider("coins", [] { return 1250; });
  Automation automation(host, output);
  for (const char* line : {"frames 5", "bogus", "state", "wait 0.5", "native RewardedVideo 6753063436134",
                           "screenshot /tmp/x.png", "key Nope", "key Z", "type hello world", "frames 0", "quit", "state"}) {
    automation.Push(line);
  }
  Run(automation);
  Automation::RemoveStateProvider(provider);
  ASSERT_EQ(answers.size(), 11u);  // nothing after quit
  EXPECT_EQ(answers[0], "ok @5");
  EXPECT_TRUE(answers[1].starts_with("error: unknown command \"bogus\"")) << answers[1];
  // The output callback appended " @" and the frame number, which must be cut off before the rest
  // is valid JSON.
  const auto state = nlohmann::json::parse(answers[2].substr(0, answers[2].rfind(" @")));
  EXPECT_EQ(state["frame"], 5);
  EXPECT_EQ(state["coins"], 1250);
  EXPECT_EQ(state["language"], "English");
  EXPECT_EQ(answers[3], "ok @35");  // half a second of 60 Hz frames
  EXPECT_EQ(answers[4], "ok @35");
  EXPECT_EQ(native, "RewardedVideo 6753063436134");
  EXPECT_TRUE(answers[5].starts_with("error: no window")) << answers[5];
  EXPECT_TRUE(answers[6].starts_with("error: unknown key")) << answers[6];
  EXPECT_EQ(answers[7], "ok @37");  // down, a frame, up, a frame
  EXPECT_EQ(answers[8], "ok @38");
  EXPECT_EQ(answers[9], "ok @38");
  EXPECT_EQ(answers[10], "ok @38");
  EXPECT_TRUE(engine.QuitRequested());
  // Z goes down at frame 35, and 35/60 prints as 0.58. It comes up one frame later, at 36/60 =
  // 0.60, and its answer follows at frame 37.
  EXPECT_EQ(calls, (std::vector<std::string>{"down Z @0.58", "up Z @0.60", "text hello world"}));
}

TEST_F(AutomationRun, DragMovesEveryFrameForItsGameTimeAndHoldKeepsTheKeyDown) {
  Automation automation(host, output);
  automation.Push("drag 100 500 400 500 0.05");  // three frames
  automation.Push("hold W 0.1");
  automation.Push("native x");  // no handler
  // There is no quit here, so closing the input is what lets the run finish once the queue is
  // empty.
  automation.CloseInput();
  Run(automation);
  EXPECT_TRUE(automation.Finished());
  // The drag covers 300 units in three frames, so 100 a frame, with the move to the start before
  // the press. Its answer comes at frame 4, where the hold begins: 4/60 prints as 0.07, and six
  // frames later 10/60 prints as 0.17.
  EXPECT_EQ(calls, (std::vector<std::string>{"move 100 500 @0", "press 100 500 @0", "move 200 500 @1", "move 300 500 @2",
                                             "move 400 500 @3", "release 400 500 @3", "down W @0.07", "up W @0.17"}));
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], "ok @4");
  EXPECT_EQ(answers[1], "ok @11");
  EXPECT_TRUE(answers[2].starts_with("error: no native message handler")) << answers[2];
}

TEST_F(AutomationRun, ClickPressesAndReleasesAtTheCentreOfTheNamedButton) {
  ui::EventSystem events(engine);
  GameObject& canvas = ui::CreateCanvas(engine, "Canvas");
  ui::Button& play = ui::CreateButton(canvas, "PlayButton", ui::RectDef::At({1, 0}, {-305, 150}, {300, 200}));
  int clicks = 0;
  play.onClick.AddListener([&] { ++clicks; });
  // The program's host: automation points (top-left origin) to the UI's screen.
  host.pointer = [&](Automation::PointerPhase phase, glm::vec2 p) {
    if (phase == Automation::PointerPhase::Press) events.PointerDown(ui::EventSystem::kMousePointer, p);
    if (phase == Automation::PointerPhase::Move) events.PointerMove(ui::EventSystem::kMousePointer, p);
    if (phase == Automation::PointerPhase::Release) events.PointerUp(ui::EventSystem::kMousePointer, p);
  };
  // On failure the reason goes into error and no position is returned; the text then appears in
  // the answer after "error: ".
  host.locate = [&](std::string_view name, std::string& error) -> std::optional<glm::vec2> {
    auto* rt = ui::FindElement<ui::RectTransform>(engine, name);
    if (!rt || !rt->gameObject().activeInHierarchy()) {
      error = "no active UI object \"" + std::string(name) + "\"";
      return std::nullopt;
    }
    return rt->ScreenCenter();
  };
  Automation automation(host, output);
  automation.Push("click PlayButton");
  automation.Push("click Nothing");
  // The button hangs from the lower right corner: 1920 - 305 = 1615 across and 1080 - 150 = 930
  // down. This pair makes the second click, after the one by name.
  automation.Push("press 1615 930");  // the button's centre, from the top-left
  automation.Push("release 1615 930");
  automation.CloseInput();
  Run(automation);
  EXPECT_EQ(clicks, 2);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0], "ok @2");
  EXPECT_TRUE(answers[1].starts_with("error: no active UI object \"Nothing\"")) << answers[1];
}

// await answers at the first frame its object is shown, however long what it
// waits on takes, and with an error once its seconds are over.
TEST_F(AutomationRun, AwaitAnswersWhenItsObjectIsShownOrItsSecondsAreOver) {
  GameObject& canvas = ui::CreateCanvas(engine, "Canvas");
  GameObject& panel = ui::CreateRect(canvas, "Panel", ui::RectDef::At({0.5f, 0.5f}, {0, 0}, {300, 200})).gameObject();
  panel.SetActive(false);
  host.locate = [&](std::string_view name, std::string& error) -> std::optional<glm::vec2> {
    auto* rt = ui::FindElement<ui::RectTransform>(engine, name);
    if (!rt || !rt->gameObject().activeInHierarchy()) {
      error = "no active UI object";
      return std::nullopt;
    }
    return rt->ScreenCenter();
  };
  Automation automation(host, output);
  automation.Push("await Panel 10");
  automation.Push("await Missing 0.5");
  automation.Push("await Panel 0");  // already shown: at once
  automation.CloseInput();
  for (int i = 0; i < 400 && !automation.Finished(); ++i) {
    // The panel is shown before the Tick of frame 90, so the await already succeeds in that frame.
    // Run offers no place for such a step, hence the separate loop.
    if (engine.FrameCount() == 90) panel.SetActive(true);  // e.g. the start-up's work done
    automation.Tick(engine);
    if (automation.Finished()) break;
    engine.RunFrame(1.0f / 60.0f);
  }
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], "ok @90");
  // This wait starts when the first ends, at frame 90, and its 0.5 seconds are 30 frames, which
  // gives 120.
  EXPECT_EQ(answers[1], "error: \"Missing\" was not shown within 0.5 seconds @120");
  EXPECT_EQ(answers[2], "ok @120");

  // A host without callbacks cannot locate anything, so await fails on the first Tick instead of
  // using up its second.
  Automation headless(Automation::Host{}, output);
  headless.Push("await Panel 1");
  headless.CloseInput();
  headless.Tick(engine);
  EXPECT_TRUE(answers.back().starts_with("error: no UI")) << answers.back();
}

}  // namespace
}  // namespace orb
