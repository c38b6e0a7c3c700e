/*
 * Records a run as frame lengths plus the input and host events between them, writes that as JSON,
 * reads it back and plays it into an engine. ReplayRecorder collects events through listeners, and
 * its BeforeFrame and AfterFrame must enclose each engine frame, since they give the events their
 * frame numbers. ReadReplay checks a file before anything is run from it; PlayReplay then injects
 * the events ahead of their frames. StateHash condenses the end state and DataHash the scene data
 * into short texts, so that two runs can be compared. Playback can feed a second recorder, which
 * records the replayed run anew.
 */
#include "app/Replay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "adglue/AutoAdSettings.h"
#include "adglue/StartupLoading.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Stats.h"
#include "platform/render/Camera.h"
#include "platform/render/Input.h"
#include "platform/services/AdService.h"
#include "platform/services/NativeBridge.h"
#include "platform/ui/Canvas.h"

namespace orb {
namespace {

using nlohmann::json;

constexpr const char* kFormat = "orbivore-replay";

// A 64-bit hash in the FNV-1a order: xor a byte in, then multiply. Start value, multiplier and
// order all shape the hashes stored in replay files, so changing one of them makes existing
// recordings disagree.
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= 1099511628211ull;
    }
  }
  template <typename T>
  void Value(const T& v) {
    // Takes the bytes as they lie in memory, so the type's size and byte order count; a type with
    // padding would bring in undefined bytes.
    Bytes(&v, sizeof v);
  }
  void Text(std::string_view s) {
    // The length goes first to keep neighbouring texts apart: "ab","c" and "a","bc" would
    // otherwise give the same bytes.
    Value(s.size());
    Bytes(s.data(), s.size());
  }
  std::string Hex() const { return fmt::format("{:016x}", h); }
};

// Must agree with the reader, which maps "down" to 0, "move" to 1 and the rest to 2.
const char* PhaseName(int phase) { return phase == 0 ? "down" : phase == 1 ? "move" : "up"; }

// A whole number of the type: nlohmann's own conversion casts 1e20 or 2^40
// to whatever the cast gives (for a fraction beyond the range, undefined
// behaviour).
template <typename T>
T Whole(const json& v, const std::string& file, const char* what) {
  // The unsigned test comes first because is_number_integer is true for unsigned numbers too. A
  // number with a fraction or exponent is a float to the parser and reaches the throw, even 3.0.
  if (v.is_number_unsigned()) {
    const auto n = v.get<uint64_t>();
    if (n <= static_cast<uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(n);
  } else if (v.is_number_integer()) {
    const auto n = v.get<int64_t>();
    // Parsed text gets here only with negative numbers. For the seed's unsigned type the lower
    // bound is 0, so -1 is refused instead of wrapping.
    if (n >= static_cast<int64_t>(std::numeric_limits<T>::min()) && n <= static_cast<int64_t>(std::numeric_limits<T>::max())) {
      return static_cast<T>(n);
    }
  }
  throw DataError(fmt::format("{}: {} is not a whole number in range", file, what));
}

}  // namespace

// Hashes each regular file's path relative to the root together with its content, so moving the
// whole folder changes nothing while renaming a file does. The walk uses error codes: a missing
// root throws nothing and hashes no files.
std::string DataHash(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != decltype(it)(); it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(std::filesystem::relative(it->path(), root, ec));
  }
  // The directory walk has no fixed order; without the sort the same data could hash differently
  // on another machine.
  std::sort(files.begin(), files.end());
  Fnv fnv;
  for (const auto& name : files) {
    std::ifstream in(root / name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fnv.Text(name.generic_string());
    fnv.Text(bytes);
  }
  return fnv.Hex();
}

