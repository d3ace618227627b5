// Day numbers, times of day and the two-digit-year window.
#include <chrono>
#include <cstdint>
#include <ctime>

#include "core/clock/clock.h"
#include "clock_test_support.h"

namespace {

using namespace std::chrono;
using clock_test::PinnedNow;
using clock_test::record_of;

// Checks day numbers and times of day against the std::chrono calendar, in both directions. A day
// number counts days with 1970-01-01 as 3, a time of day counts six-second units from 0 to 14399,
// and months in these records run from 1 to 12. Tests whose result depends on the present moment
// hold a PinnedNow, which replaces the clock's time source until it goes out of scope. The others
// pass full years or ready day numbers.
TEST(ClockCalendar, EveryDayFrom1900To2199MatchesTheCalendar) {
  const sys_days last{year{2199} / December / 31};
  int32_t time_of_day = 0;
  for (sys_days day{year{1900} / January / 1}; day <= last; day += days{1}) {
    year_month_day date{day};
    // sys_days counts 1970-01-01 as 0, hence the 3. The first day of the loop, 1900-01-01, is
    // -25567 there, so its day number is -25564: negative numbers are part of the tested range.
    int32_t expected_number = static_cast<int32_t>(day.time_since_epoch().count()) + 3;
    CLOCK_date_time record = record_of(date, 1);
    int32_t number = 0, time = 0;
    CLOCK_encode_day_time(&record, &number, &time);
    ASSERT_EQ(number, expected_number)
        << static_cast<int>(date.year()) << "-" << static_cast<unsigned>(date.month()) << "-"
        << static_cast<unsigned>(date.day());
    // 7 and 14400 have no common factor, so the times step through all 14400 units before
    // repeating. The loop's 109573 days go round several times.
    time_of_day = (time_of_day + 7) % 14400;
    CLOCK_date_time decoded{};
    CLOCK_decode_day_time(&decoded, number, time_of_day);
    // An hour is 600 units, a minute 10 and a unit 6 seconds. The record that was encoded at
    // midnight now becomes the expected result of decoding.
    record.hour = static_cast<uint8_t>(time_of_day / 600);
    record.minute = static_cast<uint8_t>(time_of_day % 600 / 10);
    record.second = static_cast<uint8_t>(time_of_day % 10 * 6);
    ASSERT_EQ(decoded, record);
  }
}

TEST(ClockCalendar, KnownDayNumbersAndTimes) {
  struct Case {
    CLOCK_date_time record;
    int32_t number;
    int32_t time;
  };
  // 29 February and 1 March 2000 must be neighbours, 11019 and 11020. The last second of a day
  // gives 23 * 600 + 59 * 10 + 9 = 14399, because the seconds are divided by 6 and rounded down.
  const Case cases[] = {
      {{1969, 12, 31, 0, 0, 0}, 2, 0},         {{1970, 1, 1, 0, 0, 0}, 3, 0},
      {{2000, 1, 1, 0, 0, 0}, 10960, 0},       {{2000, 2, 29, 0, 0, 0}, 11019, 0},
      {{2000, 3, 1, 14, 30, 59}, 11020, 8709}, {{2000, 3, 1, 23, 59, 59}, 11020, 14399},
  };
  for (const Case& c : cases) {
    int32_t number = 0, time = 0;
    CLOCK_encode_day_time(&c.record, &number, &time);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(time, c.time);
  }
  CLOCK_date_time decoded{};
  // The round trip loses up to five seconds: 14:30:59 was encoded as 8709, whose last 9 units
  // decode to 54 seconds.
  CLOCK_decode_day_time(&decoded, 11020, 8709);
  EXPECT_EQ(decoded, (CLOCK_date_time{2000, 3, 1, 14, 30, 54}));
}

TEST(ClockCalendar, OutOfRangeFieldsAreReplacedBeforeEncoding) {
  // The negative year is replaced by the current one, so the 2024 in the table holds only while
  // this pin is alive.
  PinnedNow now{2024y / June / 15};
  struct Case {
    CLOCK_date_time record;
    CLOCK_date_time same_as;
  };
  const Case cases[] = {
      {{1997, 13, 5, 0, 0, 0}, {1997, 1, 5, 0, 0, 0}},  // month 13: January
      {{1997, 0, 5, 0, 0, 0}, {1997, 1, 5, 0, 0, 0}},   // month 0: January
      {{1997, 3, 0, 0, 0, 0}, {1997, 3, 1, 0, 0, 0}},   // day 0: the 1st
      {{1997, 3, 32, 0, 0, 0}, {1997, 3, 1, 0, 0, 0}},  // day 32: the 1st
      {{-7, 3, 5, 0, 0, 0}, {2024, 3, 5, 0, 0, 0}},     // negative: the current year
      {{97, 3, 5, 0, 0, 0}, {1997, 3, 5, 0, 0, 0}},    {{5, 3, 5, 0, 0, 0}, {2005, 3, 5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int32_t number = 0, expected = 0, time = 0;
    // Both records go through the encoder and only the day numbers are compared; time is a shared
    // output that is not looked at.
    CLOCK_encode_day_time(&c.record, &number, &time);
    CLOCK_encode_day_time(&c.same_as, &expected, &time);
    EXPECT_EQ(number, expected) << c.record.year << "-" << int(c.record.month) << "-"
                                << int(c.record.day);
  }
}

TEST(ClockCalendar, TwoDigitYearsFallWithinFiftyYearsOfNow) {
  struct Case {
    year_month_day now;
    int32_t year;
    int32_t full;
  };
  // The chosen year is the one with these last two digits nearest to now. From 2024, 74 is 50
  // years ahead and stays 2074, but 75 would be 51 ahead and becomes 1975. A negative year gives
  // the current year.
  const Case cases[] = {
      {2024y / June / 15, 74, 2074}, {2024y / June / 15, 75, 1975}, {2024y / June / 15, 24, 2024},
      {2024y / June / 15, 0, 2000},  {2024y / June / 15, -1, 2024}, {1990y / June / 15, 39, 2039},
      {1990y / June / 15, 41, 1941}, {2080y / June / 15, 29, 2129}, {2080y / June / 15, 31, 2031},
  };
  for (const Case& c : cases) {
    // The pin is made and dropped in each pass. Noon in mid-June keeps the year the same in every
    // time zone.
    PinnedNow now{c.now};
    EXPECT_EQ(CLOCK__full_year(c.year), c.full) << static_cast<int>(c.now.year()) << " " << c.year;
  }
}

TEST(ClockCalendar, ExtremeDayNumbersDecodeWithoutHanging) {
  // Only the ranges of month and day are checked. INT32_MAX days is more than five million years,
  // which a 16-bit year cannot hold.
  const int32_t numbers[] = {INT32_MIN, -720620, -720619, -1, 0, INT32_MAX};
  for (int32_t number : numbers) {
    CLOCK_date_time decoded{};
    CLOCK_decode_day_time(&decoded, number, 0);
    EXPECT_GE(decoded.month, 1);
    EXPECT_LE(decoded.month, 12);
    EXPECT_GE(decoded.day, 1);
    EXPECT_LE(decoded.day, 31);
  }
}

TEST(ClockCalendar, PartsRoutinesEncodeWithoutSecondsAndDecodeTheYearModulo100) {
  uint8_t hour = 14, minute = 30, month = 3, day = 5;
  int32_t year = 1997, number = 0, time = 0;
  CLOCK_encode_parts(&hour, &minute, &month, &day, &year, &number, &time);
  EXPECT_EQ(time, 8700);
  // Decoding writes int32_t values, while encoding reads bytes for all but the year, so the input
  // variables cannot serve as outputs.
  int32_t h = 0, m = 0, mo = 0, d = 0, y = 0;
  CLOCK_decode_parts(&number, &time, &h, &m, &mo, &d, &y);
  EXPECT_EQ(h, 14);
  EXPECT_EQ(m, 30);
  EXPECT_EQ(mo, 3);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(y, 97);
}

TEST(ClockCalendar, AskDayTimeEncodesTheLocalNow) {
  PinnedNow now{2024y / June / 15};
  int32_t pair[2] = {0, 0};
  CLOCK_ask_day_time_pair(pair);
  std::tm local{};
  // The expected record comes from the same pinned instant through localtime_r, so the test holds
  // in whatever zone the machine uses.
  localtime_r(&clock_test::pinned_now, &local);
  CLOCK_date_time expected{static_cast<int16_t>(local.tm_year + 1900),
                           static_cast<uint8_t>(local.tm_mon + 1),
                           static_cast<uint8_t>(local.tm_mday),
                           static_cast<uint8_t>(local.tm_hour),
                           static_cast<uint8_t>(local.tm_min),
                           static_cast<uint8_t>(local.tm_sec)};
  int32_t number = 0, time = 0;
  CLOCK_encode_day_time(&expected, &number, &time);
  EXPECT_EQ(pair[0], number);
  EXPECT_EQ(pair[1], time);
}

// Covers each branch of the Gregorian rule: 2000 divides by 400, 1900 and 2100 only by 100, 1996
// by 4 and 1997 by none of them.
TEST(ClockCalendar, LeapYearRule) {
  EXPECT_TRUE(CLOCK_is_leap_year(2000));
  EXPECT_TRUE(CLOCK_is_leap_year(1996));
  EXPECT_FALSE(CLOCK_is_leap_year(1900));
  EXPECT_FALSE(CLOCK_is_leap_year(2100));
  EXPECT_FALSE(CLOCK_is_leap_year(1997));
}

}  // namespace
