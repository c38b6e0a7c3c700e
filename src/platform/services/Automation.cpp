/*
 * Turns text lines into commands and runs them against the engine, one at a time and in the order
 * they came. Lines land in a mutex-guarded inbox from whichever thread pushes them; Tick, on the
 * main thread, pops, parses and starts them. A command that needs frames or game time leaves a
 * Running record, and later Ticks hand it to Continue until it is done, before the next line is
 * popped. State providers and the native handler sit in a process-wide registry without a lock, so
 * they belong to the main thread too.
 */
#include "platform/services/Automation.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <deque>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Localization.h"

namespace orb {
namespace {

// Added to the elapsed time before it is compared with a limit, so rounding does not cost an extra
// frame: "wait 1" is done at 0.99995, because 0.99995 + 0.0001 reaches 1.
constexpr double kTimeSlack = 1e-4;  // game time sums float frame lengths
constexpr float kMaxSeconds = 86400.0f;
constexpr long kMaxFrames = 10'000'000;
constexpr float kMaxCoordinate = 100000.0f;

// Ids count up from 1 and are not handed out again after a removal, so an old id cannot remove a
// newer provider. The list keeps the order of registration.
struct Providers {
  int nextId = 1;
  std::vector<std::tuple<int, std::string, Automation::StateProvider>> list;
  Automation::NativeHandler native;
};

// Built on first use, so code that registers during static initialisation finds it ready.
Providers& Registry() {
  static Providers providers;
  return providers;
}

// The result is a view into the caller's text and lives only as long as that text. The casts
// matter because isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Runs of white space count as one separator: "press  3 4" gives three words. The words are views
// into s, not copies.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) words.push_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

// from_chars takes no leading plus, so it is dropped first and "+5" reads as 5. The whole word
// must be used up, which refuses "3px", and the finite check refuses "inf" and "nan", which
// from_chars does read.
std::optional<float> Number(std::string_view word) {
  float value = 0.0f;
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

const char* kKnown = "click, press, release, drag, key, hold, type, wait, await, frames, state, screenshot, native, quit";

}  // namespace

// ---------------------------------------------------------------- parsing

std::variant<Automation::Command, std::string> Automation::Parse(std::string_view line) {
  using Kind = Command::Kind;
  const std::string_view text = Trim(line);
  if (text.empty()) return std::string("empty command");
  // The text is trimmed and not empty here, so there is at least one word and the verb starts at
  // offset 0; cutting off verb.size() characters relies on that.
  const std::vector<std::string_view> words = Words(text);
  const std::string_view verb = words[0];
  // Everything after the verb, as written (names, text and files may hold spaces).
  std::string_view rest = Trim(text.substr(verb.size()));
  if (verb == "type") {
    // Text keeps its inner spaces; only the one separator is dropped.
    rest = text.size() > verb.size() ? text.substr(verb.size() + 1) : std::string_view();
  }
  Command c;
  // Checks that exactly count words follow position from and appends their values to the command
  // in order. As with the two helpers below, a returned string is the error message and nullopt
  // means success.
  auto numbers = [&](size_t from, size_t count, const char* usage) -> std::optional<std::string> {
    if (words.size() != from + count) return std::string("usage: ") + usage;
    for (size_t i = from; i < words.size(); ++i) {
      const auto v = Number(words[i]);
      if (!v) return "\"" + std::string(words[i]) + "\" is not a number (usage: " + usage + ")";
      c.numbers.push_back(*v);
    }
    return std::nullopt;
  };
  // Looks only at the first count values, so the seconds at the end of a drag are not held to the
  // coordinate limit. It indexes c.numbers directly and so has to run after numbers() has
  // succeeded.
  auto coordinates = [&](size_t count) -> std::optional<std::string> {
    for (size_t i = 0; i < count; ++i) {
      if (std::abs(c.numbers[i]) > kMaxCoordinate) return std::string("coordinate out of range");
    }
    return std::nullopt;
  };
  auto seconds = [&](float s) -> std::optional<std::string> {
    if (s < 0.0f || s > kMaxSeconds) return "seconds must be between 0 and " + std::to_string(static_cast<int>(kMaxSeconds));
    return std::nullopt;
  };

  if (verb == "click" || verb == "screenshot" || verb == "native") {
    if (rest.empty()) return "usage: " + std::string(verb) + (verb == "click" ? " NAME" : verb == "native" ? " MSG" : " FILE");
    c.kind = verb == "click" ? Kind::Click : verb == "native" ? Kind::Native : Kind::Screenshot;
    c.argument = std::string(rest);
    return c;
  }
  if (verb == "type") {
    if (rest.empty()) return std::string("usage: type TEXT");
    c.kind = Kind::Type;
    c.argument = std::string(rest);
    return c;
  }
  if (verb == "press" || verb == "release") {
    if (auto e = numbers(1, 2, verb == "press" ? "press X Y" : "release X Y")) return *e;
    if (auto e = coordinates(2)) return *e;
    c.kind = verb == "press" ? Kind::Press : Kind::Release;
    return c;
  }
  if (verb == "drag") {
    if (auto e = numbers(1, 5, "drag X1 Y1 X2 Y2 SECONDS")) return *e;
    if (auto e = coordinates(4)) return *e;
    if (auto e = seconds(c.numbers[4])) return *e;
    c.kind = Kind::Drag;
    return c;
  }
  if (verb == "key") {
    if (words.size() != 2) return std::string("usage: key NAME");
    c.kind = Kind::Key;
    c.argument = std::string(words[1]);
    return c;
  }
  if (verb == "hold") {
    if (words.size() != 3) return std::string("usage: hold NAME SECONDS");
    c.argument = std::string(words[1]);
    const auto v = Number(words[2]);
    if (!v) return "\"" + std::string(words[2]) + "\" is not a number (usage: hold NAME SECONDS)";
    if (auto e = seconds(*v)) return *e;
    c.numbers.push_back(*v);
    c.kind = Kind::Hold;
    return c;
  }
  if (verb == "wait") {
    if (auto e = numbers(1, 1, "wait SECONDS")) return *e;
    if (auto e = seconds(c.numbers[0])) return *e;
    c.kind = Kind::Wait;
    return c;
  }
  if (verb == "await") {
    // The name is everything up to the last word (names may hold spaces).
    if (words.size() < 3) return std::string("usage: await NAME SECONDS");
    const auto v = Number(words.back());
    if (!v) return "\"" + std::string(words.back()) + "\" is not a number (usage: await NAME SECONDS)";
    if (auto e = seconds(*v)) return *e;
    // rest is trimmed and ends with the last word, so cutting that word's length leaves the name:
    // "await Main Menu 5" gives "Main Menu " and, trimmed, "Main Menu".
    c.argument = std::string(Trim(rest.substr(0, rest.size() - words.back().size())));
    c.numbers.push_back(*v);
    c.kind = Kind::Await;
    return c;
  }
  if (verb == "frames") {
    if (words.size() != 2) return std::string("usage: frames N");
    long n = 0;
    const auto [end, ec] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), n);
    // A value too large for long sets ec, and "2.5" stops at the point before the end of the word;
    // both are refused, as is a leading plus, which is not dropped here.
    if (ec != std::errc() || end != words[1].data() + words[1].size() || n < 0 || n > kMaxFrames) {
      return "frames needs a whole number from 0 to " + std::to_string(kMaxFrames);
    }
    c.kind = Kind::Frames;
    c.count = n;
    return c;
  }
  if (verb == "state" || verb == "quit") {
    if (words.size() != 1) return std::string(verb) + " takes no arguments";
    c.kind = verb == "state" ? Kind::State : Kind::Quit;
    return c;
  }
  return "unknown command \"" + std::string(verb) + "\" (known: " + kKnown + ")";
}