// Hashes the time, the players, the counters and the profile numbers in a fixed order. Floats
// enter by their bits, so even the smallest drift between two runs shows. The order of playerList
// counts as well.
std::string StateHash(const Engine& engine, int version) {
  Fnv fnv;
  fnv.Value(engine.GameTime());
  fnv.Value(engine.FrameCount());
  if (GameManager::instance) {
    for (const PlayerController* p : GameManager::instance->playerList) {
      const glm::vec3 at = p->transform().Position();
      fnv.Value(at.x);
      fnv.Value(at.y);
      fnv.Value(p->currentMass);
      fnv.Value(p->maxScore);
      // A bool adds one byte; the order and types of these fields are part of the hash.
      fnv.Value(p->gameObject().activeInHierarchy());
      fnv.Text(p->name);
    }
  }
  for (const auto& [name, value] : RunStats::Counters()) {
    fnv.Text(name);
    fnv.Value(value);
  }
  if (const SettingsStore* store = Prefs::Store()) {
    for (const ProfileValue& v : store->Values()) {
      // Text values are left out with their keys; only numbers of the profile count.
      if (v.kind == ProfileValue::Kind::String) continue;
      fnv.Text(v.key);
      if (v.kind == ProfileValue::Kind::Int) fnv.Value(v.i);
      else fnv.Value(v.f);
    }
  }
  // Newer fields join only from their version on, so a version 1 recording still compares with the
  // hash it was made with. A further field needs a higher version and a check of its own.
  if (version >= 2) {
    fnv.Value(static_cast<int32_t>(AdService::Platform()));
    const AutoAdSettings* settings = AutoAdSettings::Instance();
    fnv.Value(settings != nullptr && settings->isRongYao);
    fnv.Value(settings != nullptr && settings->EyePanelActive());
  }
  return fnv.Hex();
}

// Everything recorded so far. It lives on the heap because the listeners keep a raw pointer to it,
// so its address must not change while they are registered.
struct ReplayRecorder::State {
  unsigned long long seed = 0;
  std::string mode;
  bool autopilot = false;
  std::vector<ProfileValue> profile;
  std::vector<std::string> launchMessages;
  std::vector<std::pair<float, long>> frames;  // runs of equal frame lengths
  std::vector<ReplayEvent> events;
  // Index of the frame that is running or ran last; -1 until the first BeforeFrame.
  long frame = -1;
  // Tells host messages that arrive between frames from those delivered within one.
  bool inFrame = false;
  glm::vec2 stick{0.0f};
  // The last focus recorded. It starts as true, so a run that keeps the focus has no focus event.
  bool focused = true;
  // How many hand-overs already have an event; AfterFrame catches up with the count of
  // StartupLoading.
  int handOvers = 0;
  std::vector<int> listeners;
  int nativeListener = 0;
  glm::ivec2 screen{0};      // the UI's picture size at the first frame
  glm::ivec2 lastScreen{0};  // the last one recorded
  // Empty until a camera is first seen, so its first size is always written as an event.
  std::optional<glm::ivec2> lastCamera;

  // A Screen event when the UI's picture size is not the one recorded last.
  void NoteScreen(long atFrame) {
    const glm::ivec2 now = ui::Canvas::ScreenSize();
    // Before the first frame no size is known; that first size goes into the file's own "screen"
    // field and needs no event.
    if (screen == glm::ivec2(0) || now == lastScreen) return;
    ReplayEvent e;
    e.frame = atFrame;
    e.kind = ReplayEvent::Kind::Screen;
    e.size = now;
    events.push_back(e);
    lastScreen = now;
  }
};

