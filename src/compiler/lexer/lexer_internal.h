// Character access shared by the lexer's files.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/lexer/lexer.h"
#include "compiler/state/compiler_state.h"

// The class of every byte, built at compile time.
constexpr std::array<int8_t, 256> LEX__class_table() {
  std::array<int8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = c < 32 ? CHAR_END : CHAR_INVALID;
  table['\t'] = CHAR_BLANK;
  table[' '] = CHAR_BLANK;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = CHAR_LETTER;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = CHAR_LETTER;
  table['@'] = CHAR_LETTER;
  table['_'] = CHAR_LETTER;
  for (int c = '0'; c <= '9'; ++c) table[c] = CHAR_DIGIT;
  table['$'] = CHAR_DOLLAR;
  table[','] = CHAR_COMMA;
  table[')'] = CHAR_RIGHT_PARENTHESIS;
  table['.'] = CHAR_PERIOD;
  table['\''] = CHAR_APOSTROPHE;
  table['*'] = CHAR_STAR;
  table['/'] = CHAR_SLASH;
  table['+'] = CHAR_PLUS;
  table['-'] = CHAR_MINUS;
  table['='] = CHAR_EQUALS;
  table['('] = CHAR_LEFT_PARENTHESIS;
  table[':'] = CHAR_COLON;
  table['&'] = CHAR_AMPERSAND;
  table['<'] = CHAR_LESS;
  table['>'] = CHAR_GREATER;
  return table;
}

inline constexpr std::array<int8_t, 256> LEX_classes = LEX__class_table();

// The class of a character (tab as a blank, lower case as upper case).
inline int32_t LEX__class_of(unsigned char character) { return LEX_classes[character]; }

// The upper-case form of every letter and digit, and 0 for every other byte.
constexpr std::array<unsigned char, 256> LEX__name_table() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const int8_t char_class = LEX_classes[c];
    if (char_class == CHAR_LETTER || char_class == CHAR_DIGIT) {
      table[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
  }
  return table;
}

inline constexpr std::array<unsigned char, 256> LEX_name_characters = LEX__name_table();

// A character that continues a name: a letter or a digit.
inline bool LEX__is_name_character(unsigned char character) {
  return LEX_name_characters[character] != 0;
}

// The character at a column of a text of `length` characters; the zero byte at and beyond
// its end. One unsigned comparison: a negative column wraps round past every length.
inline unsigned char LEX__at_of(const char* text, int32_t length, int32_t column) {
  return static_cast<uint32_t>(column) < static_cast<uint32_t>(length)
             ? static_cast<unsigned char>(text[column])
             : static_cast<unsigned char>(0);
}

// The line's character at a column.
inline unsigned char LEX__at(int32_t column) {
  const COMPILER_line_buffer& line = compiler_state.line_buffer;
  return LEX__at_of(line.text, line.length, column);
}

inline int32_t LEX__class_at(int32_t column) { return LEX__class_of(LEX__at(column)); }

inline unsigned char LEX__upper(unsigned char character) {
  return character >= 'a' && character <= 'z' ? static_cast<unsigned char>(character - 'a' + 'A')
                                              : character;
}

// Ends the token as the error token.
inline void LEX__error_token() { compiler_state.token_record.word[TOKEN_TYPE] = -1000; }
