// Dates and times of day for the D, Y, T and W letters, through the clock module.
#include <cstring>

#include "core/clock/clock.h"
#include "core/mem/sm.h"
#include "services/xledit/xledit.h"

namespace {

void XLEDIT__format_clock(char* buffer, int32_t day_number, int32_t time_of_day, int32_t time_style,
                          int32_t date_style) {
  CLOCK_date_time record{};
  CLOCK_decode_day_time(&record, day_number, time_of_day);
  char* text = CLOCK_format_date_time(&record, time_style, date_style);
  buffer[0] = '\0';
  if (text == nullptr) return;
  std::strncat(buffer, text, XLEDIT_DATE_BUFFER - 1);
  SM_free(text);
}

}  // namespace

void xledit__format_date(char* buffer, int32_t day_number, int32_t style_flag) {
  XLEDIT__format_clock(buffer, day_number, 0, 0, style_flag == 0 ? 6 : 5);
}

void xledit__format_time(char* buffer, int32_t time_of_day, int32_t style_flag) {
  XLEDIT__format_clock(buffer, 0, time_of_day, style_flag == 0 ? 3 : 2, 0);
}
