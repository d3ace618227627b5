// Clock: the system's own date and time representations and the conversions between them.
//
// Two representations meet in one record, CLOCK_date_time:
//  - day number and time of day: day 3 is 1970-01-01, time counts tenths of a minute
//    (hour * 600 + minute * 10 + second / 6); these routines use months 1 to 12;
//  - seconds since 1970-01-01 00:00 with the record taken as UTC; these use months 0 to 11.
// A record is never passed between the two families.
#pragma once

#include <cstdint>
#include <ctime>

struct CLOCK_date_time {
  int16_t year;    // full year, for example 1997
  uint8_t month;   // 1..12 (day-number family) or 0..11 (seconds family)
  uint8_t day;     // day of the month, from 1
  uint8_t hour;    // 0..23
  uint8_t minute;  // 0..59
  uint8_t second;  // 0..59
};

// Size of the transient block returned by CLOCK_format_date_time, terminating zero included.
inline constexpr int32_t CLOCK_FORMAT_SIZE = 100;
// Room that CLOCK_date_time_to_text needs in its buffer, terminating zero included.
inline constexpr int32_t CLOCK_TEXT_SIZE = 32;

// Leap year by the Gregorian rule: divisible by 400, or by 4 and not by 100.
bool CLOCK_is_leap_year(int32_t year);

// ---- Day-number family (month 1 to 12) ----
void CLOCK_encode_day_time(const CLOCK_date_time *record, int32_t *day_number, int32_t *time_of_day);
void CLOCK_decode_day_time(CLOCK_date_time *record, int32_t day_number, int32_t time_of_day);
// Completes a year below 100 within 50 years of the current local year; a negative year
// gives the current year.
int32_t CLOCK__full_year(int32_t year);
void CLOCK_ask_day_time(int32_t *day_number, int32_t *time_of_day);
void CLOCK_ask_day_time_pair(int32_t pair[2]);
// Same as CLOCK_ask_day_time_pair; the third argument is ignored.
void CLOCK_ask_day_time_pair_ex(int32_t pair[2], const void *ignored);
// A new transient storage block of CLOCK_FORMAT_SIZE bytes that the caller frees with SM_free.
// Time styles: 0 none, 2 "%H:%M", 3 "%I:%M %p", 4 "%H:%M:%S", other "%X".
// Date styles: 0 none, 5 "%m/%d/%y", 6 dd-Mon-yy (English month), 7 "%m/%d/%Y",
// 8 "%d-%b-%Y", 9 "%Y/%m/%d", 10 "%m--%d--%y", other "%x"; both styles 1 give "%c".
char *CLOCK_format_date_time(const CLOCK_date_time *record, int32_t time_style, int32_t date_style);
void CLOCK_encode_parts(uint8_t *hour, uint8_t *minute, uint8_t *month, uint8_t *day, int32_t *year,
                        int32_t *day_number, int32_t *time_of_day);
// The year comes back as year mod 100.
void CLOCK_decode_parts(int32_t *day_number, int32_t *time_of_day, int32_t *hour, int32_t *minute,
                        int32_t *month, int32_t *day, int32_t *year);
// Date style 10 of the day, 10 characters, not terminated.
void CLOCK_format_day(int32_t *day_number, char field[10]);

// ---- Seconds family (month 0 to 11) ----
int32_t CLOCK_ask_seconds();
void CLOCK_ask_local_date_time(CLOCK_date_time *record);
void CLOCK_ask_utc_date_time(CLOCK_date_time *record);
// Minutes by which local time is ahead of UTC.
int32_t CLOCK_ask_zone_offset();
// 0 for an invalid record.
int32_t CLOCK_date_time_to_seconds(const CLOCK_date_time *record);
CLOCK_date_time CLOCK_seconds_to_date_time(uint32_t seconds);
int32_t CLOCK_is_valid_date_time(const CLOCK_date_time *record);
// 1 when a is later, -1 when earlier, 0 when equal.
int32_t CLOCK_compare_date_time(const CLOCK_date_time *a, const CLOCK_date_time *b);
void CLOCK_add_seconds(CLOCK_date_time *record, int32_t seconds);
// 1 for an invalid record (buffer untouched), else 0 with the text in buffer
// (CLOCK_TEXT_SIZE bytes): "yyyy/mm/dd hh:mm:ss" for a non-zero style, "d-Mon-yyyy hh:mm:ss" for 0.
int32_t CLOCK_date_time_to_text(const CLOCK_date_time *record, uint8_t style, char *buffer);
// 0 valid, 1 understood but not a valid date, 2 not understood.
int32_t CLOCK_text_to_date_time(const char *text, CLOCK_date_time *record);

// ---- Process times ----
void CLOCK_ask_process_times(double *user_seconds, double *kernel_seconds);
double CLOCK_ask_cpu_seconds();
double CLOCK_ask_user_seconds();
// Add or subtract in place; the result is the amount.
int32_t CLOCK__add(int32_t *value, int32_t amount);
int32_t CLOCK__subtract(int32_t *value, int32_t amount);

// Source of "now" for every routine that reads the current time; null restores time().
// Lets tests pin the two-digit-year window and the current date.
using CLOCK_time_source = std::time_t (*)();
void CLOCK__set_time_source(CLOCK_time_source source);
