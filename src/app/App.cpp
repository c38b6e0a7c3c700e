#include "app/App.h"

#include <SDL.h>

#include <malloc.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <iostream>
#include <system_error>
#include <unistd.h>

#include "adglue/AdGlueState.h"
#include "adglue/AdStandIn.h"
#include "adglue/AgreementHealth.h"
#include "adglue/StartupLoading.h"
#include "adglue/StartupScene.h"
#include "app/AutomationHost.h"
#include "app/DataFolder.h"
#include "app/Headless.h"
#include "app/Options.h"
#include "app/ProfileLocation.h"
#include "app/Replay.h"
#include "app/RunHarness.h"
#include "app/SampleArt.h"
#include "app/SamplePhysics.h"
#include "app/SampleUi.h"
#include "app/StartupTasks.h"
#include "match/GameManager.h"
#include "platform/core/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Memory.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "platform/render/Input.h"
#include "platform/render/Loop.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextRasterizer.h"
#include "platform/render/Window.h"
#include "platform/services/AdService.h"
#include "platform/services/Application.h"
#include "platform/services/Audio.h"
#include "platform/services/Automation.h"
#include "platform/services/Localization.h"
#include "platform/services/LocalizedText.h"
#include "platform/services/NativeBridge.h"
#include "platform/ui/UiSystem.h"
#include "sound/Sound.h"
#include "platform/store/EncryptedPrefs.h"
#include "platform/store/SettingsStore.h"
#include "scenes/GameScene.h"

namespace orb {
namespace {

constexpr const char* kProfileFile = "profile.db";

bool WriteRecording(const ReplayRecorder& recorder, const std::filesystem::path& file, const Engine& engine) {
  const std::string hash = StateHash(engine);
  const std::string error = recorder.Write(file, hash);
  if (!error.empty()) {
    Log::Error("replay: cannot write {}: {}", file.string(), error);
    return false;
  }
  Log::Info("replay: recorded {} frames to {}, final state hash {}", engine.FrameCount(), file.string(), hash);
  return true;
}

struct EngineSettings {
  EngineConfig config;
  int targetFrameRate = 60;
};

EngineSettings LoadEngineSettings() {
  DataObject data = LoadData("engine.json");
  EngineSettings s;
  s.config.fixedDeltaTime = data.Float("fixedDeltaTime", Between(0.001, 0.1));
  s.config.maxPhysicsStepsPerFrame = data.Int("maxPhysicsStepsPerFrame", Between(1, 64));
  // A replay keeps frames up to its longest, which must not be shorter.
  s.config.maxDeltaTime = data.Float("maxDeltaTime", Between(0.01, ReplayFile::kMaxFrameSeconds));
  s.targetFrameRate = data.Int("targetFrameRate", Between(0, 1000));
  data.Finish();
  return s;
}

// The start-up scene comes first; it loads the game scene. Native messages
// (automation `native MSG`) go to the object "AutoAdSettings"; those of the
// command line are delivered in order once the game scene runs.
void StartWithStartupScene(Engine& engine, const Options& options, StartupSceneData startup, bool windowed) {
  AdService::Reset();
  StartupLoading::Clear();
  StartupSceneOptions startupOptions;
  startupOptions.windowed = windowed;
  RegisterStartupScene(engine, std::move(startup), startupOptions);
  GameScene::pendingNativeMessages = options.native;
  Automation::SetNativeHandler([&engine](const std::string& message) {
    NativeBridge::SendMessage(engine, "AutoAdSettings", "Receiver", message);
  });
  engine.LoadSceneAsync(kStartupSceneBuildIndex);
}

void StopNativeChannel() {
  Automation::SetNativeHandler({});
  AdStandIn::cleanAndRestart = nullptr;
  StartupLoading::Clear();
}

// Reads the data of both scenes; bad data is said on standard error.
bool LoadSceneData(GameSceneData& sceneData, StartupSceneData& startup) {
  try {
    sceneData = LoadGameSceneData();
    startup = LoadStartupSceneData();
  } catch (const DataError& e) {
    std::fprintf(stderr, "orbivore: bad scene data: %s\n", e.what());
    return false;
  }
  return true;
}

// The automation channel's state fields, for as long as this lives.
class StateProviders {
 public:
  explicit StateProviders(Engine& engine) {
    ids_.push_back(AddUiStateProvider(engine));
    ids_.push_back(AddAdGlueStateProvider(engine));
    for (int id : AddGameStateProviders()) ids_.push_back(id);
  }
  ~StateProviders() {
    for (int id : ids_) Automation::RemoveStateProvider(id);
  }
  StateProviders(const StateProviders&) = delete;
  StateProviders& operator=(const StateProviders&) = delete;