// ---------------------------------------------------------------- the inbox

struct Automation::Inbox {
  // Guards both fields below. Each method takes it for itself, so callers hold no lock and the
  // methods must not call one another.
  std::mutex mutex;
  std::deque<std::string> lines;
  bool closed = false;

  void Push(std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
  }
  void Close() {
    std::lock_guard lock(mutex);
    closed = true;
  }
  // Nothing means only that no line is here now; Drained tells whether more can come.
  std::optional<std::string> Pop() {
    std::lock_guard lock(mutex);
    if (lines.empty()) return std::nullopt;
    std::string line = std::move(lines.front());
    lines.pop_front();
    return line;
  }
  bool Empty() {
    std::lock_guard lock(mutex);
    return lines.empty();
  }
  // Both fields are read under one lock. Lines pushed before the close are still handed out first,
  // so the end of input does not drop commands.
  bool Drained() {
    std::lock_guard lock(mutex);
    return closed && lines.empty();
  }
};

// The one command in progress. startTime stays fixed for the whole command, while startFrame is
// moved forward whenever a step has been taken and the next one has to wait for a frame. from and
// to are pointer positions.
struct Automation::Running {
  Command command;
  int step = 0;
  double startTime = 0.0;
  long startFrame = 0;
  glm::vec2 from{0.0f}, to{0.0f};
};