// Copies the profile as it stands now, so the recorder must be made before the run changes the
// store. From here on the listeners append events without further calls.
ReplayRecorder::ReplayRecorder(unsigned long long seed, std::string mode, bool autopilot, const SettingsStore& profile)
    : state_(new State) {
  state_->seed = seed;
  state_->mode = std::move(mode);
  state_->autopilot = autopilot;
  state_->profile = profile.Values();
  State* s = state_;
  // Input that arrives while a frame runs gets that frame's index, because BeforeFrame has already
  // counted it. Keys are kept by name, the form InjectKey takes on playback.
  s->listeners.push_back(Input::AddKeyListener([s](Key key, bool down) {
    ReplayEvent e;
    e.frame = s->frame;
    e.kind = ReplayEvent::Kind::Key;
    e.name = std::string(Input::KeyName(key));
    e.down = down;
    s->events.push_back(std::move(e));
  }));
  s->listeners.push_back(Input::AddPointerListener([s](const PointerEvent& p) {
    // The size this position is mapped to the UI with.
    s->NoteScreen(s->frame);
    ReplayEvent e;
    e.frame = s->frame;
    e.kind = ReplayEvent::Kind::Pointer;
    // The phase becomes a small number of its own here, the one PhaseName turns into a word for
    // the file.
    e.phase = p.phase == PointerPhase::Down ? 0 : p.phase == PointerPhase::Move ? 1 : 2;
    e.pointerId = p.pointerId;
    e.button = p.button;
    e.at = p.position;
    s->events.push_back(std::move(e));
  }));
  s->listeners.push_back(Input::AddTextListener([s](const TextEvent& t) {
    if (t.editing) return;  // only committed text reaches the game
    ReplayEvent e;
    e.frame = s->frame;
    e.kind = ReplayEvent::Kind::Text;
    e.name = t.text;
    s->events.push_back(std::move(e));
  }));
  s->listeners.push_back(Input::AddButtonListener([s](GamepadButton button, bool down) {
    ReplayEvent e;
    e.frame = s->frame;
    e.kind = ReplayEvent::Kind::Button;
    e.name = std::string(Input::GamepadButtonName(button));
    e.down = down;
    s->events.push_back(std::move(e));
  }));
  // The host's messages arrive between frames. Those delivered during a frame
  // are the game scene's own delivery of the launch messages, which the
  // replay gives the game scene again.
  s->nativeListener =
      NativeBridge::AddListener([s](std::string_view object, std::string_view method, const std::string& message) {
        if (s->inFrame) return;
        ReplayEvent e;
        // A message between frames belongs to the next one: after frame 4 it is stamped 5 and
        // played just before frame 5 runs. Before the first frame this gives -1 + 1 = 0.
        e.frame = s->frame + 1;
        e.kind = ReplayEvent::Kind::Native;
        e.object = std::string(object);
        e.method = std::string(method);
        e.name = message;
        s->events.push_back(std::move(e));
      });
}

ReplayRecorder::~ReplayRecorder() {
  // The listeners must go before the state they point to is deleted.
  for (int id : state_->listeners) Input::RemoveListener(id);
  NativeBridge::RemoveListener(state_->nativeListener);
  delete state_;
}

void ReplayRecorder::SetLaunchMessages(std::vector<std::string> messages) {
  state_->launchMessages = std::move(messages);
}

// Call it right before the engine runs the frame: it moves the frame index that the listeners
// stamp on their events.
void ReplayRecorder::BeforeFrame(float seconds) {
  // The length the engine runs the frame with: it counts a length that is not
  // a number as 0 and clamps to its longest frame, at most a second. A stall
  // of the window (a busy machine, a debugger) is kept as that second, and
  // the file stays one the reader takes.
  seconds = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, ReplayFile::kMaxFrameSeconds) : 0.0f;
  ++state_->frame;
  state_->inFrame = true;
  // Equal lengths are joined into one run, compared exactly so that playback gets the very same
  // floats. Three frames of 0.02 and one of 0.05 become the pairs 0.02, 3 and 0.05, 1.
  if (!state_->frames.empty() && state_->frames.back().first == seconds) {
    ++state_->frames.back().second;
  } else {
    state_->frames.push_back({seconds, 1});
  }
  // The picture size the pointer positions belong to.
  if (state_->screen == glm::ivec2(0)) state_->screen = state_->lastScreen = ui::Canvas::ScreenSize();
}

