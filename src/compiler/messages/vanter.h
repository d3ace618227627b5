// Compile error messages: every fault the compiler finds in a program becomes a numbered
// line in the listing and a count in the shared error count; numbers above 99 make the
// compile fatal. Compile errors are never raised through the error module.
#pragma once

#include <cstdint>
#include <string_view>

// Numbers with a meaning of their own to the callers.
inline constexpr int32_t COMPILE_ERROR_FATAL_ABOVE = 99;
inline constexpr int32_t COMPILE_ERROR_LISTING_FAILED = 102;  // counted, never printed
inline constexpr int32_t COMPILE_ERROR_INTERNAL_FIRST = 500;  // shown as 104 ...
inline constexpr int32_t COMPILE_ERROR_CALL_SPACE = 517;      // ... except this one, shown as 111

// The message line "Error no. n in line no. l: text"; counts the error. The code
// generator reports through the same routine.
void compile_error(int32_t number);
// The message line with the current symbol's name (six blanks for a generated name).
void compile_error_symbol(int32_t number);
// The message line with the name of the program symbol numbered minus the absolute value
// of the current symbol number (labels and DATA items).
void compile_error_label(int32_t number);
// The message line with the current symbol's name and, inside an argument list of the
// code generator, the argument's position.
void compile_error_argument(int32_t number);
// The marker line with "*" under the given 0-based column of the line buffer (shifted by
// the listing's 8-column line number; unless the listing shows errors only), then
// compile_error.
void syntax_error_at(int32_t column, int32_t number);
// Counts one error; a number above 99 sets the fatal flag.
void error_count_add(int32_t number);

// The number shown for a number, and the text of a shown number (empty when it has none).
int32_t compile_error_number(int32_t number);
std::string_view compile_error_text(int32_t shown);

// One listing line formatted by the printf rules (at most 1023 characters); returns the
// listing device's status: 0 written, above 0 failed. The format is always the caller's
// own constant.
int32_t listing_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
