#pragma once
// The localization service: one table per language (phrase name -> text),
// read from "<data>/lang/<Language>.json". Phrase names are the English texts
// themselves ("Killed : {0}"); languages are named as the menu's `Languages`
// enumeration ("English", "Chinese", ...).
//
//   Localization::Start();                          // saved choice, OS locale, English
//   Localization::SetCurrentLanguage("German");    // stored in the profile
//   auto text = Localization::GetTranslation("Killed : {0}");  // nullopt if missing
//
// Problems in the tables never stop the game. A table that is not valid JSON
// is reported with file, line and column, and its language is served from the
// English table. A translation whose {n} placeholders differ from those of the
// English text, or whose braces would not format, is reported and the English
// text is served for that phrase instead.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orb {

class Localization {
 public:
  // The eleven languages, in the order of the menu's `Languages` enumeration.
  static const std::vector<std::string>& LanguageNames();
  // The profile key that holds the chosen language.
  static constexpr const char* kPrefsKey = "lang.current";

  // Reads every table from folder (default: "<data root>/lang"). Called by
  // Start; call again to reload. Returns false when any table had a problem
  // (each one is in Problems() and in the log).
  static bool Load();
  static bool LoadFrom(const std::string& folder);

  // Loads the tables if needed and picks the start language: the saved
  // choice, else the first of the OS's preferred locales that maps to one of
  // the eleven, else English. Does not write the profile.
  static void Start();
  // The same with the preferred locales given ("de_DE", "pt-BR", "zh"), for tests.
  static void StartWith(const std::vector<std::string>& preferredLocales);
  // "pt_BR" -> "Portuguese"; empty when the locale is none of the eleven.
  static std::string LanguageForLocale(std::string_view locale);

  // Sets the current language by name, stores it in the profile and tells
  // every listener. An unknown name is logged and refused (returns false).
  static bool SetCurrentLanguage(std::string_view name);
  static const std::string& CurrentLanguage();

  // The text of phrase in the current language; nothing when the language
  // has no text for it.
  static std::optional<std::string> GetTranslation(std::string_view phrase);
  // The same for a given language (tests, tools).
  static std::optional<std::string> GetTranslation(std::string_view language, std::string_view phrase);

  // Called after every change of the current language (labels re-render).
  using Listener = std::function<void()>;
  static int AddChangeListener(Listener listener);
  static void RemoveChangeListener(int id);

  // Problems found by the last Load, one message each ("file:line:col: ...").
  static const std::vector<std::string>& Problems();

  // Forgets tables, language and listeners (tests).
  static void Reset();
};

// The {n} placeholder numbers of a format text, sorted and unique; nothing
// when the braces are malformed (a lone "{" or "}", "{x}").
std::optional<std::vector<int>> PlaceholdersOf(std::string_view format);

}  // namespace orb
