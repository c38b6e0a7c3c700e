#include "app/VideoPilot.h"

#include "menu/FreeCoins.h"
#include "platform/core/Engine.h"
#include "platform/services/AdService.h"

namespace orb {

void VideoPilot::Start() {
  InvokeRepeating("TakeFreeCoinsVideo", firstDelay, period, [this] { TakeFreeCoinsVideo(); });
}

void VideoPilot::TakeFreeCoinsVideo() {
  if (AdService::PlayingVideo()) return;  // one is on screen already
  GameObject* holder = gameObject().engine().Find("FreeCoins");
  FreeCoinPanel* panel = holder ? holder->GetComponent<FreeCoinPanel>() : nullptr;
  if (!panel) return;
  ++requests;
  panel->ClickFreeCoinPanel();
}

}  // namespace orb
