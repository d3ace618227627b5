// Placeholder definitions; the module is being filled in.
#include "core/clock/clock.h"

// Gives fixed results for most of the clock interface without reading the system time. Queries for
// days, times and seconds yield zero, and routines that produce a record clear it. Only the
// leap-year test and the in-place add and subtract compute from their arguments, and nothing is
// remembered between calls.
bool CLOCK_is_leap_year(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
void CLOCK_encode_day_time(const CLOCK_date_time *, int32_t *d, int32_t *t) { *d = 0; *t = 0; }
void CLOCK_decode_day_time(CLOCK_date_time *r, int32_t, int32_t) { *r = {}; }
int32_t CLOCK__full_year(int32_t year) { return year; }
void CLOCK_ask_day_time(int32_t *d, int32_t *t) { *d = 0; *t = 0; }
void CLOCK_ask_day_time_pair(int32_t pair[2]) { pair[0] = pair[1] = 0; }
void CLOCK_ask_day_time_pair_ex(int32_t pair[2], const void *) { pair[0] = pair[1] = 0; }
char *CLOCK_format_date_time(const CLOCK_date_time *, int32_t, int32_t) { return nullptr; }
void CLOCK_encode_parts(uint8_t *, uint8_t *, uint8_t *, uint8_t *, int32_t *, int32_t *d, int32_t *t) { *d = 0; *t = 0; }
// Writes none of its outputs, so the caller's variables keep the values they had.
void CLOCK_decode_parts(int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *) {}
void CLOCK_format_day(int32_t *, char *) {}
int32_t CLOCK_ask_seconds() { return 0; }
void CLOCK_ask_local_date_time(CLOCK_date_time *r) { *r = {}; }
void CLOCK_ask_utc_date_time(CLOCK_date_time *r) { *r = {}; }
int32_t CLOCK_ask_zone_offset() { return 0; }
int32_t CLOCK_date_time_to_seconds(const CLOCK_date_time *) { return 0; }
CLOCK_date_time CLOCK_seconds_to_date_time(uint32_t) { return {}; }
int32_t CLOCK_is_valid_date_time(const CLOCK_date_time *) { return 0; }
int32_t CLOCK_compare_date_time(const CLOCK_date_time *, const CLOCK_date_time *) { return 0; }
void CLOCK_add_seconds(CLOCK_date_time *, int32_t) {}
// Returns 1, the code clock.h gives for an invalid record, and accordingly leaves the buffer
// untouched.
int32_t CLOCK_date_time_to_text(const CLOCK_date_time *, uint8_t, char *) { return 1; }
int32_t CLOCK_text_to_date_time(const char *, CLOCK_date_time *) { return 2; }
void CLOCK_ask_process_times(double *u, double *k) { *u = 0; *k = 0; }
double CLOCK_ask_cpu_seconds() { return 0; }
double CLOCK_ask_user_seconds() { return 0; }
// Returns the amount, not the new total: adding 3 to 5 stores 8 and returns 3.
int32_t CLOCK__add(int32_t *v, int32_t a) { *v += a; return a; }
int32_t CLOCK__subtract(int32_t *v, int32_t a) { *v -= a; return a; }
// The source is ignored; no routine here calls it.
void CLOCK__set_time_source(CLOCK_time_source) {}
