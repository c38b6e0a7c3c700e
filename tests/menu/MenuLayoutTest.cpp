// The main view's buttons, with their captions, keep clear of each other and
// of the screen's edges on squarish, common and tall phone screens; the
// captions under the icon buttons keep their accents off the buttons.
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "platform/render/TextRasterizer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace orb::test {

namespace {

// Where a text's glyphs are: its line centred in its rectangle, as wide as
// the drawn line (one pixel per unit at the reference height), at most the
// rectangle's width when it wraps.
ui::Rect Inked(const ui::Text& text, ui::Rect box) {
  TextStyle style;
  style.family = text.font;
  style.pixelSize = text.fontSize;
  style.bold = text.bold;
  style.wrapWidth = text.wrap ? static_cast<int>(box.max.x - box.min.x) : 0;
  const auto image = TextRasterizer::Shared().Render(text.text, style);
  const glm::vec2 half = glm::vec2(image->width, image->height) * 0.5f;
  const glm::vec2 centre = (box.min + box.max) * 0.5f;
  return {centre - half, centre + half};
}

// The area an element covers on screen: its own rectangle (a text: its
// glyphs) and those of its shown descendants (a caption may hang below its
// icon).
ui::Rect Covered(const GameObject& o) {
  ui::Rect r = o.GetComponent<ui::RectTransform>()->CanvasRect();
  if (const auto* text = o.GetComponent<ui::Text>()) r = Inked(*text, r);
  for (const GameObject* child : o.Children()) {
    if (!child->activeSelf() || !child->GetComponent<ui::RectTransform>()) continue;
    const ui::Rect c = Covered(*child);
    r.min = glm::min(r.min, c.min);
    r.max = glm::max(r.max, c.max);
  }
  return r;
}

}  // namespace

class MenuLayout : public MenuFixture {};

TEST_F(MenuLayout, TheMainViewsButtonsDoNotOverlapOnAnyScreenShape) {
  BuildMenu();
  ToMainView();
  GameObject* view = engine_->Find("MainView", true);
  ASSERT_NE(view, nullptr);
  std::vector<const GameObject*> parts;
  for (const GameObject* child : view->Children()) {
    if (child->activeSelf() && child->GetComponent<ui::RectTransform>()) parts.push_back(child);
  }
  ASSERT_GE(parts.size(), 8u);  // settings, tutorial, skins, fonts, the card, coins, the icon buttons
  for (const glm::ivec2 screen : {glm::ivec2(1440, 1080), glm::ivec2(1920, 1080), glm::ivec2(2400, 1080)}) {
    SCOPED_TRACE(screen.x);
    ui::Canvas::SetScreenSize(screen);
    const glm::vec2 size = view->GetComponent<ui::RectTransform>()->CanvasRect().max;
    for (size_t a = 0; a < parts.size(); ++a) {
      const ui::Rect ra = Covered(*parts[a]);
      EXPECT_GE(ra.min.x, 0.0f) << parts[a]->name;
      EXPECT_LE(ra.max.x, size.x) << parts[a]->name;
      EXPECT_GE(ra.min.y, 0.0f) << parts[a]->name;
      EXPECT_LE(ra.max.y, size.y) << parts[a]->name;
      for (size_t b = a + 1; b < parts.size(); ++b) {
        const ui::Rect rb = Covered(*parts[b]);
        const bool apart = ra.max.x <= rb.min.x || rb.max.x <= ra.min.x || ra.max.y <= rb.min.y || rb.max.y <= ra.min.y;
        EXPECT_TRUE(apart) << parts[a]->name << " overlaps " << parts[b]->name << " (" << ra.min.x << "," << ra.min.y << ")-(" << ra.max.x << "," << ra.max.y << ") vs (" << rb.min.x << "," << rb.min.y << ")-(" << rb.max.x << "," << rb.max.y << ")";
      }
    }
  }
  ui::Canvas::SetScreenSize({1920, 1080});
}

TEST_F(MenuLayout, IconCaptionsHangBelowTheirButtonsInEveryLanguage) {
  BuildMenu();
  ToMainView();
  // A capital's accent (French È, Turkish Ğ and İ) rises to the top of the
  // caption's line: the whole line stays under the button's bottom edge.
  for (const std::string& language : Localization::LanguageNames()) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(Localization::SetCurrentLanguage(language));
    for (const char* name : {"SettingsButton", "TutorialButton", "FreeCoinsButton", "LeaderboardButton", "OtherGamesButton"}) {
      GameObject* button = Object(name);
      ASSERT_NE(button, nullptr) << name;
      GameObject* caption = button->Find("Caption");
      ASSERT_NE(caption, nullptr) << name;
      const auto* text = caption->GetComponent<ui::Text>();
      ASSERT_NE(text, nullptr) << name;
      ASSERT_FALSE(text->text.empty()) << name;
      const ui::Rect line = Inked(*text, caption->GetComponent<ui::RectTransform>()->CanvasRect());
      const ui::Rect edge = button->GetComponent<ui::RectTransform>()->CanvasRect();
      EXPECT_LE(line.max.y, edge.min.y) << name << " \"" << text->text << "\" rises to " << line.max.y
                                        << ", the button ends at " << edge.min.y;
    }
  }
}


