#include "app/App.h"

#include <SDL.h>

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
#include "app/Headless.h"
#include "app/Options.h"
#include "app/ProfileLocation.h"
#include "app/RunHarness.h"
#include "app/SampleArt.h"
#include "app/SamplePhysics.h"
#include "app/SampleUi.h"
#include "app/StartupTasks.h"
#include "platform/core/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "platform/render/Input.h"
#include "platform/render/Loop.h"
#include "platform/render/Renderer.h"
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

struct EngineSettings {
  EngineConfig config;
  int targetFrameRate = 60;
};

EngineSettings LoadEngineSettings() {
  DataObject data = LoadData("engine.json");
  EngineSettings s;
  s.config.fixedDeltaTime = data.Float("fixedDeltaTime", Between(0.001, 0.1));
  s.config.maxPhysicsStepsPerFrame = data.Int("maxPhysicsStepsPerFrame", Between(1, 64));
  s.config.maxDeltaTime = data.Float("maxDeltaTime", Between(0.01, 1.0));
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

int RunHeadlessGame(const Options& options, const EngineSettings& settings, unsigned long long seed) {
  // Links from data are recorded, never opened, without a window.
  Application::SetUrlHandler([](const std::string&) { return true; });
  GameSceneData sceneData;
  StartupSceneData startup;
  try {
    sceneData = LoadGameSceneData();
    startup = LoadStartupSceneData();
  } catch (const DataError& e) {
    std::fprintf(stderr, "orbivore: bad scene data: %s\n", e.what());
    return 2;
  }
  Engine engine(settings.config);
  Application::SetTargetFrameRate(settings.targetFrameRate);
  PhysicsWorld physics(engine);  // declared after the engine: destroyed first
  GameSceneOptions sceneOptions;
  sceneOptions.gameMode = GameModeByName(options.mode);
  RegisterGameScene(engine, std::move(sceneData),
                    WithRunHarness({.autopilot = options.autopilot, .checkInvariants = true, .measureFeel = true}, sceneOptions));
  StartWithStartupScene(engine, options, std::move(startup), false);
  struct Stop {
    ~Stop() { StopNativeChannel(); }
  } stop;

  if (options.automation) {
    // Frames of the set length until quit or the end of standard input.
    InputSystem input(engine);
    ui::UiSystem ui(engine, nullptr);
    const int uiState = AddUiStateProvider(engine);
    const int adState = AddAdGlueStateProvider(engine);
    const std::vector<int> gameState = AddGameStateProviders();
    Automation automation(MakeAutomationHost(engine, nullptr));
    automation.ReadStandardInput();
    Automation::RunHeadless(engine, automation, options.frameSeconds);
    Automation::RemoveStateProvider(uiState);
    Automation::RemoveStateProvider(adState);
    for (int id : gameState) Automation::RemoveStateProvider(id);
    return 0;
  }

  HeadlessRun run;
  run.seconds = options.seconds;
  run.frameSeconds = options.frameSeconds;
  run.seed = seed;
  run.mode = options.mode;
  const HeadlessResult result = RunHeadless(engine, run);
  Log::Info("headless run: {} frames, {:.1f} s of game time", result.frames, result.gameSeconds);
  if (!options.report.empty()) {
    if (!WriteReport(options.report, MakeReport(engine, run, result))) return 1;
  }
  return 0;
}

// Set when the player confirmed the cleaning of the package data: the
// program wipes the profile and starts again.
bool gRestartOnFreshProfile = false;

int RunWindowedGame(const Options& options, const EngineSettings& settings) {
  if (!options.sample.empty() && options.sample != "physics" && options.sample != "ui" && options.sample != "art") {
    std::fprintf(stderr, "orbivore: unknown sample \"%s\" (known: physics, ui, art, sound)\n", options.sample.c_str());
    return 2;
  }
  GameSceneData sceneData;
  StartupSceneData startup;
  if (options.sample.empty()) {
    try {
      sceneData = LoadGameSceneData();
      startup = LoadStartupSceneData();
    } catch (const DataError& e) {
      std::fprintf(stderr, "orbivore: bad scene data: %s\n", e.what());
      return 2;
    }
  }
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
    AddStartupTasks(&renderer, sceneData);
    RegisterGameScene(engine, std::move(sceneData), WithRunHarness({.autopilot = options.autopilot}, sceneOptions));
    StartWithStartupScene(engine, options, std::move(startup), true);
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
  const int uiState = AddUiStateProvider(engine);
  const int adState = AddAdGlueStateProvider(engine);
  const std::vector<int> gameState = AddGameStateProviders();
  if (options.automation) {
    automation = std::make_unique<Automation>(MakeAutomationHost(engine, &renderer));
    automation->ReadStandardInput();
    loop.onFrame = [&automation](Engine& e) {
      automation->Tick(e);
      if (automation->Finished()) e.RequestQuit();
    };
  }
  const int code = RunWindowLoop(engine, **window, renderer, loop);
  Automation::RemoveStateProvider(uiState);
  Automation::RemoveStateProvider(adState);
  for (int id : gameState) Automation::RemoveStateProvider(id);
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
  Options options;
  if (auto code = ParseOptions(argc, argv, options)) return *code;

  const ProfileLocation location = FindProfileLocation(options.profile);
  const std::filesystem::path& profile = location.folder;
  Log::Init(location.usable ? profile : std::filesystem::path(), options.verbose ? LogLevel::Debug : LogLevel::Info);
  if (!location.warning.empty()) Log::Warn("{}", location.warning);
  SetDataRoot(options.data);

  EngineSettings settings;
  try {
    settings = LoadEngineSettings();
  } catch (const DataError& e) {
    std::fprintf(stderr, "orbivore: bad scene data: %s\n", e.what());
    return 2;
  }

  // Without a usable folder the settings last for this run only.
  std::optional<SettingsStore> store(std::in_place,
                                     location.usable ? profile / kProfileFile : std::filesystem::path(":memory:"));
  Prefs::Use(&*store);
  EncryptedPrefs::SetFile(profile.empty() ? std::filesystem::path() : profile / EncryptedPrefs::kDefaultFileName);
  Application::SetPersistentDataPath(location.usable ? profile : std::filesystem::path());

  const unsigned long long seed =
      options.seed.value_or(static_cast<unsigned long long>(std::chrono::system_clock::now().time_since_epoch().count()));
  Random::Seed(seed);
  Log::Info("Orbivore starting: profile {}, seed {}", location.usable ? profile.string() : "in memory", seed);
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
    code = options.headless ? RunHeadlessGame(options, settings, seed) : RunWindowedGame(options, settings);
    Audio::Shutdown();
  }
  Prefs::Use(nullptr);
  store.reset();
  // A profile in memory is gone with the process already.
  if (gRestartOnFreshProfile) RestartOnFreshProfile(location.usable ? profile : std::filesystem::path(), argv);
  return code;
}

}  // namespace orb
