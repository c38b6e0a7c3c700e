#pragma once
// The device's local date and time, and its text forms.
//
// Two text forms are read: the invariant form "yyyy-MM-dd HH:mm:ss" (what
// ToText writes, readable whatever the device's regional settings are), and
// the device culture's default form (short date, then long time, as the C
// library's "%x %X" gives it for the current LC_TIME locale), which earlier
// stored values may hold.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orb {

struct LocalDateTime {
  int year = 1;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59

  bool operator==(const LocalDateTime&) const = default;
  // Whether the fields form a real date and time.
  bool IsValid() const;
  // Seconds from 1 January of year 1, 00:00:00 (wall clock, no time zone).
  int64_t Seconds() const;
  static LocalDateTime FromSeconds(int64_t seconds);
};

class LocalClock {
 public:
  // The local date and time now (or the test clock's).
  static LocalDateTime Now();
  // The earliest date and time: 1 January of year 1, 00:00:00.
  static constexpr LocalDateTime MinValue() { return {}; }

  // "2026-12-24 10:00:00".
  static std::string ToText(const LocalDateTime& t);
  // The device culture's default form of t ("%x %X" of the current locale).
  static std::string ToCultureText(const LocalDateTime& t);
  // The invariant form, else the culture's form; nothing when neither reads.
  static std::optional<LocalDateTime> Parse(std::string_view text);

  // Tests set the clock; an empty function goes back to the device's.
  static void SetNowForTests(std::function<LocalDateTime()> now);
};

}  // namespace orb
