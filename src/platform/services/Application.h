#pragma once
// Application services: screen sleep, target frame rate, the URL opener.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace orb {

class Application {
 public:
  // Keeps the screen awake while the game runs (false) or lets it sleep.
  static void SetScreenSleep(bool allowed);
  static bool ScreenSleepAllowed();
  // Frames per second the windowed loop aims at.
  static void SetTargetFrameRate(int fps);
  static int TargetFrameRate();

  // Opens a web or store link in the system's browser or store. Only http,
  // https and store links (market:, itms-apps:) are opened; anything else is
  // refused and logged, since links come from data. Returns whether the link
  // was handed over.
  static bool OpenURL(std::string_view url);
  static bool IsOpenableUrl(std::string_view url);
  // Where accepted links go; the default calls the system. Headless runs and
  // tests install a handler that only records them.
  using UrlHandler = std::function<bool(const std::string&)>;
  static void SetUrlHandler(UrlHandler handler);

  // The application's own data folder on this device (the profile folder).
  static void SetPersistentDataPath(std::filesystem::path folder);
  static const std::filesystem::path& PersistentDataPath();
};

}  // namespace orb
