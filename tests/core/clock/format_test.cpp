// Formatting styles of dates and times (C locale) and the ten-character day field.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

#include "core/clock/clock.h"
#include "core/mem/sm.h"

namespace {

// Checks the texts made from date-time records, whose months run from 1 to 12 here. The fixture
// starts the storage manager and fixes the C locale before each test, because the formatted text
// is released through SM_free and the names of months and weekdays are expected in English. Most
// checks go through the format helper, which turns the returned text into a std::string.
class ClockFormat : public testing::Test {
 protected:
  void SetUp() override {
    SM_init_module();
    std::setlocale(LC_ALL, "C");
  }

  static std::string format(const CLOCK_date_time& record, int32_t time_style, int32_t date_style) {
    char* text = CLOCK_format_date_time(&record, time_style, date_style);
    // The text is copied before it is freed, and a null result becomes a visible word in the
    // failure message.
    std::string result = text != nullptr ? text : "(null)";
    SM_free(text);
    return result;
  }
};

TEST_F(ClockFormat, EachTimeAndDateStyle) {
  const CLOCK_date_time record{1997, 3, 5, 14, 30, 9};
  struct Case {
    int32_t time_style, date_style;
    const char* text;
  };
  // Style 0 leaves its half out, so two zeros give an empty text. With both halves the date comes
  // first, except that 1 with 1 gives the single asctime-like line.
  const Case cases[] = {
      {0, 6, "05-Mar-97"},
      {0, 5, "03/05/97"},
      {0, 7, "03/05/1997"},
      {0, 8, "05-Mar-1997"},
      {0, 9, "1997/03/05"},
      {0, 10, "03--05--97"},
      {0, 1, "03/05/97"},
      {2, 0, "14:30"},
      {3, 0, "02:30 PM"},
      {4, 0, "14:30:09"},
      {1, 0, "14:30:09"},
      {2, 5, "03/05/97 14:30"},
      {4, 9, "1997/03/05 14:30:09"},
      {1, 1, "Wed Mar  5 14:30:09 1997"},  // the weekday is worked out from the date
      {0, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format(record, c.time_style, c.date_style), c.text)
        << "time " << c.time_style << " date " << c.date_style;
  }
}

TEST_F(ClockFormat, WeekdaysAcrossCenturies) {
  EXPECT_EQ(format({1900, 1, 1, 0, 0, 0}, 1, 1), "Mon Jan  1 00:00:00 1900");
  EXPECT_EQ(format({2000, 2, 29, 0, 0, 0}, 1, 1), "Tue Feb 29 00:00:00 2000");
  EXPECT_EQ(format({2199, 12, 31, 23, 59, 59}, 1, 1), "Tue Dec 31 23:59:59 2199");
}

TEST_F(ClockFormat, MonthWithoutANameIsMarked) {
  // The question marks are escaped because an unescaped pair followed by a minus is a trigraph.
  EXPECT_EQ(format({1997, 13, 5, 0, 0, 0}, 0, 6), "05-\?\?\?-97");
  EXPECT_EQ(format({1997, 0, 5, 0, 0, 0}, 0, 6), "05-\?\?\?-97");
}

TEST_F(ClockFormat, DayFieldIsTenCharacters) {
  CLOCK_date_time record{1997, 3, 5, 0, 0, 0};
  int32_t number = 0, time = 0;
  CLOCK_encode_day_time(&record, &number, &time);
  // Eleven marks and a terminator: the eleventh mark must survive, which shows that exactly ten
  // characters are written and no terminator follows them.
  char field[12] = "xxxxxxxxxxx";
  CLOCK_format_day(&number, field);
  EXPECT_EQ(std::string(field, 11), "03--05--97x");
}

}  // namespace
