// The HUD's timed pieces: the banner (a kill by the user, the end of a tag
// match), the panel slides, the closing countdown, and the translated
// formats fetched at each match start. Each is a routine of the HUD; hiding
// the HUD ends them all.
#include <cmath>

#include "hud/HudFormat.h"
#include "hud/InGameUIManager.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Math.h"
#include "platform/core/Stats.h"
#include "platform/core/Time.h"
#include "platform/services/Localization.h"
#include "platform/ui/Graphic.h"
#include "sound/Sound.h"

namespace orb {
namespace {

constexpr float kNotificationSeconds = 2.0f;
constexpr int kClosingCountdown = 3;
constexpr float kSlideArrival = 0.00001f;

std::string Translation(const char* phrase) { return Localization::GetTranslation(phrase).value_or(phrase); }

void SetActive(GameObject* object, bool active) {
  if (object) object->SetActive(active);
}

// A panel slides in to (0, 0) over the black shade, or out to its hidden place
// above the screen, where it is hidden. Every frame it moves the share t of
// the way left, t growing with game time, so it eases in and lasts at most
// 1 s; input is blocked meanwhile.
Routine SlidePanel(InGameUIManager& hud, GameObject* panel, bool in) {
  SetActive(hud.ignoreRaycastPanel, true);
  SetActive(hud.blackPanel, in);
  const glm::vec2 target = in ? glm::vec2(0.0f, 0.0f) : InGameUIManager::kPanelHiddenPlace;
  float t = 0.0f;
  while (true) {
    // A panel hidden meanwhile (the statistics panel closes the exit panel) stays where it was put.
    if (panel && panel->activeSelf()) {
      glm::vec3 at = panel->transform.localPosition();
      const float f = std::clamp(t, 0.0f, 1.0f);
      at.x = Lerp(at.x, target.x, f);
      at.y = Lerp(at.y, target.y, f);
      panel->transform.SetLocalPosition(at);
      if (std::abs(at.x - target.x) <= kSlideArrival && std::abs(at.y - target.y) <= kSlideArrival &&
          std::abs(at.z) <= kSlideArrival) {
        break;
      }
    } else if (panel) {
      break;
    }
    co_await NextFrame{};
    t += Time::deltaTime();
    if (t >= 1.0f) break;
  }
  if (!in) SetActive(panel, false);
  SetActive(hud.ignoreRaycastPanel, false);
}

}  // namespace

void InGameUIManager::CheckLocalizationTextFormat() {
  killNotificationTextFormat = Translation("Killed : {0}");
  playerStatisticPanelEarnedCoinTextFormat = Translation("Earned Coin : {0}");
  playerStatisticPanelScoreTextFormat = Translation("Highest Score : {0}");
  playerStatisticPanelTimeAliveTextFormat = Translation("Time Alive : {0}:{1}:{2}");
  playerStatisticPanelTotalKillsTextFormat = Translation("Total Kills : {0}");
  scoreBoardTagModeTextFormat = Translation("{0} - {1} Player");
  TagModeEndNotificationTextFormat = Translation("{0} Has Won The Game !");
}

void InGameUIManager::ShowCustomNotification(NotificationType type, const std::string& name, TagModeColor winColor) {
  if (!gameObject().activeInHierarchy()) return;  // no banner while the HUD is hidden
  StartRoutine(ShowCustomNotificationAnim(type, name, winColor));
}

Routine InGameUIManager::ShowCustomNotificationAnim(NotificationType type, std::string name, TagModeColor winColor) {
  if (customNotification) customNotification->gameObject().SetActive(true);
  bool endOfMatch = false;
  std::string text;
  switch (type) {
    case NotificationType::KillNotification:
      if (customNotification) customNotification->color = scoreBoardDefaultColor;
      text = hud::FormatText(killNotificationTextFormat, name);
      break;
    case NotificationType::TagModeEndNotification:
      if (customNotification) customNotification->color = TagColor(winColor);
      text = hud::FormatText(TagModeEndNotificationTextFormat, Translation(TagPhrase(winColor)));
      endOfMatch = true;
      break;
    case NotificationType::CustomNotification:
      break;
  }
  if (customNotificationText) customNotificationText->text = text;
  co_await WaitSeconds{kNotificationSeconds};
  if (customNotification) customNotification->gameObject().SetActive(false);
  if (!endOfMatch) co_return;
  GameManager* gm = GameManager::instance;
  if (!gm) co_return;
  for (PlayerController* p : gm->playerList) {
    if (p->gameObject().activeInHierarchy()) p->TakingDamage();
  }
  gm->lastGameMode = GameManager::GameMode::Last;
}

Routine InGameUIManager::PanelAnimationIn(GameObject* panel) { return SlidePanel(*this, panel, true); }

Routine InGameUIManager::PanelAnimationOut(GameObject* panel) { return SlidePanel(*this, panel, false); }

Routine InGameUIManager::ClosingArena() {
  SetActive(closingArenaPanel, true);
  for (int i = kClosingCountdown; i > 0; --i) {
    closingDigit_ = i;
    if (closingArenaRemainingTimeText) closingArenaRemainingTimeText->text = std::to_string(i);
    sound::PlayGameEffect(sound::Sfx::CountdownTick);
    co_await WaitSeconds{1.0f};
  }
  closingDigit_ = 0;
  SetActive(closingArenaPanel, false);
  if (GameManager* gm = GameManager::instance) gm->ClosingArena();
}

void InGameUIManager::CloseArena() {
  if (!gameObject().activeInHierarchy()) {
    // A hidden HUD runs no routine: the closing ends at once.
    if (GameManager* gm = GameManager::instance) gm->ClosingArena();
    return;
  }
  StartRoutine(ClosingArena());
}

}  // namespace orb