Automation::Automation(Host host, Output output)
    : host_(std::move(host)), output_(std::move(output)), inbox_(std::make_shared<Inbox>()) {
  if (!output_) {
    // The flush lets a program reading through a pipe see the answer at once instead of when a
    // buffer fills.
    output_ = [](const std::string& line) { std::cout << line << '\n' << std::flush; };
  }
}

Automation::~Automation() = default;

void Automation::ReadStandardInput() {
  // The thread only shares the inbox, so it may outlive this object; it ends
  // with the input or with the process.
  std::thread([inbox = inbox_] {
    std::string line;
    while (std::getline(std::cin, line)) {
      // Input with CRLF line ends leaves the carriage return on the line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      inbox->Push(std::move(line));
    }
    // Comes after the last push, so Finished cannot turn true while lines read here are still
    // waiting.
    inbox->Close();
  }).detach();
}

void Automation::Push(std::string line) { inbox_->Push(std::move(line)); }
void Automation::CloseInput() { inbox_->Close(); }

bool Automation::Idle() const { return !running_ && inbox_->Empty(); }
// The input being drained is not enough: the last command may still need frames and owes its
// answer.
bool Automation::Finished() const { return quit_ || (!running_ && inbox_->Drained()); }

void Automation::Answer(const std::string& line) { output_(line); }

// A running command goes first and blocks the queue until it is done. After that, lines are taken
// until one needs a frame, so several quick commands such as "state" can be answered in a single
// call.
void Automation::Tick(Engine& engine) {
  if (quit_) return;
  if (running_) {
    bool done = false;
    try {
      done = Continue(engine);
    } catch (const std::exception& e) {
      // The exception ends this command only; the error is its answer and the loop below goes on
      // with the next line.
      Answer(std::string("error: ") + e.what());
      done = true;
    }
    if (!done) return;
    running_.reset();
  }
  while (!quit_) {
    std::optional<std::string> line = inbox_->Pop();
    if (!line) return;
    auto parsed = Parse(*line);
    if (auto* error = std::get_if<std::string>(&parsed)) {
      Log::Warn("automation: \"{}\": {}", *line, *error);
      Answer("error: " + *error);
      continue;
    }
    // Stays true if Start throws, so the queue moves on after the error is answered.
    bool answered = true;
    try {
      answered = Start(engine, std::get<Command>(parsed));
    } catch (const std::exception& e) {
      // Start may have set up the running command before it threw; left in place, it would be
      // continued on the next Tick and answered a second time.
      running_.reset();
      Answer(std::string("error: ") + e.what());
    }
    if (!answered) return;  // runs over the next frames
  }
}

