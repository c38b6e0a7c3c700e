// Every text of the HUD fits its place in all eleven languages, with the
// longest values a match can show, and no glyph is missing (CJK included).
#include <algorithm>

#include <fmt/format.h>

#include "HudFixture.h"
#include "match/NickNameList.h"
#include "platform/render/TextRasterizer.h"
#include "platform/services/Localization.h"
#include "platform/ui/Canvas.h"
#include "platform/services/LocalizedText.h"
#include "platform/ui/RectTransform.h"

namespace orb::test {

// Measures HUD texts with the shared rasterizer and compares each picture with the rectangle of
// its label. The search for the widest name and the fit check both take their settings from
// Style(), so a change there affects both which name is chosen and how every text is judged.
class TextFit : public HudFixture {
 protected:
  // The widest nickname of the table, by its drawn width in a row.
  std::string WidestNickname(const ui::Text& row) {
    // The comparison below is strict, so the first of several equally wide names wins, and an
    // empty table gives an empty string.
    std::string widest;
    int width = 0;
    for (const std::string& name : NickNameList::nameList()) {
      const int w = TextRasterizer::Shared().Render(name, Style(row))->width;
      if (w > width) {
        width = w;
        widest = name;
      }
    }
    return widest;
  }
  // As the UI draws the text on a 1080-pixel-high screen (one pixel per unit).
  static TextStyle Style(const ui::Text& text) {
    TextStyle style;
    style.family = text.font;
    style.pixelSize = text.fontSize;
    style.bold = text.bold;
    // The cast drops the fraction, so a rectangle 300.7 wide wraps at 300. A text that does not
    // wrap gets 0, and a line too long for it shows up as a picture wider than its rectangle.
    style.wrapWidth = text.wrap ? static_cast<int>(text.rectTransform()->Size().x) : 0;
    return style;
  }
};

TEST_F(TextFit, EveryHudTextFitsInEveryLanguage) {
  Localization::Start();
  // Bound once for all languages; the number is kept because the listener is removed with it after
  // the loop.
  const int binding = ui::BindTextsToLocalization();
  for (const std::string& language : Localization::LanguageNames()) {
    SCOPED_TRACE(language);
    // Builds a new HUD for each language. The calls stay paired with the test framework's own:
    // this first TearDown() ends its SetUp(), and its final TearDown() ends the last SetUp() here.
    // Pointers into the HUD must not outlive one round.
    TearDown();
    SetUp();
    ASSERT_TRUE(Localization::SetCurrentLanguage(language));
    data_.match.currentGameMode = 0;
    StartMatch();
    // The longest values: a full row, the widest name, five-digit numbers.
    const std::string name = WidestNickname(*hud_->scoreBarTexts[0]);
    for (PlayerController* p : gm_->playerList) p->name = name;
    SetMasses(std::vector<int32_t>(gm_->playerList.size(), 99999));
    for (PlayerController* p : gm_->playerList) p->maxMass = 1000000;  // no damping
    for (size_t i = 10; i < gm_->playerList.size(); ++i) gm_->playerList[i]->currentMass = 9999;  // no closing
    hud_->CheckScoreBoard();
    hud_->CheckScoreText();
    hud_->ShowCustomNotification(InGameUIManager::NotificationType::KillNotification, name);
    hud_->closingArenaPanel->SetActive(true);
    hud_->closingArenaRemainingTimeText->text = "3";
    // Holds pointers, not copies, so the strings are read only when check() runs, after both
    // screens have been collected.
    std::vector<const ui::Text*> texts;
    // Appends without clearing, so a label visible on both screens is listed and counted twice.
    // Inactive and empty labels draw nothing and are left out.
    auto collect = [&] {
      ui::ForEachInDrawOrder(hud_->gameObject(), [&](GameObject& o) {
        if (const auto* t = o.GetComponent<ui::Text>(); t && t->IsActiveAndEnabled() && !t->text.empty()) {
          texts.push_back(t);
        }
      });
    };
    hud_->exitPanel->SetActive(true);
    collect();
    // 23 h 59 min 59 s is 82800 + 3540 + 59 = 86399 seconds, the last second before a full day.
    hud_->ShowPlayerStatisticPanel(99999, 999, 23 * 3600 + 59 * 60 + 59, 99999, 0);  // closes the question
    collect();
    // The tag rows and banner, with the longest colour name.
    std::vector<std::string> tagTexts;
    for (const char* colour : {"BLUE", "RED", "GREEN", "PURPLE"}) {
      // These strings are not put on the HUD; they are measured later in the first row's style. A
      // colour without a translation falls back to its key.
      tagTexts.push_back(fmt::format(fmt::runtime(hud_->scoreBoardTagModeTextFormat),
                                     Localization::GetTranslation(colour).value_or(colour), 24));
    }
    ASSERT_GT(texts.size(), 25u);  // both screens, every kind of label
    auto check = [&](const ui::Text& t, const std::string& text) {
      const TextStyle style = Style(t);
      const auto picture = TextRasterizer::Shared().Render(text, style);
      const glm::vec2 room = t.rectTransform()->Size();
      // One unit of slack allows for rounding: a room of 200 accepts a picture 201 wide. A wrapped
      // text that needs too many lines fails on its height instead.
      EXPECT_LE(picture->width, room.x + 1.0f) << t.gameObject().name << ": \"" << text << "\"";
      EXPECT_LE(picture->height, room.y + 1.0f) << t.gameObject().name << ": \"" << text << "\"";
      EXPECT_EQ(TextRasterizer::Shared().MissingGlyphs(text, style), 0) << text;
    };
    for (const ui::Text* t : texts) check(*t, t->text);
    for (const std::string& text : tagTexts) check(*hud_->scoreBarTexts[0], text);
    for (const char* colour : {"BLUE", "RED", "GREEN", "PURPLE"}) {
      check(*hud_->customNotificationText,
            fmt::format(fmt::runtime(hud_->TagModeEndNotificationTextFormat),
                        Localization::GetTranslation(colour).value_or(colour)));
    }
  }
  Localization::RemoveChangeListener(binding);
  Localization::Reset();
}

}  // namespace orb::test

