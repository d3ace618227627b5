// Shared by the declaration statements: reading tokens with put-back, object records and
// size arithmetic.
#pragma once

#include <cstdint>

#include "compiler/state/compiler_state.h"

// Error numbers of the declarations.
inline constexpr int32_t DECL_ERROR_SYNTAX = 1;
inline constexpr int32_t DECL_ERROR_BAD_DIMENSION = 21;
inline constexpr int32_t DECL_ERROR_MISSING_NAME = 22;
inline constexpr int32_t DECL_ERROR_STRING_LENGTH = 24;
inline constexpr int32_t DECL_ERROR_REDECLARED = 25;
inline constexpr int32_t DECL_ERROR_DUMMY_STRING = 26;
inline constexpr int32_t DECL_ERROR_BAD_TYPE = 28;
inline constexpr int32_t DECL_ERROR_DUMMY_DATA = 29;
inline constexpr int32_t DECL_ERROR_STRING_TOO_LONG = 30;
inline constexpr int32_t DECL_ERROR_EMPTY_RANGE = 33;
inline constexpr int32_t DECL_ERROR_REPEATED_ARGUMENT = 37;
inline constexpr int32_t DECL_ERROR_OUT_OF_BOUNDS = 50;
inline constexpr int32_t DECL_ERROR_MISSING_SUBSCRIPT = 51;
inline constexpr int32_t DECL_ERROR_UNDEFINED = 62;
inline constexpr int32_t DECL_ERROR_BAD_OPTION = 75;
inline constexpr int32_t DECL_ERROR_TOO_MANY = 76;
inline constexpr int32_t DECL_ERROR_DATA_OVERFLOW = 101;
inline constexpr int32_t DECL_ERROR_PROGRAM_OVERFLOW = 106;
inline constexpr int32_t DECL_ERROR_PROC_NOT_FIRST = 107;

// The next token: one put back, else the lexer's next. Returns its type.
int32_t DECL__next_token();
// The current token is read again by the next DECL__next_token; a comma put back after it
// is read first. At most two tokens wait.
void DECL__put_back();
void DECL__put_back_comma();
// Forgets tokens put back (at the start of every line).
void DECL__clear_put_back();

inline int32_t DECL__type() { return compiler_state.token_record.word[TOKEN_TYPE]; }
inline int32_t DECL__column() { return compiler_state.line_buffer.column; }

// The code of the declaration keyword that is the current token; it becomes the current
// symbol.
int32_t DECL__keyword_code();

// True for the definitions types that a program may reuse as its own names.
constexpr bool DECL__is_reusable_type(int32_t type) {
  return type < 0 || (type >= 4 && type <= 7) || type == 29;
}

// A numeric constant's value truncated toward zero, held to the int32 range.
int32_t DECL__truncate(double value);
// a x b, held to just beyond the int32 range so that overflow shows and no product overflows.
int64_t DECL__product(int64_t a, int64_t b);
// The product of the first `count` dimensions, held as DECL__product holds it.
int64_t DECL__product_of(const int32_t* dims, int32_t count);
// A size or address held to the int32 range, for the words of a record.
int32_t DECL__held(int64_t value);
// Words of one string of length L: its two length words and its characters.
inline int64_t DECL__string_words(int32_t length) { return (int64_t{length} - 1) / 4 + 3; }

// Words written at the end of the object file.
void DECL__write_object(const int32_t* words, int32_t count);
// `words` data words for one variable: error 101 when they exceed the int32 range.
void DECL__alloc_words(int64_t words, int32_t* address);
