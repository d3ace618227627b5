// Day numbers, times of day and the two-digit-year window: the day-number family (month 1 to 12).
#include <cstdlib>

#include "core/clock/clock.h"
#include "core/clock/clock_internal.h"

namespace {

// Converts calendar dates to day numbers and back, and clock times to tenths of a minute. Encoding
// repairs out-of-range months and days and completes short years before computing the day number;
// decoding estimates the year, corrects it, then finds month and day. Routines that need the
// present moment go through one replaceable time source, and the pair and parts variants only
// repackage arguments for the main encode and decode routines. The floor division here rounds
// toward minus infinity, so -1 / 4 gives -1 rather than 0.
int64_t CLOCK__floor_divide(int64_t value, int64_t divisor) {
  int64_t quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Leap days between 1970 and the year, counted so that 1970 has 1. Floor division keeps
// every year's window of day numbers next to the last one, also before year 1.
int64_t CLOCK__leap_days(int64_t year) {
  // For 1970 this is 492 - 19 + 4 - 476 = 1.
  return CLOCK__floor_divide(year, 4) - CLOCK__floor_divide(year, 100) + CLOCK__floor_divide(year, 400) -
         476;
}

bool CLOCK__is_leap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Shared by the whole process without locking; null selects the system time.
CLOCK_time_source CLOCK__time_source = nullptr;

constexpr int32_t CLOCK__TENTHS_PER_HOUR = 600;
constexpr int32_t CLOCK__TENTHS_PER_MINUTE = 10;
constexpr int32_t CLOCK__SECONDS_PER_TENTH = 6;

}  // namespace

bool CLOCK_is_leap_year(int32_t year) { return CLOCK__is_leap(year); }

// Month must be 1 to 12, as it indexes the table unchecked. 1970-01-01 gives 0 + 0 + 1 + 1 + 1 =
// 3.
int64_t CLOCK__day_number(int64_t year, int32_t month, int32_t day) {
  int64_t number =
      CLOCK__days_before_month[month] + 365 * (year - 1970) + CLOCK__leap_days(year) + day + 1;
  // The leap-day count already includes this year's own 29 February, which January and February
  // dates have not reached yet.
  if (CLOCK__is_leap(year) && month <= 2) --number;
  return number;
}

void CLOCK__date_of_day_number(int64_t day_number, int64_t* year_out, int32_t* month_out,
                               int32_t* day_out) {
  // Start within a year of the answer (146097 days make 400 years), then step.
  int64_t year = 1970 + CLOCK__floor_divide((day_number - CLOCK__EPOCH_DAY_NUMBER) * 400, 146097);
  int64_t day_of_year;
  for (;;) {
    int64_t leap = CLOCK__is_leap(year) ? 1 : 0;
    // Inverts CLOCK__day_number, adding the leap day back so that 1 January is day 1 in every
    // year: 1972-01-01 is 733, and 733 - 730 - 2 - 1 + 1 = 1.
    day_of_year = day_number - 365 * (year - 1970) - CLOCK__leap_days(year) - 1 + leap;
    if (day_of_year > 365 + leap) {
      ++year;
    } else if (day_of_year < 1) {
      --year;
    } else {
      break;
    }
  }
  int32_t n = static_cast<int32_t>(day_of_year);
  int32_t month = 12;
  while (CLOCK__days_before_month[month] >= n) --month;
  int32_t day = n - CLOCK__days_before_month[month];
  // The month table counts common-year days, so from March on a leap year's day comes out one too
  // high.
  if (CLOCK__is_leap(year) && month >= 3) {
    --day;
    // Day 0 is the last day of the month before. Day 91 of a leap year is first taken as 1 April,
    // then becomes 91 - 59 - 1 = 31 March.
    if (day == 0) {
      --month;
      day = n - CLOCK__days_before_month[month] - 1;
      // No leap day precedes February, so the 1 just subtracted is restored: day 60 gives 60 - 31
      // - 1 + 1 = 29.
      if (month == 2) ++day;
    }
  }
  *year_out = year;
  *month_out = month;
  *day_out = day;
}

std::time_t CLOCK__now() {
  return CLOCK__time_source != nullptr ? CLOCK__time_source() : std::time(nullptr);
}

void CLOCK__local_now(std::tm* fields) {
  std::time_t now = CLOCK__now();
  // If the local conversion fails, the fields are filled from 1970-01-01 UTC, so callers need no
  // error path.
  if (localtime_r(&now, fields) != nullptr) return;
  std::time_t epoch = 0;
  gmtime_r(&epoch, fields);
}

void CLOCK__set_time_source(CLOCK_time_source source) { CLOCK__time_source = source; }

// With 1997 as the current year, 30 becomes 2030 because 30 + 50 is below 97, while 60 stays in
// the century as 1960. With 2024, 80 becomes 1980 because 24 + 50 is below 80.
int32_t CLOCK__full_year(int32_t year) {
  std::tm now{};
  CLOCK__local_now(&now);
  int32_t current = now.tm_year + 1900;
  if (year < 0) return current;
  int32_t century = current / 100;
  int32_t in_century = current % 100;
  if (year + 50 < in_century) return (century + 1) * 100 + year;
  if (in_century + 50 < year) return (century - 1) * 100 + year;
  return century * 100 + year;
}

// Time of day drops seconds below a multiple of 6: 13:45:32 gives 7800 + 450 + 5 = 8255.
void CLOCK_encode_day_time(const CLOCK_date_time* record, int32_t* day_number, int32_t* time_of_day) {
  *time_of_day = record->hour * CLOCK__TENTHS_PER_HOUR + record->minute * CLOCK__TENTHS_PER_MINUTE +
                 record->second / CLOCK__SECONDS_PER_TENTH;
  int32_t year = record->year < 0 ? -1 : record->year;
  // An out-of-range month becomes January, which also keeps the table index in CLOCK__day_number
  // valid.
  int32_t month = (record->month < 1 || record->month > 12) ? 1 : record->month;
  int32_t day = (record->day < 1 || record->day > 31) ? 1 : record->day;
  if (year < 100) year = CLOCK__full_year(year);
  *day_number = static_cast<int32_t>(CLOCK__day_number(year, month, day));
}

// Expects a non-negative time of day. 8255 splits into hour 13 with 455 left, then minute 45 and 5
// tenths, which is second 30.
void CLOCK_decode_day_time(CLOCK_date_time* record, int32_t day_number, int32_t time_of_day) {
  int32_t within_hour = time_of_day % CLOCK__TENTHS_PER_HOUR;
  record->hour = static_cast<uint8_t>(time_of_day / CLOCK__TENTHS_PER_HOUR);
  record->minute = static_cast<uint8_t>(within_hour / CLOCK__TENTHS_PER_MINUTE);
  record->second =
      static_cast<uint8_t>(within_hour % CLOCK__TENTHS_PER_MINUTE * CLOCK__SECONDS_PER_TENTH);
  int64_t year;
  int32_t month, day;
  CLOCK__date_of_day_number(day_number, &year, &month, &day);
  record->year = static_cast<int16_t>(year);
  record->month = static_cast<uint8_t>(month);
  record->day = static_cast<uint8_t>(day);
}

// Date and time come from a single clock reading, so they agree even when called around midnight.
void CLOCK_ask_day_time(int32_t* day_number, int32_t* time_of_day) {
  std::tm now{};
  CLOCK__local_now(&now);
  CLOCK_date_time record{static_cast<int16_t>(now.tm_year + 1900), static_cast<uint8_t>(now.tm_mon + 1),
                         static_cast<uint8_t>(now.tm_mday),        static_cast<uint8_t>(now.tm_hour),
                         static_cast<uint8_t>(now.tm_min),         static_cast<uint8_t>(now.tm_sec)};
  CLOCK_encode_day_time(&record, day_number, time_of_day);
}

void CLOCK_ask_day_time_pair(int32_t pair[2]) { CLOCK_ask_day_time(&pair[0], &pair[1]); }

void CLOCK_ask_day_time_pair_ex(int32_t pair[2], const void*) { CLOCK_ask_day_time_pair(pair); }

void CLOCK_encode_parts(uint8_t* hour, uint8_t* minute, uint8_t* month, uint8_t* day, int32_t* year,
                        int32_t* day_number, int32_t* time_of_day) {
  // The seconds are fixed at 0, so the resulting time of day is a multiple of 10.
  CLOCK_date_time record{static_cast<int16_t>(*year), *month, *day, *hour, *minute, 0};
  CLOCK_encode_day_time(&record, day_number, time_of_day);
}

// Seconds are dropped and the century is lost. Passing the year back to CLOCK_encode_parts
// restores it only within the window of CLOCK__full_year: in 1997, 1930 returns as 30 and would
// encode as 2030.
void CLOCK_decode_parts(int32_t* day_number, int32_t* time_of_day, int32_t* hour, int32_t* minute,
                        int32_t* month, int32_t* day, int32_t* year) {
  CLOCK_date_time record{};
  CLOCK_decode_day_time(&record, *day_number, *time_of_day);
  *hour = record.hour;
  *minute = record.minute;
  *month = record.month;
  *day = record.day;
  *year = record.year % 100;
}
