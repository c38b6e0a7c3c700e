#pragma once
// Ties the UI's labels to the localization service: labels that carry a
// phrase show its translation and re-render on every language change, and
// text is shaped for the current language (CJK glyph forms). The program
// (or a test) calls BindTextsToLocalization once, after Localization::Start.
#include <string>
#include <string_view>

namespace orb::ui {

// The BCP 47 tag Pango shapes a language's text with.
std::string LanguageTag(std::string_view language);

// Returns the listener id (for Localization::RemoveChangeListener).
int BindTextsToLocalization();

}  // namespace orb::ui
