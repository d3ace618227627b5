// Reading dates and times from text.
#include <cstdint>

#include "core/clock/clock.h"
#include "clock_test_support.h"

namespace {

// Runs one table of texts through CLOCK_text_to_date_time and checks the result code and, on
// success, the record. Result 0 means the text was read, 1 that its form was understood but no
// such date exists, and 2 that the form was not understood. Months in the resulting records run
// from 0 to 11, so "03" and "Mar" both give 2.
TEST(ClockParse, CaseTable) {
  struct Case {
    const char* text;
    int32_t result;
    CLOCK_date_time record;  // checked when the result is 0
  };
  // The layouts differ in how short a time may be: the slash and month-name forms need at least
  // hours and minutes, while the plain numbers accept a lone hour. Hence "97 3 5 10" is read but
  // "1997/03/05 10" gives 2.
  const Case cases[] = {
      // year/month/day
      {"1997/03/05", 0, {1997, 2, 5, 0, 0, 0}},
      {"1997/03/05 10:30:15", 0, {1997, 2, 5, 10, 30, 15}},
      {"1997/03/05 10:30", 0, {1997, 2, 5, 10, 30, 0}},
      {"97/03/05", 0, {1997, 2, 5, 0, 0, 0}},
      {"5/03/05", 0, {2005, 2, 5, 0, 0, 0}},
      {"1997/02/30", 1, {}},
      {"1997/13/01", 1, {}},
      {"1997/03/05 10", 2, {}},
      {"1997/03/05 10:30:15x", 2, {}},
      {"1997/03/05 abc", 2, {}},
      {"1997/03", 2, {}},
      // day-Mon-year
      {"5-jan-97", 0, {1997, 0, 5, 0, 0, 0}},
      {"05-MAR-1997 10:30:15", 0, {1997, 2, 5, 10, 30, 15}},
      {"05-Mar-1997 10:30:15Z", 0, {1997, 2, 5, 10, 30, 15}},
      {"05-Mar-1997 10:30", 0, {1997, 2, 5, 10, 30, 0}},
      {"29-Feb-1997", 1, {}},
      {"5-Mar-1997 10", 2, {}},
      {"5-Mar-1997 1", 2, {}},
      // numbers
      {"97 3 5", 0, {1997, 2, 5, 0, 0, 0}},
      {"97 3 5 10", 0, {1997, 2, 5, 10, 0, 0}},
      {"97 3 5 10 30", 0, {1997, 2, 5, 10, 30, 0}},
      {"97 3 5 10:30:15", 0, {1997, 2, 5, 10, 30, 15}},
      {"1997-03-05", 0, {1997, 2, 5, 0, 0, 0}},
      {"1997-03-05 10 30", 0, {1997, 2, 5, 10, 30, 0}},
      {"1997-03-05 10:30:15", 0, {1997, 2, 5, 10, 30, 15}},
      {"1997 03 05 10 30 15 00", 2, {}},  // 20 characters or more
      {"97 3", 2, {}},
      {"97 -3 5", 2, {}},
      {"97 13 5", 1, {}},
      // nothing understood
      {"", 2, {}},
      {"yesterday", 2, {}},
      {"5-xyz-97", 2, {}},
      {"99999/1/1", 1, {}},  // no such year in the record
      {"1/1/99999999999999999999", 2, {}},
  };
  for (const Case& c : cases) {
    // A fresh zeroed record for each case keeps values of the previous one from hiding a field
    // that was not written.
    CLOCK_date_time record{};
    EXPECT_EQ(CLOCK_text_to_date_time(c.text, &record), c.result) << '"' << c.text << '"';
    // After a failure the contents of the record are left unchecked, so callers should not rely on
    // them.
    if (c.result == 0) {
      EXPECT_EQ(record, c.record) << '"' << c.text << '"';
    }
  }
}

}  // namespace