// Call it after the engine ran the frame. It compares several values with the last ones recorded
// and adds events for the changes, while keys, pointers and text come through the listeners.
void ReplayRecorder::AfterFrame(const Engine& engine) {
  state_->inFrame = false;
  // One event for each hand-over, even if several fell into one frame, because playback opens its
  // gate by counting them.
  for (; state_->handOvers < StartupLoading::HandOvers(); ++state_->handOvers) {
    ReplayEvent e;
    e.frame = state_->frame;
    e.kind = ReplayEvent::Kind::HandOver;
    state_->events.push_back(e);
  }
  // Focus changes arrive with the window's events at the input step.
  if (engine.HasFocus() != state_->focused) {
    ReplayEvent e;
    e.frame = state_->frame;
    e.kind = ReplayEvent::Kind::Focus;
    e.down = engine.HasFocus();
    state_->events.push_back(e);
    state_->focused = e.down;
  }
  // Sizes set while the frame was drawn hold from the next frame on: the
  // UI's, and the camera's, which the next frame's updates see.
  state_->NoteScreen(state_->frame + 1);
  if (const Camera* camera = Camera::FirstOf(engine)) {
    // Rounded to whole pixels, since the file stores sizes as integers; a change that rounds to
    // the same size makes no event.
    const glm::ivec2 size(glm::round(camera->viewportPixels));
    if (!state_->lastCamera || *state_->lastCamera != size) {
      ReplayEvent e;
      // Drawing frame 7 sets the size that frame 8 sees, so the event carries 8 and playback
      // applies it before that frame.
      e.frame = state_->frame + 1;
      e.kind = ReplayEvent::Kind::Camera;
      e.size = size;
      state_->events.push_back(e);
      state_->lastCamera = size;
    }
  }
  const glm::vec2 stick = Input::ControllerLeftStick();
  if (stick != state_->stick) {
    ReplayEvent e;
    e.frame = state_->frame;
    e.kind = ReplayEvent::Kind::Stick;
    e.at = stick;
    state_->events.push_back(e);
    state_->stick = stick;
  }
}

// Arranges the recording as one JSON object and writes it to the file; the recorder itself is not
// changed. The caller supplies the hash of the final state.
std::string ReplayRecorder::Write(const std::filesystem::path& file, const std::string& finalHash) const {
  const State& s = *state_;
  json out;
  out["format"] = kFormat;
  out["version"] = ReplayFile::kVersion;
  out["seed"] = s.seed;
  out["mode"] = s.mode;
  out["autopilot"] = s.autopilot;
  // Computed when the file is written, so it describes the data folder as it is then.
  out["dataHash"] = DataHash(DataRoot());
  out["screen"] = {s.screen.x, s.screen.y};
  json profile = json::array();
  for (const ProfileValue& v : s.profile) {
    // Each entry is a triple of key, kind and value; the kind keeps an integer and a float apart,
    // which the JSON number alone would not do reliably.
    switch (v.kind) {
      case ProfileValue::Kind::Int: profile.push_back({v.key, "int", v.i}); break;
      case ProfileValue::Kind::Float: profile.push_back({v.key, "float", v.f}); break;
      case ProfileValue::Kind::String: profile.push_back({v.key, "string", v.s}); break;
    }
  }
  out["profile"] = profile;
  out["native"] = s.launchMessages;
  json frames = json::array();
  for (const auto& [seconds, count] : s.frames) frames.push_back({seconds, count});
  out["frames"] = frames;
  json events = json::array();
  for (const ReplayEvent& e : s.events) {
    // The position of each field in an event is the file format: the reader fetches them by index,
    // so a change here needs the same change in ReadReplay and a new version.
    switch (e.kind) {
      case ReplayEvent::Kind::Key: events.push_back({e.frame, "key", e.name, e.down}); break;
      case ReplayEvent::Kind::Pointer:
        events.push_back({e.frame, "pointer", PhaseName(e.phase), e.pointerId, e.button, e.at.x, e.at.y});
        break;
      case ReplayEvent::Kind::Text: events.push_back({e.frame, "text", e.name}); break;
      case ReplayEvent::Kind::Stick: events.push_back({e.frame, "stick", e.at.x, e.at.y}); break;
      case ReplayEvent::Kind::Focus: events.push_back({e.frame, "focus", e.down}); break;
      case ReplayEvent::Kind::HandOver: events.push_back({e.frame, "handover"}); break;
      case ReplayEvent::Kind::Button: events.push_back({e.frame, "button", e.name, e.down}); break;
      case ReplayEvent::Kind::Native: events.push_back({e.frame, "native", e.object, e.method, e.name}); break;
      case ReplayEvent::Kind::Screen: events.push_back({e.frame, "screen", e.size.x, e.size.y}); break;
      case ReplayEvent::Kind::Camera: events.push_back({e.frame, "camera", e.size.x, e.size.y}); break;
    }
  }
  out["events"] = events;
  out["finalHash"] = finalHash;
  // One event or frame run a line: diffs of re-recorded replays stay readable.
  std::string text = "{\n";
  bool first = true;
  // The object hands out its keys in alphabetical order, not in the order they were set above.
  for (const auto& [key, value] : out.items()) {
    if (!first) text += ",\n";
    first = false;
    text += "  " + json(key).dump() + ": ";
    // Only lists of lists are spread over lines, such as frames, events and profile; "screen" and
    // "native" stay on one line.
    if (value.is_array() && !value.empty() && value.front().is_array()) {
      text += "[\n";
      for (size_t i = 0; i < value.size(); ++i) text += "    " + value[i].dump() + (i + 1 < value.size() ? ",\n" : "\n");
      text += "  ]";
    } else {
      text += value.dump();
    }
  }
  text += "\n}\n";
  return WriteFileAtomically(file, text);
}

