// The seconds family: conversions, validity, comparison, arithmetic and the zone offset.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "core/clock/clock.h"
#include "clock_test_support.h"

namespace {

using namespace std::chrono;
using clock_test::PinnedNow;
using clock_test::record_of;

// The record of an instant, month 0 to 11.
CLOCK_date_time record_at(sys_seconds instant) {
  // Rounds down, not towards zero: 60 seconds before the epoch must fall on 1969-12-31 with
  // 23:59:00 left over. Truncation would give 1970-01-01 and a negative time.
  sys_days day = floor<days>(instant);
  hh_mm_ss<seconds> time{instant - day};
  return record_of(year_month_day{day}, 0, static_cast<int>(time.hours().count()),
                   static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
}

// The inverse of record_at. std::chrono months start at 1, so month 5 of the record becomes June.
// The result is wider than 32 bits and can therefore hold the dates beyond 2106 used further down.
sys_seconds instant_of(const CLOCK_date_time& r) {
  return sys_days{year{r.year} / month{r.month + 1u} / day{r.day}} + hours{r.hour} + minutes{r.minute} +
         seconds{r.second};
}

TEST(ClockSeconds, EveryDayOfTheUnsignedRangeConvertsBothWays) {
  // The last whole day that fits: UINT32_MAX seconds is 2106-02-07 06:28:15, so 12:34:56 on that
  // next day would wrap round.
  const sys_days last{year{2106} / February / 6};
  for (sys_days day{year{1970} / January / 1}; day <= last; day += days{1}) {
    sys_seconds instant = day + hours{12} + minutes{34} + seconds{56};
    uint32_t count = static_cast<uint32_t>(instant.time_since_epoch().count());
    CLOCK_date_time expected = record_at(instant);
    ASSERT_EQ(CLOCK_seconds_to_date_time(count), expected);
    // The way back returns a signed number with the same 32 bits. From 2038-01-19 on it is
    // negative; the last pass, 4294902896, comes back as -64400.
    ASSERT_EQ(CLOCK_date_time_to_seconds(&expected), static_cast<int32_t>(count));
  }
}

TEST(ClockSeconds, RecordsBeforeTheEpochGiveNegativeSeconds) {
  CLOCK_date_time record{1969, 11, 31, 23, 59, 0};
  EXPECT_EQ(CLOCK_date_time_to_seconds(&record), -60);
  // The first midnight that int32_t can hold, since INT32_MIN seconds is 1901-12-13 20:45:52.
  record = {1901, 11, 14, 0, 0, 0};
  EXPECT_EQ(CLOCK_date_time_to_seconds(&record),
            static_cast<int32_t>(instant_of(record).time_since_epoch().count()));
}

TEST(ClockSeconds, ValidityOfRecords) {
  struct Case {
    CLOCK_date_time record;
    bool valid;
  };
  // Months run from 0 to 11, so {1997, 3, 31} is 31 April and month 12 is refused. Year 0 is
  // invalid although negative years are accepted, and second 60 is refused, so leap seconds have
  // no record.
  const Case cases[] = {
      {{1970, 0, 1, 0, 0, 0}, true},   {{2000, 1, 29, 23, 59, 59}, true}, {{1900, 1, 29, 0, 0, 0}, false},
      {{1997, 1, 29, 0, 0, 0}, false}, {{0, 0, 1, 0, 0, 0}, false},       {{1997, 12, 1, 0, 0, 0}, false},
      {{1997, 0, 0, 0, 0, 0}, false},  {{1997, 3, 31, 0, 0, 0}, false},   {{1997, 0, 1, 24, 0, 0}, false},
      {{1997, 0, 1, 0, 60, 0}, false}, {{1997, 0, 1, 0, 0, 60}, false},   {{-44, 2, 15, 12, 0, 0}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CLOCK_is_valid_date_time(&c.record), c.valid ? 1 : 0) << testing::PrintToString(c.record);
  }
  CLOCK_date_time invalid{1997, 12, 1, 0, 0, 0};
  // 0 is also the value of the epoch itself, so a caller that must tell the two apart has to check
  // validity first.
  EXPECT_EQ(CLOCK_date_time_to_seconds(&invalid), 0);
}

TEST(ClockSeconds, CompareTakesFieldsInOrder) {
  const CLOCK_date_time base{1997, 2, 5, 10, 30, 15};
  struct Case {
    CLOCK_date_time other;
    int32_t order;  // of base against other
  };
  // The first field that differs decides, whatever follows it: 31 December 1996 is earlier than
  // the base although its month, day and time are all larger.
  const Case cases[] = {
      {base, 0},
      {{1998, 0, 1, 0, 0, 0}, -1},
      {{1996, 11, 31, 23, 59, 59}, 1},
      {{1997, 2, 5, 10, 30, 16}, -1},
      {{1997, 2, 5, 10, 29, 59}, 1},
      {{1997, 3, 1, 0, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CLOCK_compare_date_time(&base, &c.other), c.order) << testing::PrintToString(c.other);
    // Swapping the arguments must turn the sign round, or sorting by this comparison would be
    // inconsistent.
    EXPECT_EQ(CLOCK_compare_date_time(&c.other, &base), -c.order);
  }
}

TEST(ClockSeconds, AddingSecondsFollowsTheCalendar) {
  struct Case {
    CLOCK_date_time record;
    int32_t seconds;
  };
  // Many of these dates lie outside the range of 32-bit seconds, so the sum cannot go through that
  // form. In the 2399 case, 400 days end on 2401-02-03; without 29 February 2400 they would end a
  // day later.
  const Case cases[] = {
      {{2000, 1, 28, 23, 59, 59}, 1},          // into 2000-02-29
      {{2000, 2, 1, 0, 0, 0}, -86400},         // back over 2000-02-29
      {{2100, 1, 28, 12, 0, 0}, 86400},        // 2100 has no 29 February
      {{2060, 5, 1, 0, 0, 0}, INT32_MAX},      // across 2100
      {{2150, 5, 1, 0, 0, 0}, INT32_MIN},      // back across 2100
      {{1899, 11, 31, 23, 0, 0}, 7200},        // across 1900
      {{2399, 11, 31, 0, 0, 0}, 400 * 86400},  // into 2400, a leap year
      {{1970, 0, 1, 0, 0, 0}, -1},
      {{1997, 6, 15, 8, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    CLOCK_date_time record = c.record;
    CLOCK_add_seconds(&record, c.seconds);
    EXPECT_EQ(record, record_at(instant_of(c.record) + seconds{c.seconds}))
        << testing::PrintToString(c.record) << " + " << c.seconds;
  }
  // Month 1 is February, so this is 30 February: an invalid record is left as it was.
  CLOCK_date_time invalid{1997, 1, 30, 0, 0, 0};
  CLOCK_add_seconds(&invalid, 60);
  EXPECT_EQ(invalid, (CLOCK_date_time{1997, 1, 30, 0, 0, 0}));
}

TEST(ClockSeconds, TextOfARecordInBothStyles) {
  const CLOCK_date_time record{1997, 2, 5, 9, 7, 3};
  char buffer[CLOCK_TEXT_SIZE];
  // Style 1 puts the year first; style 0 uses the month name and pads the day with a space. The
  // longer text has 20 characters and a terminator, so the buffer needs at least 21 bytes.
  EXPECT_EQ(CLOCK_date_time_to_text(&record, 1, buffer), 0);
  EXPECT_STREQ(buffer, "1997/03/05 09:07:03");
  EXPECT_EQ(CLOCK_date_time_to_text(&record, 0, buffer), 0);
  EXPECT_STREQ(buffer, " 5-Mar-1997 09:07:03");
  const CLOCK_date_time invalid{1997, 12, 5, 0, 0, 0};
  // Known contents show that a refused record writes nothing, not even an empty string.
  std::strcpy(buffer, "untouched");
  EXPECT_EQ(CLOCK_date_time_to_text(&invalid, 0, buffer), 1);
  EXPECT_STREQ(buffer, "untouched");
}

// Sets TZ for the life of the object and restores it after.
class ZoneSetting {
 public:
  explicit ZoneSetting(const char* zone) {
    // The value is copied at once because the setenv below may invalidate the pointer from getenv.
    // An empty optional records that TZ was not set, which is different from an empty value.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    // localtime_r need not look at TZ by itself, so the new zone has to be loaded explicitly.
    tzset();
  }
  ~ZoneSetting() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // A copy would restore TZ a second time, possibly in the middle of another setting.
  ZoneSetting(const ZoneSetting&) = delete;
  ZoneSetting& operator=(const ZoneSetting&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST(ClockSeconds, ZoneOffsetAndNowFollowTheTimeZone) {
  PinnedNow now{2024y / June / 15};
  const struct {
    const char* zone;
    int32_t minutes;
    // TZ strings count hours west of UTC as positive, the reverse of the offset in minutes. Noon
    // UTC is thus 07:00 in EST5 and 17:30 in IST-5:30.
    uint8_t hour;
  } cases[] = {{"UTC0", 0, 12}, {"EST5", -300, 7}, {"IST-5:30", 330, 17}};
  for (const auto& c : cases) {
    // Declared inside the loop so that the old zone returns after each pass and the next object
    // saves that one.
    ZoneSetting zone{c.zone};
    EXPECT_EQ(CLOCK_ask_zone_offset(), c.minutes) << c.zone;
    CLOCK_date_time local{}, utc{};
    CLOCK_ask_local_date_time(&local);
    CLOCK_ask_utc_date_time(&utc);
    EXPECT_EQ(utc, (CLOCK_date_time{2024, 5, 15, 12, 0, 0}));
    EXPECT_EQ(local.hour, c.hour) << c.zone;
  }
  // Seconds do not depend on the zone, so this is checked once, after the loop has restored it and
  // while the pin still holds.
  EXPECT_EQ(CLOCK_ask_seconds(), static_cast<int32_t>(clock_test::pinned_now));
}

TEST(ClockSeconds, ProcessTimesAreNonNegativeAndAddUp) {
  // Starting below zero makes the checks fail if the call leaves an output unwritten.
  double user = -1, kernel = -1;
  CLOCK_ask_process_times(&user, &kernel);
  EXPECT_GE(user, 0.0);
  EXPECT_GE(kernel, 0.0);
  EXPECT_GE(CLOCK_ask_cpu_seconds(), CLOCK_ask_user_seconds());
}

TEST(ClockSeconds, InPlaceAddAndSubtractReturnTheAmount) {
  int32_t value = 10;
  // The return value is the amount passed in, not the new total: 10 plus 5 returns 5 and stores
  // 15.
  EXPECT_EQ(CLOCK__add(&value, 5), 5);
  EXPECT_EQ(value, 15);
  EXPECT_EQ(CLOCK__subtract(&value, 20), 20);
  EXPECT_EQ(value, -5);
}

}  // namespace
