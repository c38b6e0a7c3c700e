/*
 * Reads the local time and converts it between calendar fields, seconds since year 1 and two text
 * forms. Calendar arithmetic goes through std::chrono, while the culture's text form goes through
 * a C locale picked from the environment on first use and kept for the rest of the process.
 * Parsing tries the fixed form before the culture's and lets through only real dates. A test
 * function, when set, takes the place of the system clock.
 */
#include "platform/services/LocalClock.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

namespace orb {
namespace {

// Empty unless a test has set it; Now reads the system clock in that case.
std::function<LocalDateTime()>& TestNow() {
  static std::function<LocalDateTime()> now;
  return now;
}

constexpr int64_t kSecondsPerDay = 86400;

// Days from 1 January of year 1 (proleptic Gregorian).
int64_t DaysOf(int y, int m, int d) {
  using namespace std::chrono;
  const sys_days date = year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  const sys_days origin = year_month_day{year{1}, January, day{1}};
  return (date - origin).count();
}

// The C library's view of the environment's LC_TIME locale, made once.
locale_t CultureLocale() {
  // Made once, so later changes to the environment have no effect. LC_ALL comes before LC_TIME and
  // LANG, and a variable set to nothing counts as unset.
  static locale_t loc = [] {
    const char* name = std::getenv("LC_ALL");
    if (!name || !*name) name = std::getenv("LC_TIME");
    if (!name || !*name) name = std::getenv("LANG");
    locale_t l = newlocale(LC_TIME_MASK, name && *name ? name : "C", static_cast<locale_t>(0));
    // A locale name the system does not have falls back to "C" instead of failing.
    if (!l) l = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

std::tm ToTm(const LocalDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // tm_wday counts from Sunday as 0. Day 0 is 1 January of year 1, and (0 + 1) % 7 gives 1, a
  // Monday.
  tm.tm_wday = static_cast<int>((DaysOf(t.year, t.month, t.day) + 1) % 7);  // 1 Jan 1 was a Monday
  return tm;
}

std::optional<LocalDateTime> ParseInvariant(std::string_view text) {
  LocalDateTime t;
  char tail = 0;
  const std::string s(text);
  // The last %c matches only if something follows the seconds; the count is then 7 and the text is
  // refused.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                  &tail) != 6) {
    return std::nullopt;
  }
  // sscanf also takes fields without leading zeros, such as "2026-1-5"; the length of 19 insists
  // on the padded form.
  if (s.size() != 19 || !t.IsValid()) return std::nullopt;
  return t;
}

std::optional<LocalDateTime> ParseCulture(std::string_view text) {
  locale_t loc = CultureLocale();
  if (!loc) return std::nullopt;
  const std::string s(text);
  std::tm tm{};
  // strptime follows the thread's locale: switch to the culture's for the call.
  locale_t previous = uselocale(loc);
  const char* end = strptime(s.c_str(), "%x %X", &tm);
  // Put back before any return, or the rest of the thread would go on in the culture's locale.
  uselocale(previous);
  if (!end || *end != '\0') return std::nullopt;
  LocalDateTime t{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  if (!t.IsValid()) return std::nullopt;
  return t;
}

}  // namespace

bool LocalDateTime::IsValid() const {
  using namespace std::chrono;
  if (year < 1 || year > 9999) return false;
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  // Catches days the month does not have: 29 February passes for 2024 but not for 2023.
  return year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                        std::chrono::day{static_cast<unsigned>(day)}}
      .ok();
}

int64_t LocalDateTime::Seconds() const {
  return DaysOf(year, month, day) * kSecondsPerDay + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
}

LocalDateTime LocalDateTime::FromSeconds(int64_t seconds) {
  using namespace std::chrono;
  int64_t days = seconds / kSecondsPerDay;
  int64_t rest = seconds % kSecondsPerDay;
  // Division rounds toward zero, so a negative rest borrows a day: -1 becomes day -1 with 86399
  // seconds, which is 23:59:59 of the day before.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  const sys_days origin = year_month_day{std::chrono::year{1}, January, std::chrono::day{1}};
  const year_month_day ymd{origin + std::chrono::days{days}};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

LocalDateTime LocalClock::Now() {
  if (TestNow()) return TestNow()();
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string LocalClock::ToText(const LocalDateTime& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

std::string LocalClock::ToCultureText(const LocalDateTime& t) {
  locale_t loc = CultureLocale();
  const std::tm tm = ToTm(t);
  char buffer[128];
  // strftime_l returns 0 when the text does not fit, which gives an empty string, as does having
  // no locale.
  const size_t n = loc ? strftime_l(buffer, sizeof buffer, "%x %X", &tm, loc) : 0;
  return std::string(buffer, n);
}

std::optional<LocalDateTime> LocalClock::Parse(std::string_view text) {
  if (auto t = ParseInvariant(text)) return t;
  return ParseCulture(text);
}

void LocalClock::SetNowForTests(std::function<LocalDateTime()> now) { TestNow() = std::move(now); }

}  // namespace orb
