#pragma once
// The in-match HUD. The match core calls these members at the moments the
// game defines; the scoreboard, banners, controls and statistics panel fill
// them in (they do nothing until then).
#include <glm/vec2.hpp>
#include <optional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace orb {

class InGameUIManager : public Component, public SingleInstance<InGameUIManager> {
 public:
  InGameUIManager() : SingleInstance(this) {}

  enum class NotificationType : int32_t { KillNotification = 0, TagModeEndNotification = 1, CustomNotification = 2 };

  // The joystick area's state (the joystick clears it at the end of a drag).
  bool isClickedMoveJoystick = false;
  std::optional<glm::vec2> moveJoystickLastPos;
  // Whether the pause button takes clicks (the user's death enables it).
  bool isPauseButtonInteractable = true;

  // The HUD opens for a match: refreshes start.
  void Initialize() {}
  // The arena was regenerated: the scoreboard rebuilds for the mode.
  void InitScoreBoard() {}
  // The user's mass changed: the score text follows.
  void CheckScoreText() {}
  void ShowCustomNotification(NotificationType /*type*/, const std::string& /*name*/ = {}) {}
  // The user's life ended: the statistics panel opens.
  void ShowPlayerStatisticPanel(int /*lastScore*/, int /*totalKills*/, float /*timeAlive*/, int /*earned*/,
                                int /*lastMass*/) {}
};

}  // namespace orb
