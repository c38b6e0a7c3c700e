#pragma once
// The advertising and compliance service, desktop stand-in.
//
// On a phone this is the ad SDK with its native bridge. Here:
//   - interstitials (two kinds) and the box advert are logged and counted and
//     show nothing;
//   - a rewarded video plays as an in-game overlay (drawn by whoever installs
//     a Presenter) with a countdown; the player may close it early (no
//     reward). When it runs out, the stand-in native side sends the reward
//     message (the video's first argument) back through the native message
//     receiver, as the phone's native side would;
//   - the native message receiver keeps one handler per message text;
//   - store-platform selection and re-initialisation are remembered;
//   - compliance pages go to the Presenter (our own panels or links);
//     cleaning the package data asks the Presenter for confirmation, then
//     asks the application to wipe the profile and restart.
//
// Everything runs on the main thread. Counts are what automation `state`
// and the headless report show.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Log.h"

namespace orb {

// The store platforms the service works for.
enum class AdPlatform : int32_t {
  Hw = 100,
  HwOverseas = 101,
  Oppo = 102,
  Vivo = 103,
  Google = 104,
  Toutiao = 105,
  Xm = 106,
  Mz = 107,
  HwQg = 108,
  OppoQg = 109,
  VivoQg = 110,
  Qq = 111,
  Wx = 112,
  Bilibili = 113,
  Zfb = 114,
  BdQg = 115,
  TtoQg = 116,
  W4399 = 117,
};

// The platform's name; a number outside the table is written as the number.
std::string AdPlatformName(AdPlatform platform);
// A name of the table in exact case, or a whole number (any 32-bit value,
// optional sign, white space around allowed). Nothing when it is neither.
std::optional<AdPlatform> ParseAdPlatform(std::string_view text);

class AdService {
 public:
  struct Counts {
    long interstitials = 0;   // the first kind
    long interstitials2 = 0;  // the second kind
    long boxAds = 0;
    long rewardedVideos = 0;  // requested
    long videosClosedEarly = 0;
    long rewardsSent = 0;     // reward messages the native side sent back
    long reinitialisations = 0;
    long compliancePages = 0;
  };
  enum class Page { PrivacyPolicy, CustomerService, MoreGames };

  // How the stand-in shows itself; the game installs one at start-up.
  struct Presenter {
    std::function<void()> videoStarted;        // a rewarded video began (Video() is set)
    std::function<void()> videoEnded;          // it ended, by reward or closed
    std::function<void(Page page)> showPage;   // a compliance page
    // Ask the player; call the answer with true to go on with the cleaning.
    std::function<void(std::function<void(bool)> answer)> confirmClean;
    // The player confirmed: wipe the profile and restart on a fresh one.
    std::function<void()> cleanAndRestart;
    // Loading panel and on-screen log of the start-up screens.
    std::function<void()> hideLoadingPanel;
    std::function<void()> hideLog;
  };
  static void SetPresenter(Presenter presenter);

  // ---- the native message receiver
  using Handler = std::function<void(const std::string& message)>;
  // False when text is empty or already has a handler.
  static bool AddNativeHandler(const std::string& text, Handler handler);
  // True when a handler was removed.
  static bool RemoveNativeHandler(const std::string& text);
  static bool HasNativeHandler(const std::string& text);
  // A message from the native side: runs the handler registered for exactly
  // that text. Returns whether one ran.
  static bool ReceiveNativeMessage(const std::string& message);

  // ---- ads
  static void ShowInterstitial();
  static void ShowInterstitial2();
  static void ShowBoxAd();
  // The first argument is echoed back as the reward message. A request while
  // a video plays replaces it (the earlier one pays nothing).
  static void ShowRewardedVideo(const std::vector<std::string>& arguments);

  // The stand-in's video: set while one plays.
  struct Video {
    std::string rewardMessage;
    float secondsLeft = 0.0f;
    float seconds = 0.0f;
  };
  static const std::optional<Video>& PlayingVideo();
  static void SetVideoSeconds(float seconds);  // length of a video (scene data)
  static float VideoSeconds();
  // Advances the playing video by dt seconds; at its end the reward message
  // goes back through the receiver.
  static void AdvanceVideo(float dt);
  // The player closes the video early: no reward.
  static void CloseVideo();

  // ---- store platform
  static void SetPlatform(AdPlatform platform);
  static AdPlatform Platform();
  static void ReInit();

  // ---- compliance (argument lists as the phone side takes them; unused)
  static void ShowPrivacyPolicy(const std::vector<std::string>& arguments = {});
  static void OpenCustomerService(const std::vector<std::string>& arguments = {});
  static void OpenMoreGames(const std::vector<std::string>& arguments = {});
  static void CleanPackageData(const std::vector<std::string>& arguments = {});
  static void HideLoadingPanel();
  static void HideLog();

  // ---- the service's own log: one line, and colour markup for it
  static void WriteLog(std::string_view line);
  static std::string Color(std::string_view text, LogColor color) { return ColorText(text, color); }

  static const Counts& GetCounts();
  // Forgets handlers, video, counts, platform and presenter (tests, restarts).
  static void Reset();
};

}  // namespace orb
