/*
 * Hooks the text labels up to the current language: a resolver looks a phrase up at the moment it
 * is asked for, and one shared routine sets the shaping language and refreshes the labels, both at
 * once and after each later change.
 */
#include "platform/services/LocalizedText.h"

#include "platform/render/TextRasterizer.h"
#include "platform/services/Localization.h"
#include "platform/ui/Graphic.h"

namespace orb::ui {

// The BCP 47 tag Pango shapes a language's text with.
std::string LanguageTag(std::string_view language) {
  // Names are compared exactly, and an unknown one falls through to English.
  if (language == "Chinese") return "zh-cn";
  if (language == "Japanese") return "ja";
  if (language == "Korean") return "ko";
  if (language == "Russian") return "ru";
  if (language == "Turkish") return "tr";
  if (language == "German") return "de";
  if (language == "French") return "fr";
  if (language == "Spanish") return "es";
  if (language == "Italian") return "it";
  if (language == "Portuguese") return "pt";
  return "en";
}

// Returns the listener id (for Localization::RemoveChangeListener).
int BindTextsToLocalization() {
  Text::SetPhraseResolver([](std::string_view phrase) { return Localization::GetTranslation(phrase); });
  auto apply = [] {
    TextRasterizer::SetDefaultLanguage(LanguageTag(Localization::CurrentLanguage()));
    Text::RefreshPhrases();
  };
  // Run once by hand, because the listener hears only later changes.
  apply();
  return Localization::AddChangeListener(apply);
}

}  // namespace orb::ui
