// What the automation channel's `state` reports about the HUD (key "hud"):
// what a player would read and press on the screen.
#include <nlohmann/json.hpp>

#include "controls/VirtualJoystick.h"
#include "hud/InGameUIManager.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace orb {
namespace {

// Builds one JSON object from the HUD's live widgets for automation, so a test sees the text,
// colours and places on the widgets themselves and not the match data behind them. StateReport
// reads and changes nothing; the helpers above it absorb missing widgets. A widget that is not set
// becomes null, false, 0 or an empty string, so the top-level keys are the same in every report.
nlohmann::json ColorJson(const Color& c) { return {c.r, c.g, c.b, c.a}; }

bool Shown(const GameObject* object) { return object && object->activeInHierarchy(); }

nlohmann::json ButtonJson(const ui::Button* button, const ui::Image* icon) {
  if (!button) return nullptr;
  // The icon's alpha goes out as a rounded byte: 0.5 gives 127.5 and is reported as 128. A button
  // without an icon reports 0.
  return {{"shown", button->gameObject().activeInHierarchy()},
          {"interactable", button->interactable},
          {"iconAlpha", icon ? static_cast<int>(std::lround(icon->color.a * 255.0f)) : 0}};
}

}  // namespace

nlohmann::json InGameUIManager::StateReport() const {
  nlohmann::json rows = nlohmann::json::array();
  for (size_t i = 0; i < scoreBarBackgrounds.size() && i < scoreBarTexts.size(); ++i) {
    const ui::Image* background = scoreBarBackgrounds[i];
    const ui::Text* text = scoreBarTexts[i];
    // Hidden rows are left out, so "row" carries the widget index: with row 1 hidden, the list
    // holds rows 0 and 2.
    if (!background || !text || !Shown(&background->gameObject())) continue;
    rows.push_back({{"row", i}, {"text", text->text}, {"textColor", ColorJson(text->color)},
                    {"background", ColorJson(background->color)}});
  }
  nlohmann::json banner = nullptr;
  if (customNotification && Shown(&customNotification->gameObject())) {
    banner = {{"text", customNotificationText ? customNotificationText->text : std::string()},
              {"color", ColorJson(customNotification->color)}};
  }
  nlohmann::json panel = nullptr;
  if (buttonsPanel) {
    panel = {{"anchor", {buttonsPanel->anchorMin.x, buttonsPanel->anchorMin.y}},
             {"position", {buttonsPanel->anchoredPosition().x, buttonsPanel->anchoredPosition().y}}};
  }
  // Yields false for a hidden panel, otherwise "in" or "moving", so a reader must expect both a
  // boolean and a string. The tolerance matters because a slide can end on its time limit a little
  // short of (0, 0).
  auto open = [](const GameObject* p) {
    if (!Shown(p)) return nlohmann::json(false);
    // In place once the slide has brought it within a pixel of the screen.
    const glm::vec3& at = p->transform.localPosition();
    return nlohmann::json(std::abs(at.x) < 0.5f && std::abs(at.y) < 0.5f ? "in" : "moving");
  };
  nlohmann::json statistics = nullptr;
  // The texts keep the values of the last death, so they are reported only while the panel shows.
  if (Shown(playerStatisticPanel)) {
    auto textOf = [](const ui::Text* t) { return t ? t->text : std::string(); };
    statistics = {{"score", textOf(playerStatisticPanelScoreText)},
                  {"kills", textOf(playerStatisticPanelTotalKillsText)},
                  {"timeAlive", textOf(playerStatisticPanelTimeAliveText)},
                  {"earnedCoin", textOf(playerStatisticPanelEarnedCoinText)},
                  {"videoAdsShown", Shown(playerStatisticPanelVideoAdsButton)}};
  }
  // closingDigit_ can keep its number when hiding the HUD cuts the countdown off, hence the check
  // of the panel. The joystick's "shown" is its pressed flag, not its object's active state.
  return {{"shown", gameObject().activeInHierarchy()},
          {"score", scoreText ? scoreText->text : std::string()},
          {"rows", rows},
          {"banner", banner},
          {"exitPanel", open(exitPanel)},
          {"statisticsPanel", open(playerStatisticPanel)},
          {"statistics", statistics},
          {"blackPanel", Shown(blackPanel)},
          {"inputBlocked", Shown(ignoreRaycastPanel)},
          {"closingDigit", Shown(closingArenaPanel) ? closingDigit_ : 0},
          {"boostButton", ButtonJson(boostButton, boostImage)},
          {"bombButton", ButtonJson(bombButton, bombImage)},
          {"pauseButton", ButtonJson(pauseButton, nullptr)},
          {"bombCount", bombCountText ? bombCountText->text : std::string()},
          {"buttonsPanel", panel},
          {"joystick", {{"shown", moveJoystick && moveJoystick->isClicked},
                        {"direction", moveJoystick ? nlohmann::json{moveJoystick->InputDirection.x,
                                                                    moveJoystick->InputDirection.z}
                                                   : nlohmann::json(nullptr)}}}};
}

}  // namespace orb