// Gives nullopt and a message in error when the file cannot be read or does not fit the format. A
// missing key, a wrong type and a value out of range are thrown within the try block and turned
// into that message at its end.
std::optional<ReplayFile> ReadReplay(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = fmt::format("{}: cannot be read", file.string());
    return std::nullopt;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ReplayFile r;
  try {
    const json j = ParseJsonText(text, file.string());
    // The object test must come first, because value() throws on anything that is not an object.
    if (!j.is_object() || j.value("format", "") != kFormat) throw DataError(fmt::format("{}: not a replay", file.string()));
    const std::string name = file.string();
    // The version is settled before the rest, since it decides which fields and event kinds are
    // accepted below. A missing one becomes null and fails the integer test.
    const json& version = j.contains("version") ? j.at("version") : json();
    if (!version.is_number_integer() || version.get<int64_t>() < 1 || version.get<int64_t>() > ReplayFile::kVersion) {
      throw DataError(fmt::format("{}: replay version {} is not one of 1 to {}", name, ShortQuote(version.dump()),
                                  ReplayFile::kVersion));
    }
    r.version = static_cast<int>(version.get<int64_t>());
    r.seed = Whole<unsigned long long>(j.at("seed"), name, "the seed");
    r.mode = j.at("mode").get<std::string>();
    r.autopilot = j.at("autopilot").get<bool>();
    r.dataHash = j.at("dataHash").get<std::string>();
    // Shared by the starting size and the later size events: each side must lie in 1 to 16384, so
    // 1920 by 1080 passes and 0 by 1080 does not.
    auto size = [&](const json& w, const json& h) {
      const glm::ivec2 v(Whole<int>(w, name, "the screen width"), Whole<int>(h, name, "the screen height"));
      if (v.x < 1 || v.y < 1 || v.x > 16384 || v.y > 16384) {
        throw DataError(fmt::format("{}: the screen size is out of range", name));
      }
      return v;
    };
    r.screen = size(j.at("screen").at(0), j.at("screen").at(1));
    for (const json& v : j.at("profile")) {
      ProfileValue p;
      p.key = v.at(0).get<std::string>();
      const std::string kind = v.at(1).get<std::string>();
      if (kind == "int") {
        p.kind = ProfileValue::Kind::Int;
        p.i = Whole<int32_t>(v.at(2), name, "a profile integer");
      } else if (kind == "float") {
        p.kind = ProfileValue::Kind::Float;
        // JSON has no NaN and the writer's dump puts null in its place, so null is read back as
        // NaN.
        p.f = v.at(2).is_null() ? std::numeric_limits<float>::quiet_NaN() : v.at(2).get<float>();
      } else {
        p.kind = ProfileValue::Kind::String;
        p.s = v.at(2).get<std::string>();
      }
      r.profile.push_back(std::move(p));
    }
    // Version 1 files have no launch messages; asking for the key there would throw.
    if (r.version >= 2) {
      for (const json& message : j.at("native")) r.launchMessages.push_back(message.get<std::string>());
    }
    for (const json& run : j.at("frames")) {
      const float seconds = run.at(0).get<float>();
      const long count = Whole<long>(run.at(1), name, "a frame count");
      // Written as a negated range so that NaN fails too. The total is bounded as well as the
      // single run: after 60 million frames a run of 50 million is refused, before the insert
      // below would ask for the memory.
      if (!(seconds >= 0.0f && seconds <= ReplayFile::kMaxFrameSeconds) || count < 1 || count > 100'000'000 ||
          r.frameSeconds.size() + static_cast<size_t>(count) > 100'000'000) {
        throw DataError(fmt::format("{}: a run of frames is out of range", file.string()));
      }
      // Unrolls the run, so playback can look a frame's length up by its index: 0.02 with count 3
      // becomes three entries.
      r.frameSeconds.insert(r.frameSeconds.end(), static_cast<size_t>(count), seconds);
    }
    for (const json& v : j.at("events")) {
      ReplayEvent e;
      e.frame = Whole<long>(v.at(0), name, "an event's frame");
      const std::string kind = v.at(1).get<std::string>();
      if (kind == "key") {
        e.kind = ReplayEvent::Kind::Key;
        e.name = v.at(2).get<std::string>();
        e.down = v.at(3).get<bool>();
      } else if (kind == "pointer") {
        e.kind = ReplayEvent::Kind::Pointer;
        const std::string phase = v.at(2).get<std::string>();
        e.phase = phase == "down" ? 0 : phase == "move" ? 1 : 2;
        e.pointerId = Whole<long long>(v.at(3), name, "a pointer id");
        e.button = Whole<int>(v.at(4), name, "a pointer button");
        e.at = {v.at(5).get<float>(), v.at(6).get<float>()};
      } else if (kind == "text") {
        e.kind = ReplayEvent::Kind::Text;
        e.name = v.at(2).get<std::string>();
      } else if (kind == "focus") {
        e.kind = ReplayEvent::Kind::Focus;
        e.down = v.at(2).get<bool>();
      } else if (kind == "handover") {
        e.kind = ReplayEvent::Kind::HandOver;
      } else if (kind == "stick") {
        e.kind = ReplayEvent::Kind::Stick;
        e.at = {v.at(2).get<float>(), v.at(3).get<float>()};
      } else if (kind == "button" && r.version >= 2) {
        e.kind = ReplayEvent::Kind::Button;
        e.name = v.at(2).get<std::string>();
        // Checked here because playback turns the name into a button again without a further test;
        // Count is the answer for an unknown name.
        if (Input::GamepadButtonFromName(e.name) == GamepadButton::Count) {
          throw DataError(fmt::format("{}: unknown controller button \"{}\"", name, ShortQuote(e.name)));
        }
        e.down = v.at(3).get<bool>();
      } else if (kind == "native" && r.version >= 2) {
        e.kind = ReplayEvent::Kind::Native;
        e.object = v.at(2).get<std::string>();
        e.method = v.at(3).get<std::string>();
        e.name = v.at(4).get<std::string>();
      } else if ((kind == "screen" || kind == "camera") && r.version >= 3) {
        e.kind = kind == "screen" ? ReplayEvent::Kind::Screen : ReplayEvent::Kind::Camera;
        e.size = size(v.at(2), v.at(3));
      } else {
        throw DataError(fmt::format("{}: unknown event \"{}\"", file.string(), ShortQuote(kind)));
      }
      r.events.push_back(std::move(e));
    }
    // Optional, unlike the fields read with at(): a file without it still loads.
    r.finalHash = j.value("finalHash", "");
  } catch (const DataError& e) {
    error = e.what();
    return std::nullopt;
  } catch (const json::exception& e) {
    error = fmt::format("{}: not a replay: {}", file.string(), e.what());
    return std::nullopt;
  }
  return r;
}

