/*
 * Turns the store platform into a four-bit mask and shows or hides the four buttons by it, while
 * clicks on them go to the ad service. Awake wires the clicks once; OnEnable subscribes to
 * AutoAdSettings::OnRefresh, so a refresh leads through SetPlatform and MaskFor to Set. A platform
 * without a mask leaves the buttons as they were.
 */
#include "adglue/APKManager.h"

#include "adglue/AutoAdSettings.h"
#include "platform/core/Log.h"
#include "platform/services/AdService.h"
#include "platform/ui/Selectable.h"

namespace orb {

std::optional<int> APKManager::MaskFor(int platform, bool isRongYao) {
  switch (static_cast<AdPlatform>(platform)) {
    // 9 is 8 + 1, privacy and clean; with isRongYao the clean bit drops out and 8 leaves privacy
    // alone.
    case AdPlatform::Hw: return isRongYao ? 8 : 9;
    case AdPlatform::Oppo: return 14;
    case AdPlatform::Vivo: return 12;
    case AdPlatform::Xm: return 8;
    default: return std::nullopt;
  }
}

void APKManager::SetPlatform() {
  const AutoAdSettings* settings = AutoAdSettings::Instance();
  // Without a settings instance the ad service's platform decides and rongYao is false, so Hw then
  // gives 9.
  const AdPlatform platform = settings ? settings->platform : AdService::Platform();
  const bool rongYao = settings && settings->isRongYao;
  if (auto mask = MaskFor(static_cast<int>(platform), rongYao)) {
    Set(*mask);
  } else {
    AdService::WriteLog(fmt::format("不支持自动设置的平台 :{0}", AdPlatformName(platform)));
  }
}

void APKManager::Set(int b) {
  auto show = [](GameObject* object, bool on) {
    if (object) object->SetActive(on);
  };
  show(privacy, (b & 8) != 0);
  show(service, (b & 4) != 0);
  show(more, (b & 2) != 0);
  show(clean, (b & 1) != 0);
}

void APKManager::Privacy() { AdService::ShowPrivacyPolicy({}); }
void APKManager::Service() { AdService::OpenCustomerService({}); }
void APKManager::More() { AdService::OpenMoreGames({}); }
void APKManager::CleanPackage() { AdService::CleanPackageData({}); }

void APKManager::Awake() {
  auto wire = [](GameObject* object, std::function<void()> action) {
    if (!object) return;
    if (auto* button = object->GetComponentInChildren<ui::Button>(true)) {
      button->onClick.ReplaceListeners(std::move(action));
    } else {
      Log::Warn("APKManager: \"{}\" holds no button", object->name);
    }
  };
  wire(privacy, [this] { Privacy(); });
  wire(service, [this] { Service(); });
  wire(more, [this] { More(); });
  wire(clean, [this] { CleanPackage(); });
}

void APKManager::OnEnable() {
  refreshId_ = AutoAdSettings::OnRefresh.Add([this] { SetPlatform(); });
  // Applied at once as well, since refreshes sent before this subscription were missed.
  SetPlatform();
}

APKManager::~APKManager() {
  // The subscribed lambda holds this, so it must go even when OnDisable did not run; after
  // OnDisable the id is 0 and nothing is removed twice.
  if (refreshId_) AutoAdSettings::OnRefresh.Remove(refreshId_);
}

void APKManager::OnDisable() {
  if (refreshId_) AutoAdSettings::OnRefresh.Remove(refreshId_);
  refreshId_ = 0;
}

}  // namespace orb
