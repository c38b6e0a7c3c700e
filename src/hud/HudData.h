#pragma once
// The HUD's scene data (data/hud.json): where each element sits on the
// 1920 x 1080 canvas, its size, font sizes, the scoreboard's rows, format
// and colours, and the sprites. The HUD template builds the screen from it.
#include <cstdint>
#include <glm/vec2.hpp>
#include <string>

#include "platform/core/Color.h"

namespace orb {

class DataObject;

// An element placed by one anchor point of its parent (its pivot there too).
struct HudPlace {
  glm::vec2 anchor{0.5f};
  glm::vec2 position{0.0f};
  glm::vec2 size{100.0f};
};

struct HudData {
  HudPlace scoreText;
  float scoreFontSize = 68.0f;
  Color scoreBacking;

  int32_t scoreBarCount = 6;
  // The arena closes once its tenth-heaviest blob weighs more than this.
  int32_t closingMass = 10000;
  std::string scoreBoardTextFormat;
  HudPlace firstRow;  // the top row; the others follow rowStep below it
  float rowStep = 58.0f;
  float rowFontSize = 28.0f;
  Color scoreBoardDefaultColor, scoreBoardRedColor, scoreBoardBlueColor, scoreBoardGreenColor, scoreBoardPurpleColor;

  HudPlace pauseButton;
  HudPlace notification;
  float notificationFontSize = 48.0f;
  HudPlace closingArena;
  float closingCaptionFontSize = 52.0f;
  float closingDigitFontSize = 230.0f;
  Color closingColor;

  HudPlace buttonsPanel, boostButton, bombButton, bombCount;
  glm::vec2 iconSize{130.0f};
  float bombCountFontSize = 40.0f;

  Color blackPanelColor;
  glm::vec2 exitBox{980.0f, 500.0f};
  glm::vec2 statisticsBox{1060.0f, 780.0f};
  float panelTitleFontSize = 66.0f;
  float panelFontSize = 46.0f;
  float panelButtonFontSize = 54.0f;
  Color panelTextColor;

  struct Sprites {
    std::string pause, boost, bomb, roundButton, banner, panel, yesButton, noButton, exitButton, videoAds,
        joystickBase, joystickKnob;
  } sprites;
};

// Reads and checks hud.json (DataError on a fault).
HudData ReadHudData(const DataObject& data);
HudData LoadHudData();

}  // namespace orb