bool Automation::Start(Engine& engine, const Command& c) {
  using Kind = Command::Kind;
  // Copies the command, because the parsed one in Tick is gone by the next frame. Returns false,
  // Start's value for "not answered yet", so that a case can simply return run().
  auto run = [&] {
    running_ = std::make_unique<Running>();
    running_->command = c;
    running_->startTime = engine.GameTime();
    running_->startFrame = engine.FrameCount();
    return false;
  };
  auto missing = [&](const char* what) {
    Answer(std::string("error: ") + what);
    return true;
  };
  switch (c.kind) {
    case Kind::State:
      // Indent -1 keeps the JSON on one line, as the one-line answer needs. The replace handler
      // turns invalid UTF-8 into a replacement character where dump would otherwise throw.
      Answer(State(engine).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      return true;
    case Kind::Quit:
      Answer("ok");
      quit_ = true;
      engine.RequestQuit();
      return true;
    case Kind::Screenshot: {
      if (!host_.screenshot) return missing("no window to take a screenshot of (a headless run)");
      const std::string error = host_.screenshot(c.argument);
      Answer(error.empty() ? "ok" : "error: " + error);
      return true;
    }
    case Kind::Native: {
      // A copy, so the handler may replace or clear the registered one while it runs.
      NativeHandler handler = Registry().native;
      if (!handler) return missing("no native message handler is registered");
      handler(c.argument);
      Answer("ok");
      return true;
    }
    case Kind::Await:
      // Checked once here, because Continue calls locate without testing it.
      if (!host_.locate) return missing("no UI to wait for in this run");
      [[fallthrough]];
    case Kind::Wait:
    case Kind::Frames:
      run();
      // Continue needs the record that run() makes. It has already answered when it returns true,
      // so only the record is left to drop.
      if (!Continue(engine)) return false;  // "wait 0" and "frames 0" answer at once
      running_.reset();
      return true;
    case Kind::Click: {
      if (!host_.locate || !host_.pointer) return missing("no UI to click in this run");
      std::string error;
      // The name is looked up once. The release in Continue goes to the same point even if the
      // object has moved or gone by then.
      const std::optional<glm::vec2> at = host_.locate(c.argument, error);
      if (!at) return missing(error.empty() ? "no such UI object" : error.c_str());
      // The move comes first so the pointer is already at the point when the press arrives. The
      // release follows in a later Tick, after at least one frame has seen the button down.
      host_.pointer(PointerPhase::Move, *at);
      host_.pointer(PointerPhase::Press, *at);
      run();
      running_->from = *at;
      return false;
    }
    case Kind::Press:
    case Kind::Release:
    case Kind::Drag: {
      if (!host_.pointer) return missing("no pointer in this run");
      const glm::vec2 at(c.numbers[0], c.numbers[1]);
      host_.pointer(PointerPhase::Move, at);
      // A drag begins like a press; its moves and its release are left to Continue.
      if (c.kind != Kind::Release) host_.pointer(PointerPhase::Press, at);
      if (c.kind == Kind::Release) host_.pointer(PointerPhase::Release, at);
      run();
      running_->from = at;
      if (c.kind == Kind::Drag) running_->to = {c.numbers[2], c.numbers[3]};
      return false;
    }
    case Kind::Key:
    case Kind::Hold:
      if (!host_.key) return missing("no keyboard in this run");
      // An unknown name is answered at once with no record made, so no key-up follows for it.
      if (!host_.key(c.argument, true)) {
        Answer("error: unknown key \"" + c.argument + "\"");
        return true;
      }
      return run();
    case Kind::Type:
      if (!host_.text) return missing("no text input in this run");
      host_.text(c.argument);
      return run();
  }
  return true;
}

// Needs a running command. Returns true once the command is over, and the caller then resets
// running_; r and c point into that record, so it must not be reset in here.
bool Automation::Continue(Engine& engine) {
  using Kind = Command::Kind;
  Running& r = *running_;
  const Command& c = r.command;
  const double elapsed = engine.GameTime() - r.startTime;
  const bool frameSinceStep = engine.FrameCount() > r.startFrame;
  // Starts the wait for another frame, so that the game runs with the input just sent before the
  // next one or the answer.
  auto nextStep = [&] {
    ++r.step;
    r.startFrame = engine.FrameCount();
  };
  auto ok = [&] {
    Answer("ok");
    return true;
  };
  switch (c.kind) {
    case Kind::Wait:
      return elapsed + kTimeSlack >= c.numbers[0] ? ok() : false;
    case Kind::Await: {
      std::string error;
      // Looks before it checks the limit, so an object that appears on the last frame still
      // counts, and "await NAME 0" succeeds if the object is already shown.
      if (host_.locate(c.argument, error)) return ok();
      if (elapsed + kTimeSlack < c.numbers[0]) return false;
      Answer(fmt::format("error: \"{}\" was not shown within {} seconds", c.argument, c.numbers[0]));
      return true;
    }
    case Kind::Frames:
      // startFrame is left alone for this kind: "frames 3" started at frame 10 answers when the
      // count is 13.
      return engine.FrameCount() - r.startFrame >= c.count ? ok() : false;
    case Kind::Press:
    case Kind::Release:
    case Kind::Type:
      return frameSinceStep ? ok() : false;
    case Kind::Click:
      if (!frameSinceStep) return false;
      // Step 0 lets go of the button. Step 1 answers a frame later, so the effect of the click is
      // in place when the next command runs.
      if (r.step == 0) {
        host_.pointer(PointerPhase::Release, r.from);
        nextStep();
        return false;
      }
      return ok();
    case Kind::Drag: {
      if (!frameSinceStep) return false;
      if (r.step == 1) return ok();
      const float length = c.numbers[4];
      // The share of the way covered: 0.5 of 2 seconds gives 0.25, so a drag from x 100 to 300 is
      // at 150. A length of 0 takes the first branch, which also avoids dividing by zero.
      const float t = elapsed + kTimeSlack >= length ? 1.0f : static_cast<float>(elapsed / length);
      const glm::vec2 at = r.from + (r.to - r.from) * t;
      host_.pointer(PointerPhase::Move, at);
      if (t >= 1.0f) {
        // Uses the given end point rather than the computed one, which may be off by float
        // rounding.
        host_.pointer(PointerPhase::Release, r.to);
        nextStep();
      } else {
        r.startFrame = engine.FrameCount();  // one move per frame
      }
      return false;
    }
    case Kind::Key:
    case Kind::Hold:
      if (!frameSinceStep) return false;
      if (r.step == 0) {
        // A hold keeps the key down until its time is up, while a key tap lets go after one frame.
        // In both cases the answer waits one more frame after the release.
        if (c.kind == Kind::Hold && elapsed + kTimeSlack < c.numbers[0]) return false;
        host_.key(c.argument, false);
        nextStep();
        return false;
      }
      return ok();
    default:
      return true;
  }
}

// Ticks before each frame, so input sent by a command is seen by the frame that follows, and a
// quit ends the loop without running another frame.
void Automation::RunHeadless(Engine& engine, Automation& automation, float frameSeconds, const FrameHooks& hooks) {
  using Clock = std::chrono::steady_clock;
  const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frameSeconds));
  auto next = Clock::now();
  while (!engine.QuitRequested()) {
    automation.Tick(engine);
    if (automation.Finished() || engine.QuitRequested()) break;
    if (automation.Idle()) {
      // Waiting for a command: frames keep coming at the frame length in real time.
      next += frame;
      const auto now = Clock::now();
      // A frame that took too long is not made up for: with a deadline of 16 ms reached at 40 ms,
      // the deadline becomes 40 and there is no sleep, rather than a burst of short frames.
      if (next < now) next = now;
      std::this_thread::sleep_until(next);
    } else {
      // Moves the deadline along while a command runs unpaced, so that real-time pacing starts
      // afresh from here once the loop is idle.
      next = Clock::now();
    }
    if (hooks.beforeFrame) hooks.beforeFrame(frameSeconds);
    engine.RunFrame(frameSeconds);
    if (hooks.afterFrame) hooks.afterFrame();
  }
}

