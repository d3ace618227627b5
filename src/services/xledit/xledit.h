// Formatted edit: the system's own %-language that turns arguments passed by address into a
// counted string (listing and message lines of the compiler and the linker).
//
// An item is "%", optional flags "-" (right-justify), "#" (no effect), "0" (zero fill), a width
// (digits or "*"), optionally "." and a precision (digits or "*"), then one letter:
//   A bytes (precision of them, from the pending offset)   C counted string   S C string
//   N bytes up to the first blank   I J U decimal   H hexadecimal   O octal   L pair hi*65536+lo
//   F G R reals (fixed, general, exponent)   D Y dates   T W times of day
//   P set the pending offset   Q quote   X pad to width   M margin   Z append to earlier text
//   ( ) repeat group; any other character is copied.
// Each "*" takes an int32 address, then the letter takes its own address.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// Modes of the real formatter.
enum XLEDIT_real_mode : int32_t {
  XLEDIT_REAL_FIXED = 0,
  XLEDIT_REAL_GENERAL = 1,
  XLEDIT_REAL_EXPONENT = 2,
};

// Room of the buffers that xledit__format_date and xledit__format_time fill (zero-terminated).
inline constexpr int32_t XLEDIT_DATE_BUFFER = 64;

void xledit_(CMSG* output, const CMSG* format, ...);
void xledit__format(CMSG* output, const CMSG* format, va_list arguments);

// Formats x into a static buffer of the module and returns it (zero-terminated). A value that
// is not finite gives asterisks.
const char* xledit__format_real(double x, int32_t precision, int32_t mode, int32_t scale);

// Date (style flag 0: 05-Mar-97, 1: 03/05/97) and time of day (flag 0: 02:30 PM, 1: 14:30)
// into a buffer of XLEDIT_DATE_BUFFER bytes.
void xledit__format_date(char* buffer, int32_t day_number, int32_t style_flag);
void xledit__format_time(char* buffer, int32_t time_of_day, int32_t style_flag);

// Fixed-column numbers: 8 columns of an integer, 8 columns of a real with the given decimals,
// 6 columns of an integer. Nothing is terminated.
void xlis_(const int32_t* value, char* bytes);
void xlrs_(const double* value, const int32_t* decimals, char* bytes);
void xlic_(const int32_t* value, char* bytes, int32_t field_length);