 private:
  std::vector<int> ids_;
};

// The game without a window, as a headless run and a replay play it: the
// engine and its physics, the input and UI systems when it takes input, and
// both scenes with the run harness, started on the start-up scene. Links from
// data are recorded, never opened.
struct HeadlessSession {
  HeadlessSession(const Options& options, const EngineSettings& settings, GameSceneData sceneData,
                  StartupSceneData startup, bool takesInput)
      : engine(settings.config), physics(engine) {
    Application::SetUrlHandler([](const std::string&) { return true; });
    Application::SetTargetFrameRate(settings.targetFrameRate);
    if (takesInput) {
      input.emplace(engine);
      ui.emplace(engine, nullptr);
    }
    GameSceneOptions sceneOptions;
    sceneOptions.gameMode = GameModeByName(options.mode);
    RegisterGameScene(engine, std::move(sceneData),
                      WithRunHarness({.autopilot = options.autopilot, .checkInvariants = true, .measureFeel = true},
                                     sceneOptions));
    StartWithStartupScene(engine, options, std::move(startup), false);
  }
  ~HeadlessSession() { StopNativeChannel(); }
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  Engine engine;
  PhysicsWorld physics;  // declared after the engine: destroyed first
  std::optional<InputSystem> input;
  std::optional<ui::UiSystem> ui;
};

int RunHeadlessGame(const Options& options, const EngineSettings& settings, unsigned long long seed,
                    const SettingsStore& store) {
  GameSceneData sceneData;
  StartupSceneData startup;
  if (!LoadSceneData(sceneData, startup)) return 2;
  HeadlessSession game(options, settings, std::move(sceneData), std::move(startup), options.automation);
  Engine& engine = game.engine;

  if (options.automation) {
    // Frames of the set length until quit or the end of standard input.
    StateProviders state(engine);
    Automation automation(MakeAutomationHost(engine, nullptr));
    automation.ReadStandardInput();
    Automation::FrameHooks hooks;
    std::unique_ptr<ReplayRecorder> recorder;
    if (!options.record.empty()) {
      recorder = std::make_unique<ReplayRecorder>(seed, options.mode, options.autopilot, store);
      recorder->SetLaunchMessages(options.native);
      hooks.beforeFrame = [&recorder](float seconds) { recorder->BeforeFrame(seconds); };
      hooks.afterFrame = [&recorder, &engine] { recorder->AfterFrame(engine); };
    }
    Automation::RunHeadless(engine, automation, options.frameSeconds, hooks);
    if (recorder && !WriteRecording(*recorder, options.record, engine)) return 1;
    return 0;
  }

  HeadlessRun run;
  run.seconds = options.seconds;
  run.frameSeconds = options.frameSeconds;
  run.seed = seed;
  run.mode = options.mode;
  run.frameCostsFile = options.frameCosts;
  std::unique_ptr<ReplayRecorder> recorder;
  if (!options.record.empty()) {
    recorder = std::make_unique<ReplayRecorder>(seed, options.mode, options.autopilot, store);
    recorder->SetLaunchMessages(options.native);
    run.beforeFrame = [&recorder](float seconds) { recorder->BeforeFrame(seconds); };
    run.afterFrame = [&recorder, &engine] { recorder->AfterFrame(engine); };
  }
  const HeadlessResult result = RunHeadless(engine, run);
  if (recorder && !WriteRecording(*recorder, options.record, engine)) return 1;
  if (!result.frameCostsError.empty()) {
    Log::Error("frame costs: {}: {}", options.frameCosts.string(), result.frameCostsError);
    return 1;
  }
  Log::Info("headless run: {} frames, {:.1f} s of game time", result.frames, result.gameSeconds);
  if (!options.report.empty()) {
    if (!WriteReport(options.report, MakeReport(engine, run, result))) return 1;
  }
  return 0;
}

// Set when the player confirmed the cleaning of the package data: the
// program wipes the profile and starts again.
bool gRestartOnFreshProfile = false;

// Plays a replay headless; prints the final state's hash. 0 when it matches
// the recording, 1 when the game now plays differently.
int RunReplay(const Options& options, const EngineSettings& settings, const ReplayFile& replay,
              const SettingsStore& store) {
  GameSceneData sceneData;
  StartupSceneData startup;
  if (!LoadSceneData(sceneData, startup)) return 2;
  // The same scenes and harness as the headless run it may come from.
  HeadlessSession game(options, settings, std::move(sceneData), std::move(startup), true);
  Engine& engine = game.engine;
  // The native side's launch messages are the recording's, not this command line's.
  GameScene::pendingNativeMessages = replay.launchMessages;
  // Recording a replay anew: the same input, frames, seed and profile.
  std::unique_ptr<ReplayRecorder> recorder;
  if (!options.record.empty()) {
    recorder = std::make_unique<ReplayRecorder>(replay.seed, replay.mode, replay.autopilot, store);
    recorder->SetLaunchMessages(replay.launchMessages);
  }
  PlayReplay(engine, replay, recorder.get());
  const std::string hash = StateHash(engine, replay.version);
  if (recorder) return WriteRecording(*recorder, options.record, engine) ? 0 : 1;
  std::printf("replay: %ld frames, final state hash %s\n", engine.FrameCount(), hash.c_str());
  if (!replay.finalHash.empty() && hash != replay.finalHash) {
    std::fprintf(stderr, "orbivore: %s plays differently now: the recording ended with state hash %s\n",
                 options.replay.string().c_str(), replay.finalHash.c_str());
    return 1;
  }
  return 0;
}

int RunWindowedGame(const Options& options, const EngineSettings& settings, unsigned long long seed,
                    const SettingsStore& store) {
  if (!options.sample.empty() && options.sample != "physics" && options.sample != "ui" && options.sample != "art") {
    std::fprintf(stderr, "orbivore: unknown sample \"%s\" (known: physics, ui, art, sound)\n", options.sample.c_str());
    return 2;
  }
  GameSceneData sceneData;
  StartupSceneData startup;
  if (options.sample.empty() && !LoadSceneData(sceneData, startup)) return 2;
  WindowOptions windowOptions;
  windowOptions.fullscreen = options.fullscreen;
  if (options.sample == "art") {
    // The art sheet is laid out for a full HD picture.
    windowOptions.width = 1920;
    windowOptions.height = 1080;
  }
  auto window = Window::Open(windowOptions);
  if (!window) {
    std::fprintf(stderr, "orbivore: %s; use --headless to run without a window\n", window.error().c_str());
    return 1;
  }
  Engine engine(settings.config);
  Application::SetTargetFrameRate(settings.targetFrameRate);
  PhysicsWorld physics(engine);
  InputSystem input(engine, window->get());
  Renderer renderer(engine, **window);
  // A zoom's size steps (the camera closing in on the player's blob as a
  // match starts made up to 21 MB of textures in a second) are spread over
  // frames: past 3 ms of texture work a frame, what shows an older size
  // keeps it for a frame or two.
  renderer.SetResizeBudget(std::chrono::milliseconds(3));
  ui::UiSystem ui(engine, &renderer, window->get());
  if (options.sample == "ui") {
    BuildSampleUi(engine);
  } else if (options.sample == "art") {
    BuildSampleArt(engine);
  } else if (options.sample == "physics") {
    BuildSamplePhysics(engine);
  } else {
    GameSceneOptions sceneOptions;
    sceneOptions.gameMode = GameModeByName(options.mode);
    // The start-up work is added after the start-up scene is set up, which
    // clears what an earlier run left.
    StartWithStartupScene(engine, options, std::move(startup), true);
    AddStartupTasks(&renderer, sceneData);
    // A recorded session carries the checks a headless run has, so that its
    // replay, which runs them too, keeps the same counters.
    const bool recording = !options.record.empty();
    RegisterGameScene(engine, std::move(sceneData),
                      WithRunHarness({.autopilot = options.autopilot, .checkInvariants = recording, .measureFeel = recording},
                                     sceneOptions));
    AdStandIn::cleanAndRestart = [&engine] {
      gRestartOnFreshProfile = true;
      engine.RequestQuit();
    };
  }
  struct Stop {
    ~Stop() { StopNativeChannel(); }
  } stop;
  LoopOptions loop;
  loop.screenshotAt = options.screenshotAt;
  loop.screenshotFile = options.screenshotFile;
  std::unique_ptr<Automation> automation;
  StateProviders state(engine);
  if (options.automation) {
    automation = std::make_unique<Automation>(MakeAutomationHost(engine, &renderer));
    automation->ReadStandardInput();
    loop.onFrame = [&automation](Engine& e) {
      automation->Tick(e);
      if (automation->Finished()) e.RequestQuit();
    };
  }
  std::unique_ptr<ReplayRecorder> recorder;
  if (!options.record.empty()) {
    recorder = std::make_unique<ReplayRecorder>(seed, options.mode, options.autopilot, store);
    recorder->SetLaunchMessages(options.native);
    loop.beforeFrame = [&recorder](float seconds) { recorder->BeforeFrame(seconds); };
    auto after = loop.onFrame;
    loop.onFrame = [&recorder, after](Engine& e) {
      recorder->AfterFrame(e);
      if (after) after(e);
    };
  }
  // The text engine's font caches grow with every glyph and size drawn and
  // are bounded only by count. They are let go of when a match starts or
  // ends, or the scene changes, at most every two minutes: finding the fonts
  // again costs 1-2 ms a font and size, so it waits for a moment when the
  // screen's texts are drawn anew anyway, and they are found again a few a
  // frame.
  {
    auto inner = loop.onFrame;
    loop.onFrame = [inner, scene = -1, state = -1, last = SDL_GetTicks64()](Engine& e) mutable {
      if (inner) inner(e);
      const GameManager* gm = GameManager::instance;
      const int nowState = gm ? static_cast<int>(gm->currentGameState) : -1;
      const bool changed = e.ActiveSceneIndex() != scene || nowState != state;
      scene = e.ActiveSceneIndex();
      state = nowState;
      const Uint64 now = SDL_GetTicks64();
      TextRasterizer& text = TextRasterizer::Shared();
      if (changed && now - last >= 120'000) {
        text.ReleaseFonts();
        last = now;
      }
      // The fonts drawn with before the release (and those the start-up
      // queued) are found again two milliseconds a frame, not all in the
      // frames that next draw them.
      if (text.FontsToWarm() > 0) text.WarmFonts(2.0);
    };
  }
  // Every two seconds of a windowed session the allocator hands the free
  // pages inside its heaps back to the system (0.3-1 ms); otherwise what a
  // busy moment used stays resident for good. The GL driver's textures come
  // and go with text and sprite sizes, and between trims ten seconds apart
  // their freed pages made the session's peak 7 MB higher. Sooner when the
  // textures freed since the last trim reach 2 MB (most of them are small
  // blocks in the heap, which the next textures, of other sizes, fill only
  // in part): between two-second trims they made the resident memory climb
  // by 4-9 MB.
  {
    auto inner = loop.onFrame;
    loop.onFrame = [inner, &renderer, lastTrim = long{0}, freedAtTrim = uint64_t{0}](Engine& e) mutable {
      if (inner) inner(e);
      const long frame = e.FrameCount();
      const uint64_t freed = renderer.Textures().work().droppedBytes;
      if (frame - lastTrim >= 120 || (frame - lastTrim >= 15 && freed - freedAtTrim >= (uint64_t{2} << 20))) {
        ReturnFreedMemory();
        lastTrim = frame;
        freedAtTrim = freed;
      }
    };
  }
  int code = RunWindowLoop(engine, **window, renderer, loop);
  if (recorder && !WriteRecording(*recorder, options.record, engine)) code = 1;
  return code;
}

// What cleaning a phone app's data does: the stored profile is gone and the
// app starts again as on its first day. The log stays, to tell what happened.
void RestartOnFreshProfile(const std::filesystem::path& profile, char** argv) {
  std::error_code ec;
  const std::vector<std::string> files = {std::string(kProfileFile), std::string(kProfileFile) + "-wal",
                                          std::string(kProfileFile) + "-shm",
                                          std::string(EncryptedPrefs::kDefaultFileName)};
  for (const std::string& name : files) {
    if (profile.empty()) break;  // nothing on disk
    std::filesystem::remove(profile / name, ec);
    if (ec) Log::Error("Clean package data: cannot remove {}: {}", (profile / name).string(), ec.message());
  }
  Log::Info("Clean package data: profile removed; the game starts again");
  execv("/proc/self/exe", argv);
  Log::Error("Clean package data: cannot restart: {}", std::strerror(errno));
}

}  // namespace

int RunApp(int argc, char** argv) {
#ifdef __GLIBC__
  // glibc raises its mmap threshold each time a large block is freed, so in a
  // long session the pictures (textures, rasterised text and sprites, a few
  // hundred KB each) move into the heap, whose freed middle it cannot give
  // back: resident memory climbs for good. A fixed threshold keeps every
  // large block in a mapping of its own, returned to the system when freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // The GL driver's worker threads would each get an arena of their own.
  mallopt(M_ARENA_MAX, 4);
#endif
  Options options;
  if (auto code = ParseOptions(argc, argv, options)) return *code;

  const ProfileLocation location = FindProfileLocation(options.profile);
  const std::filesystem::path& profile = location.folder;
  Log::Init(location.usable ? profile : std::filesystem::path(), options.verbose ? LogLevel::Debug : LogLevel::Info);
  if (!location.warning.empty()) Log::Warn("{}", location.warning);
  const DataSearch data = FindDataFolder(options.data, ExecutableFolder(), ORB_INSTALL_DATADIR);
  if (!data.found) {
    std::string tried;
    for (const std::filesystem::path& folder : data.tried) tried += (tried.empty() ? "" : ", ") + folder.string();
    std::fprintf(stderr, "orbivore: no scene data found (looked in %s); use --data DIR\n", tried.c_str());
    return 2;
  }
  SetDataRoot(*data.found);

  // A replay brings its own seed, mode, pilot and profile, and runs headless.
  std::optional<ReplayFile> replay;
  if (!options.replay.empty()) {
    std::string error;
    replay = ReadReplay(options.replay, error);
    if (!replay) {
      std::fprintf(stderr, "orbivore: %s\n", error.c_str());
      return 2;
    }
    const std::string dataHash = DataHash(DataRoot());
    if (dataHash != replay->dataHash && !options.record.empty()) {
      Log::Info("replay: {} was recorded with other scene data; recording it anew", options.replay.string());
    } else if (dataHash != replay->dataHash) {
      std::fprintf(stderr,
                   "orbivore: %s was recorded with other scene data (data hash %s, this data %s); it would not "
                   "play the same, so it is not played\n",
                   options.replay.string().c_str(), replay->dataHash.c_str(), dataHash.c_str());
      return 1;
    }
    options.headless = true;
    options.autopilot = replay->autopilot;
    options.mode = replay->mode;
    options.seed = replay->seed;
  }

  EngineSettings settings;
  try {
    settings = LoadEngineSettings();
  } catch (const DataError& e) {
    std::fprintf(stderr, "orbivore: bad scene data: %s\n", e.what());
    return 2;
  }

  // Without a usable folder the settings last for this run only.
  // A replay starts from the profile it recorded, in memory.
  std::optional<SettingsStore> store(std::in_place, location.usable && !replay ? profile / kProfileFile
                                                                              : std::filesystem::path(":memory:"));
  if (replay) RestoreProfile(*replay, *store);
  Prefs::Use(&*store);
  EncryptedPrefs::SetFile(profile.empty() ? std::filesystem::path() : profile / EncryptedPrefs::kDefaultFileName);
  Application::SetPersistentDataPath(location.usable ? profile : std::filesystem::path());

  const unsigned long long seed =
      options.seed.value_or(static_cast<unsigned long long>(std::chrono::system_clock::now().time_since_epoch().count()));
  Random::Seed(seed);
  Log::Info("Orbivore starting: profile {}, data {}, seed {}", location.usable ? profile.string() : "in memory",
            DataRoot().string(), seed);
  // The saved language, else the system's, else English; labels follow it.
  Localization::Start();
  ui::BindTextsToLocalization();

  int code = 0;
  if (options.sample == "sound") {
    code = sound::RunSoundSample();
  } else {
    // Stored volumes apply when the device opens, so the store comes first.
    // Headless runs open no device and synthesize nothing.
    Audio::Init(!options.headless);
    // A windowed game synthesizes them while the health notice shows.
    if (options.headless || !options.sample.empty()) sound::LoadGameSounds();
    code = replay             ? RunReplay(options, settings, *replay, *store)
           : options.headless ? RunHeadlessGame(options, settings, seed, *store)
                              : RunWindowedGame(options, settings, seed, *store);
    Audio::Shutdown();
  }
  Prefs::Use(nullptr);
  store.reset();
  // A profile in memory is gone with the process already.
  if (gRestartOnFreshProfile) RestartOnFreshProfile(location.usable ? profile : std::filesystem::path(), argv);
  return code;
}

}  // namespace orb