// The longest translations of the daily bonus's collect button (French) and
// the privacy-policy button (Russian, on two lines) keep nearly their set
// size at 1280 x 720, and no label that shrinks to fit, in any language and
// on either screen, loses more than a quarter of its size.
TEST_F(MenuLayout, ButtonLabelsStayNearTheirSetSizeInEveryLanguage) {
  BuildMenu();
  // The fitted size and the size the label would have without fitting, in pixels.
  auto sizes = [](ui::Text& text) {
    const float fitted = ui::DrawnTextStyle(text).pixelSize;
    text.shrinkToFit = false;
    const float set = ui::DrawnTextStyle(text).pixelSize;
    text.shrinkToFit = true;
    return std::pair{fitted, set};
  };
  ui::Canvas::SetScreenSize({1280, 720});
  const struct {
    const char* language;
    const char* path;
  } longest[] = {{"French", "Day1/CollectButton"}, {"Russian", "PrivacyPolicyButton"}};
  for (const auto& l : longest) {
    SCOPED_TRACE(l.language);
    ASSERT_TRUE(Localization::SetCurrentLanguage(l.language));
    GameObject* button = Object(l.path);
    ASSERT_NE(button, nullptr);
    ui::Text* label = button->GetComponentInChildren<ui::Text>(true);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->shrinkToFit);
    const auto [fitted, set] = sizes(*label);
    EXPECT_GE(fitted, 0.9f * set) << label->text;
  }
  for (const glm::ivec2 screen : {glm::ivec2(1280, 720), glm::ivec2(1920, 1080)}) {
    ui::Canvas::SetScreenSize(screen);
    for (const std::string& language : Localization::LanguageNames()) {
      ASSERT_TRUE(Localization::SetCurrentLanguage(language));
      for (ui::Text* text : ui::Text::AllTexts()) {
        if (!text->shrinkToFit || text->text.empty()) continue;
        const auto [fitted, set] = sizes(*text);
        EXPECT_GE(fitted, 0.75f * set) << language << " " << text->gameObject().name << " \"" << text->text
                                                 << "\" at " << screen.y;
      }
    }
  }
  ui::Canvas::SetScreenSize({1920, 1080});
}

// The rate-us card in every language, at 1280 x 720 and 1920 x 1080: the
// title, the question and the rate button's caption each keep to one line
// inside their rectangles with every glyph drawn, at no less than three
// quarters of their set size, and the title keeps clear of the close button
// (a wrapped Japanese question left "す！" alone on a second line, pressed
// against the title; the Turkish title ran into the close button).
TEST_F(MenuLayout, TheRateUsCardsTextsKeepToOneLineInEveryLanguage) {
  BuildMenu();
  ToMainView();
  menu_->isShowRateUsPanel = true;
  BackFromMatch();
  Seconds(1.0f);
  ASSERT_TRUE(Open(menu_->rateUsPanel));
  GameObject* close = Object("RateUsPanel/Card/RateUsExitButton");
  ASSERT_NE(close, nullptr);
  const struct {
    const char* path;
    bool clearOfClose;
  } parts[] = {{"RateUsPanel/Card/Title", true}, {"RateUsPanel/Card/Question", false}, {"RateButton/Label", false}};
  TextRasterizer& raster = TextRasterizer::Shared();
  for (const glm::ivec2 screen : {glm::ivec2(1280, 720), glm::ivec2(1920, 1080)}) {
    ui::Canvas::SetScreenSize(screen);
    const float pixelsPerUnit = static_cast<float>(screen.y) / 1080.0f;
    for (const std::string& language : Localization::LanguageNames()) {
      ASSERT_TRUE(Localization::SetCurrentLanguage(language));
      for (const auto& part : parts) {
        SCOPED_TRACE(language + " " + part.path + " at " + std::to_string(screen.y));
        GameObject* o = Object(part.path);
        ASSERT_NE(o, nullptr);
        ui::Text* text = o->GetComponent<ui::Text>();
        ASSERT_NE(text, nullptr);
        ASSERT_FALSE(text->text.empty());
        const TextStyle drawn = ui::DrawnTextStyle(*text);
        const TextRasterizer::Extent extent = raster.Measure(text->text, drawn);
        EXPECT_EQ(extent.lines, 1) << "\"" << text->text << "\"";
        EXPECT_EQ(raster.MissingGlyphs(text->text, drawn), 0) << "\"" << text->text << "\"";
        EXPECT_GE(drawn.pixelSize, 0.75f * text->fontSize * pixelsPerUnit) << "\"" << text->text << "\"";
        const ui::Rect box = o->GetComponent<ui::RectTransform>()->CanvasRect();
        const float width = static_cast<float>(extent.width) / pixelsPerUnit;
        EXPECT_LE(width, box.max.x - box.min.x) << "\"" << text->text << "\"";
        if (part.clearOfClose) {
          // A gap one sees at 720 lines (13 pixels), not glyphs against the button's rim.
          constexpr float kClear = 20.0f;
          const float right = 0.5f * (box.min.x + box.max.x) + 0.5f * width;
          EXPECT_LE(right + kClear, close->GetComponent<ui::RectTransform>()->CanvasRect().min.x)
              << "\"" << text->text << "\"";
        }
      }
    }
  }
  ui::Canvas::SetScreenSize({1920, 1080});
}

}  // namespace orb::test
