// Source reader and lexer: source lines are read, counted and listed one at a time, cut
// into tokens, and the operand scan adds what the symbol tables know about names.
// Everything works on the shared line buffer and token record (compiler_state.h).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "compiler/symbols/symtab.h"

// Token types made by lex_next_token (word 1 of the token record).
inline constexpr int32_t TOKEN_END = 1;  // end of line, or "$$" (the rest is a comment)
inline constexpr int32_t TOKEN_COMMA = 2;
inline constexpr int32_t TOKEN_RIGHT_PARENTHESIS = 3;
inline constexpr int32_t TOKEN_POWER = 8;
inline constexpr int32_t TOKEN_TIMES = 9;
inline constexpr int32_t TOKEN_SLASH = 10;
inline constexpr int32_t TOKEN_PLUS = 11;
inline constexpr int32_t TOKEN_MINUS = 12;
inline constexpr int32_t TOKEN_EQUALS = 13;
inline constexpr int32_t TOKEN_LEFT_PARENTHESIS = 14;
inline constexpr int32_t TOKEN_NUMBER = 21;
inline constexpr int32_t TOKEN_NAME = 24;
inline constexpr int32_t TOKEN_STRING = 26;
inline constexpr int32_t TOKEN_LABEL = 28;     // made by scan_operand
inline constexpr int32_t TOKEN_GPA_NAME = 32;  // "&name"
inline constexpr int32_t TOKEN_RANGE = -1;     // ".."
inline constexpr int32_t TOKEN_RELATION = -3;  // value 1 "==" 2 "<>" 3 "<=" 4 "<" 5 ">=" 6 ">"
inline constexpr int32_t TOKEN_ERROR = -1000;  // a lexical error has been reported

// The token types of a definitions keyword (a declaration, 0, 5 to 7 and -9 to -7), as
// bits of one word counted from type -9, so that the test of every name found is one shift.
inline constexpr int32_t LEX_KEYWORD_TYPE_LOW = -9;
inline constexpr uint64_t LEX__keyword_bits() {
  uint64_t bits = 0;
  for (const int32_t type : {SYM_TYPE_DECLARATION, 0, 5, 6, 7, -9, -8, -7})
    bits |= uint64_t{1} << (type - LEX_KEYWORD_TYPE_LOW);
  return bits;
}
inline bool lex_is_keyword_type(int32_t type) {
  const uint32_t bit = static_cast<uint32_t>(type) - static_cast<uint32_t>(LEX_KEYWORD_TYPE_LOW);
  return bit < 64 && (LEX__keyword_bits() >> bit & 1) != 0;
}

// Character classes of lex_char_class.
inline constexpr int32_t CHAR_DOLLAR = 1;
inline constexpr int32_t CHAR_COMMA = 2;
inline constexpr int32_t CHAR_RIGHT_PARENTHESIS = 3;
inline constexpr int32_t CHAR_BLANK = 4;
inline constexpr int32_t CHAR_LETTER = 5;  // A to Z, @, _
inline constexpr int32_t CHAR_DIGIT = 6;
inline constexpr int32_t CHAR_PERIOD = 7;
inline constexpr int32_t CHAR_APOSTROPHE = 8;
inline constexpr int32_t CHAR_STAR = 9;
inline constexpr int32_t CHAR_SLASH = 10;
inline constexpr int32_t CHAR_PLUS = 11;
inline constexpr int32_t CHAR_MINUS = 12;
inline constexpr int32_t CHAR_EQUALS = 13;
inline constexpr int32_t CHAR_LEFT_PARENTHESIS = 14;
inline constexpr int32_t CHAR_INVALID = 15;
inline constexpr int32_t CHAR_COLON = 16;
inline constexpr int32_t CHAR_END = 17;  // the zero byte, and the control codes but tab
inline constexpr int32_t CHAR_AMPERSAND = 18;
inline constexpr int32_t CHAR_LESS = 19;
inline constexpr int32_t CHAR_GREATER = 20;

// The next source line into the line buffer, or the pushed-back line again; source_state
// becomes 3 (a line) or 2 (end of source), the scan column 0.
void source_read_line();
// Class of the character at the scan column, which becomes the current character.
void lex_char_class(int32_t* char_class);
// The next token into the token record; the scan column moves past it.
void lex_next_token();
// The scanners of lex_next_token, called with the column on the token's first character.
void name_scan(int32_t kind);  // kind 24 (a name) or 32 (an &name)
void number_scan();
void string_scan();
// Value of the token text's digits from position first to last (at most position 35).
void digits_value(int32_t first, int32_t last, double* value);
// lex_next_token and the symbol work: names become their symbols, labels and undeclared
// names are entered, string literals allocated, keywords checked for their slash.
void scan_operand();
// scan_operand for the first token of the statement that a condition carries (IF/c, ...):
// a keyword there that a comma follows is a field too many for the condition's keyword
// (error 71), where at the start of a line it is a missing slash (error 7).
void scan_operand_after_condition();
// Completes an &name token from the definitions entries of the class: an EDA symbol when
// "(" follows, else a GPA symbol; *number is 0 when none is found.
void gpa_name_lookup(int32_t symbol_class, int32_t* number);
