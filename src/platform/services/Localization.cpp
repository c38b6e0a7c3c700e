/*
 * Loads one phrase table per language, picks the current language and looks phrases up in it. All
 * of it works on one static state, and lookups load the tables on first need. Loading goes through
 * English first, because the other tables have their placeholders checked against it and fall back
 * to it. A bad file or phrase is recorded as a problem rather than stopping the load. Listeners
 * run after the current language has been stored, so they can already read the new one.
 */
#include "platform/services/Localization.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Data.h"
#include "platform/core/Log.h"
#include "platform/store/SettingsStore.h"

namespace orb {
namespace {

constexpr const char* kEnglish = "English";

// A broken table stays in the map with no phrases, so the language can still be chosen.
struct Table {
  bool broken = false;  // not readable: served from English
  std::map<std::string, std::string, std::less<>> phrases;
};

// The std::less<> comparators let the maps be searched with a string_view without building a
// string.
struct State {
  bool loaded = false;
  std::map<std::string, Table, std::less<>> tables;
  std::vector<std::string> problems;
  std::string current = kEnglish;
  int nextListenerId = 1;
  std::vector<std::pair<int, Localization::Listener>> listeners;
};

State& S() {
  static State state;
  return state;
}

bool IsKnown(std::string_view name) {
  const auto& names = Localization::LanguageNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

void Report(std::string message) {
  // Logged before the next line moves the message away.
  Log::Warn("localization: {}", message);
  S().problems.push_back(std::move(message));
}

// Reads one table; a missing or malformed file marks it broken.
Table ReadTable(const std::filesystem::path& file) {
  Table table;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Report(fmt::format("{}: cannot read the language table; English is used instead", file.string()));
    table.broken = true;
    return table;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  nlohmann::json json;
  try {
    // Bad JSON is reported with file, line and column.
    json = ParseJsonText(text, file.string());
  } catch (const DataError& e) {
    Report(fmt::format("{}; English is used instead", e.what()));
    table.broken = true;
    return table;
  }
  if (!json.is_object()) {
    Report(fmt::format("{}: a language table must be an object of phrase name to text; English is used instead",
                       file.string()));
    table.broken = true;
    return table;
  }
  for (const auto& [phrase, value] : json.items()) {
    if (!value.is_string()) {
      // Only this phrase is left out, but the report still makes the load return false.
      Report(fmt::format("{}: \"{}\": the text must be a string; skipped", file.string(), phrase));
      continue;
    }
    table.phrases.emplace(phrase, value.get<std::string>());
  }
  return table;
}

// The English text of a phrase: the English table's, else the name itself.
std::string EnglishText(const State& s, std::string_view phrase) {
  auto en = s.tables.find(kEnglish);
  // The fallback to the name also covers an English table that is broken or not stored yet.
  if (en != s.tables.end() && !en->second.broken) {
    auto it = en->second.phrases.find(phrase);
    if (it != en->second.phrases.end()) return it->second;
  }
  return std::string(phrase);
}

// Replaces every translation whose placeholders do not fit its English text.
void CheckPlaceholders(State& s, const std::string& language, Table& table, const std::string& file) {
  for (auto& [phrase, text] : table.phrases) {
    // The English table is checked against the phrase names themselves.
    const std::string reference = language == kEnglish ? phrase : EnglishText(s, phrase);
    const auto want = PlaceholdersOf(reference);
    const auto got = PlaceholdersOf(text);
    // Compares sets of numbers, so order and repeats are free: "{1} {0}" fits "{0} {1}", but "{1}"
    // does not fit "{0}". A text with malformed braces has no set and is replaced below.
    if (got && want && *got == *want) continue;
    if (!want) continue;  // the reference itself is no format text; nothing to compare
    Report(fmt::format("{}: \"{}\": the placeholders of \"{}\" do not fit the English text; English is used for it",
                       file, phrase, text));
    text = reference;
  }
}

void Notify() {
  // A copy: a listener may add or remove listeners.
  const auto listeners = S().listeners;
  // Goes through the copy, so a listener removed during the round is still called in it, and one
  // added is first called in the next.
  for (const auto& [id, fn] : listeners) fn();
}

}  // namespace

// The names are also the table file names and the values saved in the preferences, so changing one
// affects both. English has to stay first for LoadFrom.
const std::vector<std::string>& Localization::LanguageNames() {
  static const std::vector<std::string> names = {"English", "Chinese", "Spanish", "German",  "Korean",    "French",
                                                 "Russian", "Japanese", "Italian", "Turkish", "Portuguese"};
  return names;
}

bool Localization::Load() { return LoadFrom((DataRoot() / "lang").string()); }

// Replaces the tables and the problem list but keeps the current language and the listeners, which
// are not told. False means that something was reported; the tables can be used all the same.
bool Localization::LoadFrom(const std::string& folder) {
  State& s = S();
  s.tables.clear();
  s.problems.clear();
  // English first: the others are checked against it.
  std::vector<std::string> order = LanguageNames();
  for (const std::string& language : order) {
    const std::filesystem::path file = std::filesystem::path(folder) / (language + ".json");
    Table table = ReadTable(file);
    CheckPlaceholders(s, language, table, file.string());
    // Stored before the next language is read, which is how the later checks find the English
    // texts.
    s.tables[language] = std::move(table);
  }
  s.loaded = true;
  return s.problems.empty();
}

// Only the language part counts: "pt_BR.UTF-8" is cut to "pt" and gives Portuguese. A code that is
// not listed gives an empty string.
std::string Localization::LanguageForLocale(std::string_view locale) {
  std::string code;
  for (char c : locale) {
    if (c == '_' || c == '-' || c == '.' || c == '@') break;
    code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  static const std::map<std::string, std::string, std::less<>> byCode = {
      {"en", "English"}, {"zh", "Chinese"}, {"es", "Spanish"}, {"de", "German"},  {"ko", "Korean"},
      {"fr", "French"},  {"ru", "Russian"}, {"ja", "Japanese"}, {"it", "Italian"}, {"tr", "Turkish"},
      {"pt", "Portuguese"}};
  auto it = byCode.find(code);
  return it == byCode.end() ? std::string() : it->second;
}

void Localization::Start() {
  std::vector<std::string> locales;
  if (SDL_Locale* list = SDL_GetPreferredLocales()) {
    // SDL ends the list with an entry whose language is null; the whole list is one allocation,
    // freed once below.
    for (SDL_Locale* l = list; l->language; ++l) {
      locales.push_back(l->country ? fmt::format("{}_{}", l->language, l->country) : std::string(l->language));
    }
    SDL_free(list);
  }
  StartWith(locales);
}

// A known saved language beats the device's. Otherwise the first locale with a table name wins:
// "nl_NL" then "de_DE" gives German. The pick is not saved, so a player who never chose keeps
// following the device.
void Localization::StartWith(const std::vector<std::string>& preferredLocales) {
  State& s = S();
  if (!s.loaded) Load();
  std::string pick;
  const std::string saved = Prefs::GetString(kPrefsKey);
  if (IsKnown(saved)) {
    pick = saved;
  } else {
    if (!saved.empty()) Log::Warn("localization: the saved language \"{}\" is unknown; ignored", saved);
    for (const std::string& locale : preferredLocales) {
      pick = LanguageForLocale(locale);
      if (!pick.empty()) break;
    }
  }
  if (pick.empty()) pick = kEnglish;
  // Has to be worked out before the current language is overwritten. Listeners hear nothing when
  // the start keeps the language.
  const bool changed = pick != s.current;
  s.current = pick;
  Log::Info("localization: language {}", pick);
  if (changed) Notify();
}

// Unlike StartWith, it saves the choice and calls the listeners even when the language is the same
// as before. An unknown name changes nothing.
bool Localization::SetCurrentLanguage(std::string_view name) {
  if (!IsKnown(name)) {
    Log::Warn("localization: unknown language \"{}\"; the language stays {}", name, S().current);
    return false;
  }
  State& s = S();
  if (!s.loaded) Load();
  s.current = std::string(name);
  Prefs::SetString(kPrefsKey, name);
  Notify();
  return true;
}

// The reference is to the live state, so its text changes with the language; copy it to keep the
// old name.
const std::string& Localization::CurrentLanguage() { return S().current; }

std::optional<std::string> Localization::GetTranslation(std::string_view phrase) {
  return GetTranslation(S().current, phrase);
}

std::optional<std::string> Localization::GetTranslation(std::string_view language, std::string_view phrase) {
  State& s = S();
  if (!s.loaded) Load();
  auto table = s.tables.find(language);
  if (table == s.tables.end()) return std::nullopt;
  // Only a table that could not be read is served from English. A phrase missing from a readable
  // table gives nothing, and the caller decides what to show.
  if (table->second.broken && language != kEnglish) table = s.tables.find(kEnglish);
  if (table == s.tables.end() || table->second.broken) return std::nullopt;
  auto it = table->second.phrases.find(phrase);
  if (it == table->second.phrases.end()) return std::nullopt;
  return it->second;
}

int Localization::AddChangeListener(Listener listener) {
  State& s = S();
  const int id = s.nextListenerId++;
  s.listeners.emplace_back(id, std::move(listener));
  return id;
}

void Localization::RemoveChangeListener(int id) {
  auto& l = S().listeners;
  l.erase(std::remove_if(l.begin(), l.end(), [id](const auto& e) { return e.first == id; }), l.end());
}

const std::vector<std::string>& Localization::Problems() { return S().problems; }

// Drops the listeners and the tables as well. The next lookup loads again, and listener ids start
// over from 1.
void Localization::Reset() { S() = State{}; }

// Gives the distinct numbers in ascending order, so "{1} {0} {1}" yields 0 and 1. Nothing means
// malformed braces, which differs from an empty list for a text without placeholders.
std::optional<std::vector<int>> PlaceholdersOf(std::string_view format) {
  std::vector<int> found;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '}') {
      // A doubled brace is a literal one, and both characters are skipped. A single closing brace
      // here has no opening one, so the text is malformed.
      if (i + 1 < format.size() && format[i + 1] == '}') {
        ++i;
        continue;
      }
      return std::nullopt;
    }
    if (c != '{') continue;
    if (i + 1 < format.size() && format[i + 1] == '{') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    int number = 0;
    size_t digits = 0;
    // Four digits at most keep the number within 9999, so it cannot overflow. A fifth digit is
    // neither ':' nor '}' and makes the text malformed.
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && digits < 4) {
      number = number * 10 + (format[j] - '0');
      ++j;
      ++digits;
    }
    if (digits == 0 || j >= format.size()) return std::nullopt;
    if (format[j] == ':') {  // a format spec: "{0:02}"
      while (j < format.size() && format[j] != '}' && format[j] != '{') ++j;
      // A brace opened inside the spec is refused, so nested placeholders are not supported.
      if (j >= format.size() || format[j] != '}') return std::nullopt;
    } else if (format[j] != '}') {
      return std::nullopt;
    }
    found.push_back(number);
    // Lands on the closing brace, which the loop's own step then passes; otherwise it would be
    // taken for a stray one.
    i = j;
  }
  // unique removes only neighbouring repeats, so the sort has to come first.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace orb