// Writes the recorded values over those in the store. Keys the recording does not hold keep their
// values, so a store that is not fresh can start the run from another state.
void RestoreProfile(const ReplayFile& replay, SettingsStore& store) {
  for (const ProfileValue& v : replay.profile) {
    switch (v.kind) {
      case ProfileValue::Kind::Int: store.SetInt(v.key, v.i); break;
      case ProfileValue::Kind::Float: store.SetFloat(v.key, v.f); break;
      case ProfileValue::Kind::String: store.SetString(v.key, v.s); break;
    }
  }
}

// Runs the recorded frames in order, each after its events were injected, and stops early when the
// engine is asked to quit. With a recorder the same run is recorded again.
void PlayReplay(Engine& engine, const ReplayFile& replay, ReplayRecorder* recorder) {
  // Set before the first frame, so the first pointer positions are mapped with the size they were
  // recorded at.
  ui::Canvas::SetScreenSize(replay.screen);
  // The start-up scene hands over when the recording did: the gate opens for
  // each recorded hand-over from its frame on. (A recording without any
  // hands over as soon as the start-up work is done.)
  int handOversDue = 0;
  const bool gated = std::any_of(replay.events.begin(), replay.events.end(),
                                 [](const ReplayEvent& e) { return e.kind == ReplayEvent::Kind::HandOver; });
  // The gate is open while fewer hand-overs happened than are due. An event at frame 30 raises the
  // due count to 1 before that frame runs; once the scene has handed over, 1 < 1 closes the gate
  // until the next event.
  if (gated) StartupLoading::SetGate([&handOversDue] { return StartupLoading::HandOvers() < handOversDue; });
  // The gate refers to a local counter, so it must be taken away on every way out, including the
  // early return and an exception.
  struct Ungate {
    bool gated;
    ~Ungate() {
      if (gated) StartupLoading::SetGate(nullptr);
    }
  } ungate{gated};
  // The camera's picture size, once the recording gave one (version 3): set
  // before every frame, as the window's drawing set it after the last one.
  std::optional<glm::vec2> cameraPixels;
  size_t next = 0;
  // Frame lengths set the number of frames; events do not prolong the loop.
  for (long frame = 0; frame < static_cast<long>(replay.frameSeconds.size()) && !engine.QuitRequested(); ++frame) {
    // A frame's events were seen at its input step; injected now, they are
    // handed out at the same step.
    const size_t first = next;
    // Events are taken in file order; the walk stops at the first one that belongs to a later
    // frame.
    for (; next < replay.events.size() && replay.events[next].frame <= frame; ++next) {
      const ReplayEvent& e = replay.events[next];
      switch (e.kind) {
        case ReplayEvent::Kind::Key: Input::InjectKey(e.name, e.down); break;
        case ReplayEvent::Kind::Pointer:
          Input::InjectPointer(e.phase == 0 ? PointerPhase::Down : e.phase == 1 ? PointerPhase::Move : PointerPhase::Up,
                               e.at, e.button, e.pointerId);
          break;
        case ReplayEvent::Kind::Text: Input::InjectText(e.name); break;
        case ReplayEvent::Kind::Stick: Input::InjectStick(e.at); break;
        case ReplayEvent::Kind::Button: Input::InjectControllerButton(Input::GamepadButtonFromName(e.name), e.down); break;
        // Delivered at once, before the frame runs, as the host's were.
        case ReplayEvent::Kind::Native: NativeBridge::SendMessage(engine, e.object, e.method, e.name); break;
        case ReplayEvent::Kind::Focus: break;  // below, at its input step
        case ReplayEvent::Kind::HandOver: ++handOversDue; break;
        case ReplayEvent::Kind::Screen: ui::Canvas::SetScreenSize(e.size); break;
        case ReplayEvent::Kind::Camera: cameraPixels = glm::vec2(e.size); break;
      }
    }
    if (cameraPixels) {
      // The camera is looked up anew for each frame, because a change of scene can bring another
      // one.
      if (Camera* camera = Camera::FirstOf(engine)) camera->viewportPixels = *cameraPixels;
    }
    // Focus changes of this frame, before it runs (the input step comes first).
    for (size_t i = first; i < next; ++i) {
      if (replay.events[i].kind == ReplayEvent::Kind::Focus) engine.SetFocus(replay.events[i].down);
    }
    const float seconds = replay.frameSeconds[static_cast<size_t>(frame)];
    // Comes after the injection on purpose: a host message sent above still counts as between
    // frames, and the new recorder stamps it with this same frame index.
    if (recorder) recorder->BeforeFrame(seconds);
    engine.RunFrame(seconds);
    if (recorder) recorder->AfterFrame(engine);
  }
  // Messages after the last frame still reached the final state.
  if (engine.QuitRequested()) return;
  for (; next < replay.events.size(); ++next) {
    const ReplayEvent& e = replay.events[next];
    // With 300 frames, numbered 0 to 299, a message that came after the last one is stamped 300.
    // Size events can carry that number too, but no further frame would use them.
    if (e.kind == ReplayEvent::Kind::Native && e.frame == static_cast<long>(replay.frameSeconds.size())) {
      NativeBridge::SendMessage(engine, e.object, e.method, e.name);
    }
  }
}

}  // namespace orb
