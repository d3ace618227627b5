// Shared helpers of the clock tests: a pinned "now" and records built from std::chrono dates.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <ostream>

#include "core/clock/clock.h"

namespace clock_test {

inline std::time_t pinned_now = 0;
inline std::time_t pinned_time() { return pinned_now; }

// Pins the clock's "now" to noon UTC of the given date for the life of the object.
class PinnedNow {
 public:
  explicit PinnedNow(std::chrono::year_month_day date) {
    pinned_now =
        std::chrono::system_clock::to_time_t(std::chrono::sys_days{date} + std::chrono::hours{12});
    CLOCK__set_time_source(&pinned_time);
  }
  ~PinnedNow() { CLOCK__set_time_source(nullptr); }
  PinnedNow(const PinnedNow&) = delete;
  PinnedNow& operator=(const PinnedNow&) = delete;
};

// month_base is 1 for the day-number family and 0 for the seconds family.
inline CLOCK_date_time record_of(std::chrono::year_month_day date, int month_base, int hour = 0,
                                 int minute = 0, int second = 0) {
  return CLOCK_date_time{static_cast<int16_t>(static_cast<int>(date.year())),
                         static_cast<uint8_t>(static_cast<unsigned>(date.month()) - 1 + month_base),
                         static_cast<uint8_t>(static_cast<unsigned>(date.day())),
                         static_cast<uint8_t>(hour),
                         static_cast<uint8_t>(minute),
                         static_cast<uint8_t>(second)};
}

}  // namespace clock_test

// Records compare and print in test failures through these (found by argument lookup).
inline bool operator==(const CLOCK_date_time& a, const CLOCK_date_time& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

inline void PrintTo(const CLOCK_date_time& r, std::ostream* out) {
  *out << r.year << "-" << int(r.month) << "-" << int(r.day) << " " << int(r.hour) << ":" << int(r.minute)
       << ":" << int(r.second);
}
