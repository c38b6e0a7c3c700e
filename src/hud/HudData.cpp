/*
 * Reads the HUD's layout section by section into one HudData and checks the values on the way.
 * Small helpers hold the rules shared by many elements: positive sizes, anchors within the parent
 * and a common range for font sizes. A section with values beyond its place is opened once and
 * handed to PlaceOf, then read further; an element with nothing but a place goes through Place.
 * Sprite names are only copied here, not looked up.
 */
#include "hud/HudData.h"

#include "platform/core/Data.h"
#include "platform/services/Localization.h"

namespace orb {
namespace {

// The negated comparisons also refuse NaN, which a plain test for zero or less would let through.
glm::vec2 PositiveSize(const DataObject& d, std::string_view key) {
  const glm::vec2 size = d.Vec2(key);
  if (!(size.x > 0.0f) || !(size.y > 0.0f)) d.Fail(key, "both sides must be positive");
  return size;
}

HudPlace PlaceOf(const DataObject& d) {
  HudPlace p;
  p.anchor = d.Vec2("anchor");
  // Anchors are fractions of the parent, 0 and 1 being its edges, so both ends are allowed. The
  // position is an offset and may be negative, hence no check on it.
  if (p.anchor.x < 0.0f || p.anchor.x > 1.0f || p.anchor.y < 0.0f || p.anchor.y > 1.0f) {
    d.Fail("anchor", "each coordinate must lie in [0, 1]");
  }
  p.position = d.Vec2("position");
  p.size = PositiveSize(d, "size");
  return p;
}

HudPlace Place(const DataObject& parent, std::string_view key) { return PlaceOf(parent.Object(key)); }

// One range for all text: a size below 8 or above 400 is refused, whichever section it stands in.
float FontSize(const DataObject& d, std::string_view key) { return d.Float(key, Between(8, 400)); }

}  // namespace

HudData ReadHudData(const DataObject& d) {
  HudData h;
  const DataObject score = d.Object("scoreText");
  h.scoreText = PlaceOf(score);
  h.scoreFontSize = FontSize(score, "fontSize");
  h.scoreBacking = score.ColorValue("backing");

  const DataObject board = d.Object("scoreBoard");
  // Tag mode writes four rows, and the ranking's last row needs one above it.
  h.scoreBarCount = board.Int("scoreBarCount", Between(4, 16));
  h.closingMass = board.Int("closingMass", AtLeast(0));
  h.scoreBoardTextFormat = board.String("textFormat");
  // The format is checked at load time, so a faulty one shows up before any row is written. The
  // list must match exactly: a text with only {0} and {2} lacks the name and is refused.
  const auto placeholders = PlaceholdersOf(h.scoreBoardTextFormat);
  if (!placeholders || *placeholders != std::vector<int>{0, 1, 2}) {
    board.Fail("textFormat", "must use exactly {0} (rank), {1} (name) and {2} (mass)");
  }
  h.firstRow = Place(board, "firstRow");
  // Must be above zero, or the rows would lie on top of each other; at 58 the third row sits 116
  // below the first.
  h.rowStep = board.Float("rowStep", Above(0));
  h.rowFontSize = FontSize(board, "fontSize");
  h.scoreBoardDefaultColor = board.ColorValue("defaultColor");
  h.scoreBoardRedColor = board.ColorValue("redColor");
  h.scoreBoardBlueColor = board.ColorValue("blueColor");
  h.scoreBoardGreenColor = board.ColorValue("greenColor");
  h.scoreBoardPurpleColor = board.ColorValue("purpleColor");

  h.pauseButton = Place(d, "pauseButton");
  const DataObject notification = d.Object("notification");
  h.notification = PlaceOf(notification);
  h.notificationFontSize = FontSize(notification, "fontSize");
  const DataObject closing = d.Object("closingArena");
  h.closingArena = PlaceOf(closing);
  h.closingCaptionFontSize = FontSize(closing, "captionFontSize");
  h.closingDigitFontSize = FontSize(closing, "digitFontSize");
  h.closingColor = closing.ColorValue("color");

  const DataObject buttons = d.Object("buttons");
  h.buttonsPanel = Place(buttons, "panel");
  h.boostButton = Place(buttons, "boost");
  h.bombButton = Place(buttons, "bomb");
  h.iconSize = PositiveSize(buttons, "iconSize");
  h.bombCount = Place(buttons, "bombCount");
  h.bombCountFontSize = FontSize(buttons, "bombCountFontSize");

  // The exit and statistics boxes differ in size but share one set of font sizes and one text
  // colour, so a change here shows in both.
  const DataObject panels = d.Object("panels");
  h.blackPanelColor = panels.ColorValue("blackColor");
  h.exitBox = PositiveSize(panels, "exitBox");
  h.statisticsBox = PositiveSize(panels, "statisticsBox");
  h.panelTitleFontSize = FontSize(panels, "titleFontSize");
  h.panelFontSize = FontSize(panels, "fontSize");
  h.panelButtonFontSize = FontSize(panels, "buttonFontSize");
  h.panelTextColor = panels.ColorValue("textColor");

  const DataObject s = d.Object("sprites");
  // A reference, so the names land directly in the result; a copy would be lost on return.
  HudData::Sprites& sp = h.sprites;
  sp.pause = s.String("pause");
  sp.boost = s.String("boost");
  sp.bomb = s.String("bomb");
  sp.roundButton = s.String("roundButton");
  sp.banner = s.String("banner");
  sp.panel = s.String("panel");
  sp.yesButton = s.String("yesButton");
  sp.noButton = s.String("noButton");
  sp.exitButton = s.String("exitButton");
  sp.videoAds = s.String("videoAds");
  sp.joystickBase = s.String("joystickBase");
  sp.joystickKnob = s.String("joystickKnob");
  // Comes after the last read; a new key has to be read above this call.
  d.Finish();
  return h;
}

HudData LoadHudData() { return ReadHudData(LoadData("hud.json")); }

}  // namespace orb
