/*
 * Remembers the sleep, frame rate and data folder settings, and filters links before passing them
 * to a replaceable handler. Sleep and frame rate are stored first, then applied only if SDL video
 * or an engine is there to take them.
 */
#include "platform/services/Application.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace orb {
namespace {

bool gSleepAllowed = true;
std::filesystem::path gPersistentDataPath;
int gTargetFps = 60;

// Returned by reference so that SetUrlHandler can assign over it; the default is not kept once
// replaced.
Application::UrlHandler& Handler() {
  static Application::UrlHandler handler = [](const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
      Log::Warn("OpenURL: the system could not open {} ({})", url, SDL_GetError());
      return false;
    }
    return true;
  };
  return handler;
}

std::string LowerScheme(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

}  // namespace

void Application::SetPersistentDataPath(std::filesystem::path folder) { gPersistentDataPath = std::move(folder); }

const std::filesystem::path& Application::PersistentDataPath() { return gPersistentDataPath; }

void Application::SetScreenSleep(bool allowed) {
  gSleepAllowed = allowed;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (allowed) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
}

bool Application::ScreenSleepAllowed() { return gSleepAllowed; }

void Application::SetTargetFrameRate(int fps) {
  gTargetFps = fps;
  if (Engine* engine = Engine::Current()) engine->SetTargetFrameRate(fps);
}

int Application::TargetFrameRate() { return gTargetFps; }

bool Application::IsOpenableUrl(std::string_view url) {
  // Control characters and spaces never belong in a link we hand to the system.
  for (unsigned char c : url) {
    if (c < 0x21 || c == 0x7f) return false;
  }
  const std::string scheme = LowerScheme(url);
  if (scheme == "http" || scheme == "https") return url.substr(scheme.size()).starts_with("://") && url.size() > scheme.size() + 3;
  // Store links need no slashes, only at least one character after the colon.
  if (scheme == "market" || scheme == "itms-apps") return url.size() > scheme.size() + 1;
  return false;
}

bool Application::OpenURL(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    Log::Warn("OpenURL: refused '{}': only http, https and store links are opened", url);
    return false;
  }
  Log::Info("OpenURL: {}", url);
  // Handlers take a std::string, which also gives SDL the terminating null a view may lack.
  return Handler()(std::string(url));
}

void Application::SetUrlHandler(UrlHandler handler) { Handler() = std::move(handler); }

}  // namespace orb
