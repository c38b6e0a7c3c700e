/*
 * Carries each log line from Log::Write to the observers and then to one shared logger, whose
 * sinks translate colour markup for the place they write to. ColorText puts the markup in and
 * RenderMarkup takes it out again, so both must agree on the token format. The logger is built for
 * the terminal alone on first use, and Init swaps in one that can also write to a file.
 */
#include "platform/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace orb {
namespace {

// Markup: "\x1b{N}" opens colour N, "\x1b{}" closes it. The escape byte never
// appears in ordinary text, so no user text can forge or break the markup.
constexpr char kMark = '\x1b';

// Indexed by the digit in the markup, so the order must match LogColor: Green is 1 and picks the
// second entry.
constexpr std::array<std::string_view, 8> kAnsi = {
    "\x1b[31m", "\x1b[32m", "\x1b[33m", "\x1b[34m", "\x1b[35m", "\x1b[36m", "\x1b[37m", "\x1b[90m"};

std::atomic<int> gWarnings{0};

// Wraps another sink and rewrites the colour markup of every message first.
template <typename Mutex>
class MarkupSink : public spdlog::sinks::base_sink<Mutex> {
 public:
  MarkupSink(spdlog::sink_ptr inner, bool ansi) : inner_(std::move(inner)), ansi_(ansi) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const std::string_view payload(msg.payload.data(), msg.payload.size());
    if (payload.find(kMark) == std::string_view::npos) {
      inner_->log(msg);
      return;
    }
    const std::string text = RenderMarkup(payload, ansi_);
    spdlog::details::log_msg copy(msg);
    // The payload is only a view into text, so text must outlive the inner log call.
    copy.payload = spdlog::string_view_t(text.data(), text.size());
    inner_->log(copy);
  }
  void flush_() override { inner_->flush(); }

 private:
  spdlog::sink_ptr inner_;
  bool ansi_;
};

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warn: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

std::shared_ptr<spdlog::logger> MakeLogger(const std::filesystem::path& folder) {
  std::vector<spdlog::sink_ptr> sinks;
  auto terminal = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  // Escapes are written only when standard error is a terminal; redirected output gets plain text.
  sinks.push_back(std::make_shared<MarkupSink<std::mutex>>(terminal, isatty(STDERR_FILENO) == 1));
  if (!folder.empty()) {
    try {
      std::filesystem::create_directories(folder);
      auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((folder / "orbivore.log").string(),
                                                                         1024 * 1024, 3);
      sinks.push_back(std::make_shared<MarkupSink<std::mutex>>(file, false));
    } catch (const std::exception& e) {
      // Goes straight to the terminal sink, as the logger does not exist yet; logging then carries
      // on without the file.
      terminal->log(spdlog::details::log_msg("orbivore", spdlog::level::warn,
                                             fmt::format("log file unavailable: {}", e.what())));
    }
  }
  auto logger = std::make_shared<spdlog::logger>("orbivore", sinks.begin(), sinks.end());
  logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
  // Lines at warn or above are flushed at once; lower ones may wait in a buffer.
  logger->flush_on(spdlog::level::warn);
  return logger;
}

std::shared_ptr<spdlog::logger>& Logger() {
  static std::shared_ptr<spdlog::logger> logger = MakeLogger({});
  return logger;
}

}  // namespace

// The new logger is complete before it replaces the old one. Its level comes from the argument, so
// an earlier SetLevel does not carry over.
void Log::Init(const std::filesystem::path& folder, LogLevel level) {
  auto logger = MakeLogger(folder);
  logger->set_level(ToSpd(level));
  Logger() = logger;
}

void Log::SetLevel(LogLevel level) { Logger()->set_level(ToSpd(level)); }

namespace {
std::vector<std::pair<int, Log::Observer>>& Observers() {
  static std::vector<std::pair<int, Log::Observer>> observers;
  return observers;
}
}  // namespace

int Log::AddObserver(Observer observer) {
  static int next = 0;
  // Ids start at 1 and are not reused: after 1 and 2, removing 1 still makes the next one 3.
  Observers().emplace_back(++next, std::move(observer));
  return next;
}

void Log::RemoveObserver(int id) {
  std::erase_if(Observers(), [id](const auto& entry) { return entry.first == id; });
}

void Log::Write(LogLevel level, std::string_view line) {
  // Counting and observers come before the logger's level check, so lines it filters out are still
  // counted and seen.
  if (level >= LogLevel::Warn) ++gWarnings;
  for (const auto& [id, observer] : Observers()) observer(level, line);
  Logger()->log(ToSpd(level), spdlog::string_view_t(line.data(), line.size()));
}

int Log::WarningCount() { return gWarnings.load(); }

std::string ShortQuote(std::string_view text) {
  if (text.size() <= kQuoteBytes) return std::string(text);
  // Leaves room for the dots: 37 bytes plus 3 make 40. If a three-byte character starts at byte
  // 36, the cut moves back from 37 to 36 and the result has 39 bytes.
  size_t cut = kQuoteBytes - 3;
  // The cut keeps UTF-8 valid: never inside a character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

std::string ColorText(std::string_view text, LogColor color) {
  std::string out;
  out.reserve(text.size() + 6);
  out += kMark;
  out += '{';
  out += static_cast<char>('0' + static_cast<int>(color));
  out += '}';
  out += text;
  out += kMark;
  out += "{}";
  return out;
}

std::string RenderMarkup(std::string_view line, bool ansi) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == kMark && i + 2 < line.size() && line[i + 1] == '{') {
      if (line[i + 2] == '}') {
        if (ansi) out += "\x1b[0m";
        // With the loop's own step this skips the token's three bytes.
        i += 2;
        continue;
      }
      if (i + 3 < line.size() && line[i + 3] == '}' && line[i + 2] >= '0' && line[i + 2] <= '7') {
        if (ansi) out += kAnsi[static_cast<size_t>(line[i + 2] - '0')];
        i += 3;
        continue;
      }
    }
    // Anything that is not a complete token, such as one with the digit 9, is copied unchanged.
    out += line[i];
  }
  return out;
}

}  // namespace orb
