/*
 * Keeps the advertising state in one shared object and turns requests into counters, log lines and
 * calls on the installed presenter. A rewarded video runs from ShowRewardedVideo through repeated
 * AdvanceVideo calls until its time is up, when its message goes to the handler registered for
 * that text, or until CloseVideo drops it unpaid. Presenter callbacks are optional, so each is
 * tested before it is called.
 */
#include "platform/services/AdService.h"

#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <utility>

#include "platform/core/Stats.h"

namespace orb {
namespace {

// Searched in both directions, by name and by value. The size is written out, so it must follow
// the rows: with one row too few, the last entry would be an empty name with value 0, and
// AdPlatformName would give an empty text for 0 instead of "0".
constexpr std::array<std::pair<std::string_view, AdPlatform>, 18> kPlatforms = {{
    {"Hw", AdPlatform::Hw},           {"HwOverseas", AdPlatform::HwOverseas}, {"Oppo", AdPlatform::Oppo},
    {"Vivo", AdPlatform::Vivo},       {"Google", AdPlatform::Google},         {"Toutiao", AdPlatform::Toutiao},
    {"Xm", AdPlatform::Xm},           {"Mz", AdPlatform::Mz},                 {"HwQg", AdPlatform::HwQg},
    {"OppoQg", AdPlatform::OppoQg},   {"VivoQg", AdPlatform::VivoQg},         {"Qq", AdPlatform::Qq},
    {"Wx", AdPlatform::Wx},           {"Bilibili", AdPlatform::Bilibili},     {"Zfb", AdPlatform::Zfb},
    {"BdQg", AdPlatform::BdQg},       {"TtoQg", AdPlatform::TtoQg},           {"W4399", AdPlatform::W4399},
}};

struct State {
  AdService::Presenter presenter;
  std::map<std::string, AdService::Handler, std::less<>> handlers;
  // Holds a value exactly while a video plays; AdvanceVideo and CloseVideo do nothing without one.
  std::optional<AdService::Video> video;
  float videoSeconds = 5.0f;
  AdPlatform platform = AdPlatform::Google;
  AdService::Counts counts;
};

// Built on first use, so a call made during another file's static initialisation still finds it
// ready.
State& S() {
  static State state;
  return state;
}

// Returns a view into the caller's text. The casts matter because std::isspace is undefined for
// negative char values.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string AdPlatformName(AdPlatform platform) {
  for (const auto& [name, value] : kPlatforms) {
    if (value == platform) return std::string(name);
  }
  // For example 104 gives "Google" but 200 gives "200", which ParseAdPlatform turns back into the
  // same value.
  return std::to_string(static_cast<int32_t>(platform));
}

std::optional<AdPlatform> ParseAdPlatform(std::string_view text) {
  const std::string_view t = Trim(text);
  if (t.empty()) return std::nullopt;
  for (const auto& [name, value] : kPlatforms) {
    if (name == t) return value;
  }
  std::string_view digits = t;
  if (digits.front() == '+') digits.remove_prefix(1);  // from_chars takes '-' only
  // Refuses a lone "+" and also "+-5", which would otherwise pass as -5 once the plus is stripped.
  if (digits.empty() || (t.front() == '+' && digits.front() == '-')) return std::nullopt;
  int32_t number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Checking the end pointer refuses "12x", where parsing stops at the x.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;  // also out of range
  return static_cast<AdPlatform>(number);
}

void AdService::SetPresenter(Presenter presenter) { S().presenter = std::move(presenter); }

bool AdService::AddNativeHandler(const std::string& text, Handler handler) {
  // A second registration is refused and the first handler stays; replacing one takes a
  // RemoveNativeHandler first.
  if (text.empty() || S().handlers.contains(text)) return false;
  S().handlers.emplace(text, std::move(handler));
  return true;
}

bool AdService::RemoveNativeHandler(const std::string& text) { return S().handlers.erase(text) > 0; }

bool AdService::HasNativeHandler(const std::string& text) { return S().handlers.contains(text); }

bool AdService::ReceiveNativeMessage(const std::string& message) {
  auto it = S().handlers.find(message);
  if (it == S().handlers.end()) return false;
  // A copy: the handler may replace or remove its own registration.
  const Handler handler = it->second;
  if (handler) handler(message);
  return true;
}

void AdService::ShowInterstitial() {
  ++S().counts.interstitials;
  RunStats::Add("ads.interstitial");
  WriteLog("Ad: interstitial (kind 1) requested; the desktop shows none");
}

void AdService::ShowInterstitial2() {
  ++S().counts.interstitials2;
  RunStats::Add("ads.interstitial2");
  WriteLog("Ad: interstitial (kind 2) requested; the desktop shows none");
}

void AdService::ShowBoxAd() {
  ++S().counts.boxAds;
  RunStats::Add("ads.boxAd");
  WriteLog("Ad: box advert requested; the desktop shows none");
}

void AdService::ShowRewardedVideo(const std::vector<std::string>& arguments) {
  State& s = S();
  ++s.counts.rewardedVideos;
  RunStats::Add("ads.rewardedVideo");
  if (s.video) {
    WriteLog("Ad: a rewarded video was requested while one plays; the new request replaces it");
  }
  // The length is copied in, so a later SetVideoSeconds affects only the next video. Over a
  // running video, videoStarted is called again with no videoEnded in between.
  s.video = Video{arguments.empty() ? std::string() : arguments.front(), s.videoSeconds, s.videoSeconds};
  WriteLog("Ad: rewarded video started (" + std::to_string(static_cast<int>(s.videoSeconds)) + " s)");
  if (s.presenter.videoStarted) s.presenter.videoStarted();
}

const std::optional<AdService::Video>& AdService::PlayingVideo() { return S().video; }

// Negative lengths and NaN fail the comparison and become 0; such a video ends at the first
// AdvanceVideo with a dt of zero or more.
void AdService::SetVideoSeconds(float seconds) { S().videoSeconds = seconds > 0.0f ? seconds : 0.0f; }

float AdService::VideoSeconds() { return S().videoSeconds; }

void AdService::AdvanceVideo(float dt) {
  State& s = S();
  if (!s.video) return;
  s.video->secondsLeft -= dt;
  // A 5 second video advanced by 2 at a time has 3, 1, then -1 left, so the third call ends it.
  if (s.video->secondsLeft > 0.0f) return;
  // The text is taken out before the reset destroys it. Clearing the video ahead of the callbacks
  // lets videoEnded or the reward handler start a new one without it being wiped here.
  const std::string message = std::move(s.video->rewardMessage);
  s.video.reset();
  if (s.presenter.videoEnded) s.presenter.videoEnded();
  // The native side grants the reward and echoes the id back.
  ++s.counts.rewardsSent;
  RunStats::Add("ads.rewardSent");
  WriteLog("Ad: rewarded video watched to the end; reward message sent");
  // An empty message is counted as sent but not looked up, since AddNativeHandler accepts no empty
  // text.
  if (!message.empty() && !ReceiveNativeMessage(message)) WriteLog("Ad: no handler took the reward message");
}

void AdService::CloseVideo() {
  State& s = S();
  // Closing when nothing plays, such as just after the video ran out, is neither counted nor
  // reported.
  if (!s.video) return;
  // Cleared before videoEnded runs, so a presenter that asks for PlayingVideo there finds none.
  s.video.reset();
  ++s.counts.videosClosedEarly;
  RunStats::Add("ads.videoClosedEarly");
  WriteLog("Ad: rewarded video closed early; no reward");
  if (s.presenter.videoEnded) s.presenter.videoEnded();
}

void AdService::SetPlatform(AdPlatform platform) { S().platform = platform; }

AdPlatform AdService::Platform() { return S().platform; }

void AdService::ReInit() {
  ++S().counts.reinitialisations;
  orb::Log::Debug("Ad: re-initialised for {}", AdPlatformName(S().platform));
}

namespace {
// The request is counted and logged even when no presenter can show the page.
void ShowPage(AdService::Page page, std::string_view what) {
  ++S().counts.compliancePages;
  AdService::WriteLog("Ad: " + std::string(what));
  if (S().presenter.showPage) S().presenter.showPage(page);
}
}  // namespace

void AdService::ShowPrivacyPolicy(const std::vector<std::string>&) { ShowPage(Page::PrivacyPolicy, "privacy policy"); }
void AdService::OpenCustomerService(const std::vector<std::string>&) {
  ShowPage(Page::CustomerService, "customer service");
}
void AdService::OpenMoreGames(const std::vector<std::string>&) { ShowPage(Page::MoreGames, "more games"); }

void AdService::CleanPackageData(const std::vector<std::string>&) {
  ++S().counts.compliancePages;
  WriteLog("Ad: clean package data asked");
  const Presenter& p = S().presenter;
  // Captures nothing and looks the presenter up again when it runs, so the answer may arrive long
  // after this method has returned, and the presenter installed at that moment does the cleaning.
  auto clean = [] {
    AdService::WriteLog("Ad: package data cleaned; restarting on a fresh profile");
    if (S().presenter.cleanAndRestart) S().presenter.cleanAndRestart();
  };
  if (p.confirmClean) {
    p.confirmClean([clean](bool yes) {
      if (yes) clean();
      else AdService::WriteLog("Ad: clean package data declined");
    });
  } else {
    // Without a way to ask, the data stays: cleanAndRestart is reached only through a yes.
    AdService::WriteLog("Ad: nobody can confirm the cleaning; nothing cleaned");
  }
}

void AdService::HideLoadingPanel() {
  if (S().presenter.hideLoadingPanel) S().presenter.hideLoadingPanel();
}

void AdService::HideLog() {
  if (S().presenter.hideLog) S().presenter.hideLog();
}

void AdService::WriteLog(std::string_view line) { orb::Log::Write(LogLevel::Info, line); }

const AdService::Counts& AdService::GetCounts() { return S().counts; }

// Also puts the video length back to 5 seconds and the platform to Google. References from
// GetCounts and PlayingVideo stay valid, because the object is assigned over and not replaced.
void AdService::Reset() { S() = State{}; }

}  // namespace orb