namespace orb::test {

TEST_F(TextFit, TheHudsElementsDoNotOverlapOnWideOrSquarishScreens) {
  StartMatch();
  hud_->customNotification->gameObject().SetActive(true);
  hud_->closingArenaPanel->SetActive(true);
  // Rectangles are kept by pointer, so CanvasRect() below is asked again after every change of
  // screen size.
  std::vector<std::pair<std::string, const ui::RectTransform*>> parts = {
      {"score", hud_->scoreText->rectTransform()},
      {"banner", hud_->customNotification->rectTransform()},
      {"closing", hud_->closingArenaPanel->GetComponent<ui::RectTransform>()},
      {"pause", hud_->pauseButton->gameObject().GetComponent<ui::RectTransform>()},
      {"buttons", hud_->buttonsPanel},
  };
  for (size_t i = 0; i < hud_->scoreBarBackgrounds.size(); ++i) {
    parts.emplace_back("row " + std::to_string(i + 1), hud_->scoreBarBackgrounds[i]->rectTransform());
  }
  for (const glm::ivec2 screen : {glm::ivec2(1920, 1080), glm::ivec2(1440, 1080), glm::ivec2(2400, 1080)}) {
    SCOPED_TRACE(screen.x);
    ui::Canvas::SetScreenSize(screen);
    const float width = hud_->scoreText->rectTransform()->GetCanvas()->Size().x;
    for (size_t a = 0; a < parts.size(); ++a) {
      const ui::Rect ra = parts[a].second->CanvasRect();
      EXPECT_GE(ra.min.x, 0.0f) << parts[a].first;
      EXPECT_LE(ra.max.x, width) << parts[a].first;
      // Starting after a visits each pair once and never compares a part with itself.
      for (size_t b = a + 1; b < parts.size(); ++b) {
        const ui::Rect rb = parts[b].second->CanvasRect();
        // One separating side is enough, and touching edges count as apart: a part ending at x =
        // 100 may stand next to one starting at 100.
        const bool apart = ra.max.x <= rb.min.x || rb.max.x <= ra.min.x || ra.max.y <= rb.min.y || rb.max.y <= ra.min.y;
        EXPECT_TRUE(apart) << parts[a].first << " overlaps " << parts[b].first;
      }
    }
  }
  // The screen size is static and outlives the test, so it is set back for the tests that follow.
  ui::Canvas::SetScreenSize({1920, 1080});
}

}  // namespace orb::test
