// Text to date-time record (month 0 to 11). Three kinds of text are understood, tried in turn:
//   1. year/month/day hour:minute:second
//   2. day-Mon-year hour:minute:second (an English month abbreviation, any case)
//   3. year, month, day, hour, minute, second as numbers apart by blanks, with "-" between
//      the date's numbers or ":" between the time's.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/clock/clock.h"
#include "core/clock/clock_internal.h"
#include "core/text/str.h"

namespace {

constexpr int CLOCK__MAX_FIELDS = 7;
// Numbers are kept within this bound while read, so a long digit run cannot overflow.
constexpr int64_t CLOCK__NUMBER_LIMIT = 1000000000;

struct CLOCK__scan {
  int fields = 0;  // conversions made before the text stopped matching the layout
  int64_t numbers[CLOCK__MAX_FIELDS] = {};  // one per conversion, in layout order
  char month_word[4] = {};
};

bool CLOCK__is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool CLOCK__is_digit(char c) { return c >= '0' && c <= '9'; }

// Matches text against a layout, as scanf would: 'd' a decimal number with an optional sign,
// 'u' a decimal number without one (both after optional white space), 'w' a word of one to
// three characters after optional white space, 'c' any one character, ' ' optional white
// space; any other character must appear as written.
CLOCK__scan CLOCK__scan_layout(const char* text, const char* layout) {
  CLOCK__scan scan;
  const char* p = text;
  for (const char* l = layout; *l != '\0'; ++l) {
    if (*l == ' ') {
      while (CLOCK__is_space(*p)) ++p;
    } else if (*l == 'd' || *l == 'u') {
      while (CLOCK__is_space(*p)) ++p;
      bool negative = false;
      if (*l == 'd' && (*p == '+' || *p == '-')) negative = *p++ == '-';
      if (!CLOCK__is_digit(*p)) break;
      int64_t value = 0;
      for (; CLOCK__is_digit(*p); ++p) {
        if (value < CLOCK__NUMBER_LIMIT) value = value * 10 + (*p - '0');
      }
      scan.numbers[scan.fields++] = negative ? -value : value;
    } else if (*l == 'w') {
      while (CLOCK__is_space(*p)) ++p;
      if (*p == '\0') break;
      int length = 0;
      while (length < 3 && *p != '\0' && !CLOCK__is_space(*p)) scan.month_word[length++] = *p++;
      scan.numbers[scan.fields++] = 0;
    } else if (*l == 'c') {
      if (*p == '\0') break;
      scan.numbers[scan.fields++] = static_cast<unsigned char>(*p++);
    } else {
      if (*p != *l) break;
      ++p;
    }
  }
  return scan;
}

// The month 0 to 11 named by an English abbreviation, or -1.
int CLOCK__month_of_word(const char* word) {
  for (int month = 0; month < 12; ++month) {
    if (STR_compare_no_case(word, CLOCK__month_abbreviations[month]) == 0) return month;
  }
  return -1;
}

// How a form takes its fields: the counts it accepts, and the longest text allowed for a
// date without a time.
bool CLOCK__accepts(int fields, int first_full, int last_full, std::size_t length,
                    std::size_t date_only_limit) {
  if (fields >= first_full && fields <= last_full) return true;
  if (fields == 5) return true;
  return fields == 3 && length <= date_only_limit;
}

int64_t CLOCK__complete_year(int64_t year) {
  if (year >= 0 && year <= 49) return year + 2000;
  if (year >= 50 && year <= 99) return year + 1900;
  return year;
}

bool CLOCK__in_range(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

// Stores year, month (0 to 11), the day (field 2) and the time read so far (fields 3 to 5,
// missing parts 0) and judges the result: 0 valid, 1 not a valid date.
int32_t CLOCK__finish(int64_t year, int64_t month, const CLOCK__scan& scan, CLOCK_date_time* record) {
  int64_t parts[4] = {scan.numbers[2], 0, 0, 0};  // day, hour, minute, second
  for (int i = 3; i < scan.fields && i < 6; ++i) parts[i - 2] = scan.numbers[i];
  year = CLOCK__complete_year(year);
  if (!CLOCK__in_range(year, INT16_MIN, INT16_MAX) || !CLOCK__in_range(month, 0, 255)) return 1;
  for (int64_t part : parts) {
    if (!CLOCK__in_range(part, 0, 255)) return 1;
  }
  *record = CLOCK_date_time{static_cast<int16_t>(year),     static_cast<uint8_t>(month),
                            static_cast<uint8_t>(parts[0]), static_cast<uint8_t>(parts[1]),
                            static_cast<uint8_t>(parts[2]), static_cast<uint8_t>(parts[3])};
  return CLOCK_is_valid_date_time(record) ? 0 : 1;
}

}  // namespace

int32_t CLOCK_text_to_date_time(const char* text, CLOCK_date_time* record) {
  if (text == nullptr) return 2;
  std::size_t length = std::strlen(text);

  CLOCK__scan slashed = CLOCK__scan_layout(text, "d/d/d d:d:dc");
  if (slashed.fields > 1) {
    if (!CLOCK__accepts(slashed.fields, 6, 6, length, 11)) return 2;
    return CLOCK__finish(slashed.numbers[0], slashed.numbers[1] - 1, slashed, record);
  }

  // Decides only with a real month name, so that numeric dates with "-" reach form 3.
  CLOCK__scan named = CLOCK__scan_layout(text, "d-w-d d:d:dc");
  int month = named.fields > 1 ? CLOCK__month_of_word(named.month_word) : -1;
  if (month >= 0) {
    if (!CLOCK__accepts(named.fields, 6, 7, length, 12)) return 2;
    // The day comes first here: swap it with the year into the places CLOCK__finish reads.
    std::swap(named.numbers[0], named.numbers[2]);
    return CLOCK__finish(named.numbers[0], month, named, record);
  }

  // Numbers are read without signs (a "-" separates), and the layout that reads the most
  // fields decides, so "1997-03-05 10:30:00" is not cut short by the blank-only layout.
  static constexpr const char* numeric_layouts[] = {"u u u u u u", "u-u-u u u u", "u-u-u u:u:u",
                                                    "u u u u:u:u"};
  CLOCK__scan numeric;
  for (const char* layout : numeric_layouts) {
    CLOCK__scan scan = CLOCK__scan_layout(text, layout);
    if (scan.fields > numeric.fields) numeric = scan;
  }
  if (numeric.fields < 3 || length >= 20) return 2;
  return CLOCK__finish(numeric.numbers[0], numeric.numbers[1] - 1, numeric, record);
}
