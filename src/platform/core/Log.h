#pragma once
// The engine's log. Lines go to standard error and to a rotating file in the
// profile folder. Game code formats with fmt's "{0}" positional syntax.
//
// Colour markup: ColorText() wraps a piece of text in markup tokens; the
// terminal sink turns them into ANSI colours, the file sink drops them.
#include <fmt/format.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace orb {

enum class LogLevel { Debug, Info, Warn, Error };
enum class LogColor { Red, Green, Yellow, Blue, Magenta, Cyan, White, Grey };

class Log {
 public:
  // Sets up standard error and, when folder is not empty, "orbivore.log" in it
  // (rotated at 1 MiB, three files kept). Safe to call again.
  static void Init(const std::filesystem::path& folder, LogLevel level = LogLevel::Info);
  static void SetLevel(LogLevel level);

  static void Write(LogLevel level, std::string_view line);

  template <typename... Args>
  static void Debug(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void Info(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void Warn(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Warn, fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void Error(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
  }

  // Number of lines written at Warn or above since start (tests read it).
  static int WarningCount();

  // Sees every line as written, markup included, at any level (tests).
  using Observer = std::function<void(LogLevel level, std::string_view line)>;
  static int AddObserver(Observer observer);
  static void RemoveObserver(int id);
};

// At most this many bytes of an outside value are quoted in a log or error
// line, however long the value is.
inline constexpr size_t kQuoteBytes = 40;
// text itself when it fits in kQuoteBytes; else its first bytes, cut on a
// character boundary, followed by "...", kQuoteBytes bytes in all.
std::string ShortQuote(std::string_view text);

// "text" wrapped in colour markup for the log.
std::string ColorText(std::string_view text, LogColor color);
// Markup replaced by ANSI escapes (ansi = true) or removed (ansi = false).
std::string RenderMarkup(std::string_view line, bool ansi);

}  // namespace orb
