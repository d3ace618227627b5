// Dates and times as text: the locale-following styles of the day-number family, the fixed
// texts of the seconds family, and the ten-character day field.
#include <cstdio>
#include <cstring>

#include "core/clock/clock.h"
#include "core/clock/clock_internal.h"
#include "core/mem/sm.h"
#include "core/text/text.h"

namespace {

// Stands for the month name when a record's month has none.
constexpr const char* CLOCK__NO_MONTH = "???";
constexpr int32_t CLOCK__DAY_FIELD_LENGTH = 10;
constexpr int32_t CLOCK__DAY_FIELD_DATE_STYLE = 10;

const char* CLOCK__time_format(int32_t style) {
  switch (style) {
    case 0: return "";
    case 2: return "%H:%M";
    case 3: return "%I:%M %p";
    case 4: return "%H:%M:%S";
    default: return "%X";
  }
}

// Writes the date format of the style into format (room for 16 bytes); style 6 names the
// month in English whatever the locale.
void CLOCK__date_format(int32_t style, int32_t month, char* format, std::size_t size) {
  const char* fixed;
  switch (style) {
    case 0: fixed = ""; break;
    case 5: fixed = "%m/%d/%y"; break;
    case 6: {
      const char* name =
          (month >= 1 && month <= 12) ? CLOCK__month_abbreviations[month - 1] : CLOCK__NO_MONTH;
      std::snprintf(format, size, "%cd-%s-%cy", '%', name, '%');
      return;
    }
    case 7: fixed = "%m/%d/%Y"; break;
    case 8: fixed = "%d-%b-%Y"; break;
    case 9: fixed = "%Y/%m/%d"; break;
    case 10: fixed = "%m--%d--%y"; break;
    default: fixed = "%x"; break;
  }
  std::snprintf(format, size, "%s", fixed);
}

// The record as the runtime's calendar fields, weekday and day of the year included.
std::tm CLOCK__calendar_fields(const CLOCK_date_time* record) {
  int32_t month = (record->month >= 1 && record->month <= 12) ? record->month : 1;
  int64_t day_number = CLOCK__day_number(record->year, month, record->day);
  int64_t weekday = (day_number + 1) % 7;  // day 3 (1970-01-01) was a Thursday
  std::tm fields{};
  fields.tm_sec = record->second;
  fields.tm_min = record->minute;
  fields.tm_hour = record->hour;
  fields.tm_mday = record->day;
  fields.tm_mon = record->month - 1;
  fields.tm_year = record->year - 1900;
  fields.tm_wday = static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
  fields.tm_yday = static_cast<int>(day_number - CLOCK__day_number(record->year, 1, 1));
  fields.tm_isdst = 0;
  return fields;
}

}  // namespace

char* CLOCK_format_date_time(const CLOCK_date_time* record, int32_t time_style, int32_t date_style) {
  char date_format[16];
  CLOCK__date_format(date_style, record->month, date_format, sizeof date_format);
  const char* time_format = CLOCK__time_format(time_style);
  char format[32];
  if (date_style == 0 || time_style == 0) {
    std::snprintf(format, sizeof format, "%s%s", date_format, time_format);
  } else if (date_style == 1 && time_style == 1) {
    std::snprintf(format, sizeof format, "%%c");
  } else {
    std::snprintf(format, sizeof format, "%s %s", date_format, time_format);
  }
  char* text = static_cast<char*>(SM_alloc(CLOCK_FORMAT_SIZE));
  if (text == nullptr) return nullptr;
  std::tm fields = CLOCK__calendar_fields(record);
  TEXT_use_user_locale();
  // strftime leaves the buffer undefined when it produces nothing.
  if (std::strftime(text, CLOCK_FORMAT_SIZE, format, &fields) == 0) text[0] = '\0';
  return text;
}

void CLOCK_format_day(int32_t* day_number, char field[10]) {
  CLOCK_date_time record{};
  CLOCK_decode_day_time(&record, *day_number, 0);
  char* text = CLOCK_format_date_time(&record, 0, CLOCK__DAY_FIELD_DATE_STYLE);
  std::size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length > CLOCK__DAY_FIELD_LENGTH) length = CLOCK__DAY_FIELD_LENGTH;
  std::memset(field, ' ', CLOCK__DAY_FIELD_LENGTH);
  if (length > 0) std::memcpy(field, text, length);
  SM_free(text);
}

int32_t CLOCK_date_time_to_text(const CLOCK_date_time* record, uint8_t style, char* buffer) {
  if (!CLOCK_is_valid_date_time(record)) return 1;
  if (style != 0) {
    std::snprintf(buffer, CLOCK_TEXT_SIZE, "%04d/%02d/%02d %02d:%02d:%02d", record->year,
                  record->month + 1, record->day, record->hour, record->minute, record->second);
  } else {
    std::snprintf(buffer, CLOCK_TEXT_SIZE, "%2d-%.3s-%04d %02d:%02d:%02d", record->day,
                  CLOCK__month_abbreviations[record->month], record->year, record->hour, record->minute,
                  record->second);
  }
  return 0;
}
