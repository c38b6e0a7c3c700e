/*
 * Gives AdService a Presenter whose callbacks open the panels of this component, and passes the
 * player's clicks back to the service. Update drives the playing video: it advances the service's
 * clock, then redraws the countdown from what the service reports. The callbacks hold this, so the
 * presenter is replaced by an empty one when the component goes.
 */
#include "adglue/AdStandIn.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "adglue/AgreementHealth.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/services/AdService.h"
#include "platform/services/Application.h"
#include "platform/services/Localization.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace orb {

void AdStandIn::Awake() {
  AdService::Presenter p;
  p.videoStarted = [this] { ShowVideo(); };
  p.videoEnded = [this] {
    if (videoPanel) videoPanel->SetActive(false);
  };
  p.showPage = [this](AdService::Page page) {
    switch (page) {
      case AdService::Page::PrivacyPolicy:
        if (privacyText) {
          // The page has its own title: the text's heading line goes.
          const std::string text = PrivacyContent::PrivacyText();
          // Cuts after the first blank line: in "Title\n\nBody" the match is at 5 and the text
          // starts at 7. A text without a blank line is shown whole.
          const size_t body = text.find("\n\n");
          privacyText->text = body == std::string::npos ? text : text.substr(body + 2);
        }
        if (privacyPage) privacyPage->SetActive(true);
        break;
      case AdService::Page::CustomerService:
        if (servicePage) servicePage->SetActive(true);
        break;
      case AdService::Page::MoreGames:
        if (moreGamesUrl.empty() || !Application::OpenURL(moreGamesUrl)) {
          Log::Warn("More games: no page could be opened");
        }
        break;
    }
  };
  p.confirmClean = [this](std::function<void(bool)> answer) {
    // The answer is held until ClickCleanAnswer; a new request before that replaces the earlier
    // one, which is then not called.
    pendingClean_ = std::move(answer);
    if (cleanConfirm) cleanConfirm->SetActive(true);
  };
  p.cleanAndRestart = [] {
    // Read when the cleaning is asked for, not in Awake, so the program may set the hook later.
    if (cleanAndRestart) {
      cleanAndRestart();
    } else {
      Log::Warn("Clean package data: this run cannot restart; nothing cleaned");
    }
  };
  AdService::SetPresenter(std::move(p));
}

void AdStandIn::ShowVideo() {
  if (videoPanel) videoPanel->SetActive(true);
  ShowCountdown();
}

void AdStandIn::ShowCountdown() {
  const auto& video = AdService::PlayingVideo();
  if (!video) return;
  const float left = std::max(video->secondsLeft, 0.0f);
  if (videoCountdown) {
    const std::string format = Localization::GetTranslation("Reward in {0} s").value_or("Reward in {0} s");
    // Rounded up, so 4.2 seconds left reads 5 and 0 appears only when the time is used up. The
    // format comes from a translation at run time, hence fmt::runtime; it must be a valid format
    // with one argument.
    videoCountdown->text = fmt::format(fmt::runtime(format), static_cast<int>(std::ceil(left)));
  }
  // The bar grows with the time played: with 7.5 of 30 seconds left it has 0.75 of videoBarWidth.
  // The test for a positive length prevents a division by zero.
  if (videoBar && video->seconds > 0.0f) videoBar->sizeDelta.x = videoBarWidth * (1.0f - left / video->seconds);
}

void AdStandIn::Update() {
  if (!AdService::PlayingVideo()) return;
  AdService::AdvanceVideo(Time::deltaTime());
  // ShowCountdown looks the video up again, because the advance may just have ended it.
  ShowCountdown();
}

void AdStandIn::ClickCloseVideo() { AdService::CloseVideo(); }

void AdStandIn::ClickClosePage() {
  if (privacyPage) privacyPage->SetActive(false);
  if (servicePage) servicePage->SetActive(false);
}

void AdStandIn::ClickCleanAnswer(bool yes) {
  if (cleanConfirm) cleanConfirm->SetActive(false);
  // Moved out and cleared before the call, so a second click finds nothing to answer and the
  // callback may itself store a new request.
  auto answer = std::move(pendingClean_);
  pendingClean_ = nullptr;
  if (answer) answer(yes);
}

void AdStandIn::OnDestroy() { AdService::SetPresenter({}); }

// The presenter points here; an engine that ends frees objects without OnDestroy.
AdStandIn::~AdStandIn() { AdService::SetPresenter({}); }

}  // namespace orb
