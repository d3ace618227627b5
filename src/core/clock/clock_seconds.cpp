// The seconds family (month 0 to 11): seconds since 1970-01-01 00:00 UTC, validity,
// comparison and date-time arithmetic.
#include "core/clock/clock.h"
#include "core/clock/clock_internal.h"

namespace {

// Converts between calendar records and counts of seconds since 1970-01-01, with day numbers as
// the step between them. The arithmetic runs in 64 bits, and counts are narrowed to 32 bits only
// when handed out. Code that turns a record into seconds checks it with CLOCK_is_valid_date_time
// first, because the month serves as a table index. The readings of the current time fill the same
// records from the runtime's calendar fields.
CLOCK_date_time CLOCK__record_of_fields(const std::tm& fields) {
  return CLOCK_date_time{static_cast<int16_t>(fields.tm_year + 1900),
                         static_cast<uint8_t>(fields.tm_mon),
                         static_cast<uint8_t>(fields.tm_mday),
                         static_cast<uint8_t>(fields.tm_hour),
                         static_cast<uint8_t>(fields.tm_min),
                         static_cast<uint8_t>(fields.tm_sec)};
}

// Seconds of a valid record since 1970-01-01 00:00, in 64 bits.
int64_t CLOCK__seconds_of(const CLOCK_date_time* record) {
  // Records count months from 0 but CLOCK__day_number from 1, hence the + 1; 1970-01-02 is day 4,
  // so days becomes 1.
  int64_t days =
      CLOCK__day_number(record->year, record->month + 1, record->day) - CLOCK__EPOCH_DAY_NUMBER;
  return days * CLOCK__SECONDS_PER_DAY + record->hour * 3600 + record->minute * 60 + record->second;
}

CLOCK_date_time CLOCK__record_of_seconds(int64_t seconds) {
  int64_t days = seconds / CLOCK__SECONDS_PER_DAY;
  int64_t rest = seconds % CLOCK__SECONDS_PER_DAY;
  // Division truncates toward zero, so times before 1970 leave a negative rest: -1 gives day 0,
  // rest -1, corrected to day -1, rest 86399, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += CLOCK__SECONDS_PER_DAY;
    --days;
  }
  int64_t year;
  int32_t month, day;
  CLOCK__date_of_day_number(days + CLOCK__EPOCH_DAY_NUMBER, &year, &month, &day);
  return CLOCK_date_time{static_cast<int16_t>(year),
                         static_cast<uint8_t>(month - 1),
                         static_cast<uint8_t>(day),
                         static_cast<uint8_t>(rest / 3600),
                         static_cast<uint8_t>(rest % 3600 / 60),
                         static_cast<uint8_t>(rest % 60)};
}

int32_t CLOCK__order(int32_t a, int32_t b) { return a > b ? 1 : (a < b ? -1 : 0); }

}  // namespace

int32_t CLOCK_ask_seconds() { return static_cast<int32_t>(CLOCK__now()); }

void CLOCK_ask_local_date_time(CLOCK_date_time* record) {
  std::tm fields{};
  CLOCK__local_now(&fields);
  *record = CLOCK__record_of_fields(fields);
}

void CLOCK_ask_utc_date_time(CLOCK_date_time* record) {
  std::time_t now = CLOCK__now();
  std::tm fields{};
  if (gmtime_r(&now, &fields) == nullptr) CLOCK__local_now(&fields);
  *record = CLOCK__record_of_fields(fields);
}

// Minutes that local time is ahead of UTC, negative when behind: the local clock is converted as
// if it were UTC and the true count subtracted, so one hour ahead gives 3600 / 60 = 60.
int32_t CLOCK_ask_zone_offset() {
  CLOCK_date_time local{};
  int32_t before, now, after;
  do {  // until no second boundary falls between the readings
    CLOCK_ask_local_date_time(&local);
    before = CLOCK_date_time_to_seconds(&local);
    now = CLOCK_ask_seconds();
    CLOCK_ask_local_date_time(&local);
    after = CLOCK_date_time_to_seconds(&local);
  } while (before != after);
  // Both readings wrap alike past 2038, so their difference is taken modulo 2^32.
  return static_cast<int32_t>(static_cast<uint32_t>(before) - static_cast<uint32_t>(now)) / 60;
}

int32_t CLOCK_date_time_to_seconds(const CLOCK_date_time* record) {
  // The 0 for an invalid record is also the result for 1970-01-01 00:00:00.
  if (!CLOCK_is_valid_date_time(record)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(CLOCK__seconds_of(record)));
}

CLOCK_date_time CLOCK_seconds_to_date_time(uint32_t seconds) { return CLOCK__record_of_seconds(seconds); }

int32_t CLOCK_is_valid_date_time(const CLOCK_date_time* record) {
  // The month must be checked before it indexes CLOCK__days_in_month below.
  if (record->year == 0 || record->month >= 12) return 0;
  int leap = CLOCK_is_leap_year(record->year) ? 1 : 0;
  if (record->day < 1 || record->day > CLOCK__days_in_month[leap][record->month]) return 0;
  return (record->hour < 24 && record->minute < 60 && record->second < 60) ? 1 : 0;
}

// Fields are compared from year down to second and the first difference decides; neither record is
// validated.
int32_t CLOCK_compare_date_time(const CLOCK_date_time* a, const CLOCK_date_time* b) {
  const int32_t pairs[6][2] = {{a->year, b->year}, {a->month, b->month},   {a->day, b->day},
                               {a->hour, b->hour}, {a->minute, b->minute}, {a->second, b->second}};
  for (const auto& pair : pairs) {
    if (int32_t order = CLOCK__order(pair[0], pair[1]); order != 0) return order;
  }
  return 0;
}

// Negative amounts move back; 1999-12-31 23:59:59 plus 1 carries through to 2000-01-01 00:00:00.
void CLOCK_add_seconds(CLOCK_date_time* record, int32_t seconds) {
  // An invalid record names no instant to move from.
  if (seconds == 0 || !CLOCK_is_valid_date_time(record)) return;
  *record = CLOCK__record_of_seconds(CLOCK__seconds_of(record) + seconds);
}
