#include "app/VideoPilot.h"

#include "menu/FreeCoins.h"
#include "platform/core/Engine.h"
#include "platform/services/AdService.h"
#include "platform/ui/Selectable.h"

namespace orb {

void VideoPilot::Start() {
  InvokeRepeating("TakeFreeCoinsVideo", firstDelay, period, [this] { TakeFreeCoinsVideo(); });
}

void VideoPilot::TakeFreeCoinsVideo() {
  if (AdService::PlayingVideo()) return;  // one is on screen already
  // The menu's button when it is shown, as a player would.
  if (GameObject* button = gameObject().engine().Find("FreeCoinsButton", true)) {
    auto* b = button->GetComponent<ui::Button>();
    if (b && b->Press()) ++requests;
    return;  // not on screen now (a match): another time
  }
  GameObject* holder = gameObject().engine().Find("FreeCoins");
  FreeCoinPanel* panel = holder ? holder->GetComponent<FreeCoinPanel>() : nullptr;
  if (!panel) return;
  ++requests;
  panel->ClickFreeCoinPanel();
}

}  // namespace orb