// ---------------------------------------------------------------- registries

int Automation::AddStateProvider(std::string key, StateProvider provider) {
  // Keys are not checked for duplicates. State writes them in order, so the later provider's value
  // wins, even over "frame", "time" or "language".
  Providers& p = Registry();
  const int id = p.nextId++;
  p.list.emplace_back(id, std::move(key), std::move(provider));
  return id;
}

// An unknown id changes nothing, and the others keep their order.
void Automation::RemoveStateProvider(int id) {
  auto& list = Registry().list;
  list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& e) { return std::get<0>(e) == id; }),
             list.end());
}

nlohmann::json Automation::State(const Engine& engine) {
  nlohmann::json state = nlohmann::json::object();
  state["frame"] = engine.FrameCount();
  state["time"] = engine.GameTime();
  state["language"] = Localization::CurrentLanguage();
  const auto providers = Registry().list;  // a provider may register another
  for (const auto& [id, key, provider] : providers) {
    try {
      state[key] = provider();
    } catch (const std::exception& e) {
      // A provider that throws shows its error under its own key, and the rest of the state is
      // still reported.
      state[key] = std::string("error: ") + e.what();
    }
  }
  return state;
}

// An empty function takes the handler away; "native" then answers with an error.
void Automation::SetNativeHandler(NativeHandler handler) { Registry().native = std::move(handler); }
bool Automation::HasNativeHandler() { return static_cast<bool>(Registry().native); }

}  // namespace orb
