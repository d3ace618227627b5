// Tables and calendar arithmetic shared by the clock module's files.
#pragma once

#include <cstdint>
#include <ctime>

#include "core/clock/clock.h"

// Day number of 1970-01-01.
inline constexpr int32_t CLOCK__EPOCH_DAY_NUMBER = 3;
inline constexpr int32_t CLOCK__SECONDS_PER_DAY = 86400;

// Days before each month of a common year, indexed by month 1 to 12 (entry 0 unused).
inline constexpr int32_t CLOCK__days_before_month[13] = {0,   0,   31,  59,  90,  120, 151,
                                                         181, 212, 243, 273, 304, 334};
// Days of each month, indexed [leap year][month 0 to 11].
inline constexpr uint8_t CLOCK__days_in_month[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                                        {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
inline constexpr const char* CLOCK__month_abbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Day number (1970-01-01 is day 3) of a date in the Gregorian calendar; month must be 1 to 12,
// a day past the month's end runs on into the following months.
int64_t CLOCK__day_number(int64_t year, int32_t month, int32_t day);
// The date of a day number: month 1 to 12.
void CLOCK__date_of_day_number(int64_t day_number, int64_t* year, int32_t* month, int32_t* day);

// The current time from the time source, and as local calendar fields (the epoch when the
// runtime cannot convert it).
std::time_t CLOCK__now();
void CLOCK__local_now(std::tm* fields);
