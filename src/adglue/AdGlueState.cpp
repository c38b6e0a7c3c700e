/*
 * Registers a callback that builds the "ads" part of the automation state as JSON, reading the ad
 * service, the settings, the eye manager and the scene objects afresh on each call. Nothing is
 * cached. Parts whose source does not exist are left out or reported as false, so a reader must
 * allow for missing keys.
 */
#include "adglue/AdGlueState.h"

#include "adglue/AgreementHealth.h"
#include "adglue/AutoAdSettings.h"
#include "adglue/EyeManager.h"
#include "adglue/StartupLoading.h"
#include "platform/core/Engine.h"
#include "platform/services/AdService.h"
#include "platform/services/Automation.h"

namespace orb {

int AddAdGlueStateProvider(Engine& engine) {
  // The callback holds a reference to engine, so the provider has to be removed by the returned id
  // before that engine ends.
  return Automation::AddStateProvider("ads", [&engine]() -> nlohmann::json {
    const AdService::Counts& c = AdService::GetCounts();
    nlohmann::json j = {
        {"interstitials", c.interstitials},   {"interstitials2", c.interstitials2},
        {"boxAds", c.boxAds},                 {"rewardedVideos", c.rewardedVideos},
        {"videosClosedEarly", c.videosClosedEarly}, {"rewardsSent", c.rewardsSent},
        {"reinitialisations", c.reinitialisations}, {"platform", AdPlatformName(AdService::Platform())},
    };
    const auto& video = AdService::PlayingVideo();
    j["video"] = video ? nlohmann::json{{"playing", true}, {"secondsLeft", video->secondsLeft}}
                       : nlohmann::json{{"playing", false}};
    if (const AutoAdSettings* s = AutoAdSettings::Instance()) {
      j["settings"] = {{"platform", AdPlatformName(s->platform)},
                       {"isRongYao", s->isRongYao},
                       {"eyePanel", s->EyePanelActive()}};
    }
    if (const EyeManager* eye = EyeManager::Instance()) j["eyeShowings"] = eye->showings;
    nlohmann::json buttons = nlohmann::json::object();
    for (const char* name : {"PrivacyPolicyButton", "CustomerServiceButton", "MoreGamesPageButton", "CleanDataButton"}) {
      // This is the button's own flag, true even under a hidden parent; a button that is not found
      // gets no key.
      if (const GameObject* b = engine.Find(name, true)) buttons[name] = b->activeSelf();
    }
    j["compliance"] = buttons;
    const GameObject* health = engine.Find("HealthNotice", true);
    const GameObject* agreement = engine.Find("AgreementPanel", true);
    // Here a missing object reports false instead of dropping its key, and activeInHierarchy also
    // counts hidden parents.
    j["startup"] = {{"scene", engine.ActiveSceneName()},
                    {"healthNotice", health && health->activeInHierarchy()},
                    {"agreementPanel", agreement && agreement->activeInHierarchy()},
                    {"loading", StartupLoading::Progress()}};
    return j;
  });
}

}  // namespace orb
