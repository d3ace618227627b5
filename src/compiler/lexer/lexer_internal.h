// Character access shared by the lexer's files.
#pragma once

#include <cstdint>

#include "compiler/state/compiler_state.h"

// The class of a character (tab as a blank, lower case as upper case).
int32_t LEX__class_of(unsigned char character);

// The line's character at a column; the zero byte at and beyond the line's end.
inline unsigned char LEX__at(int32_t column) {
  const COMPILER_line_buffer& line = compiler_state.line_buffer;
  return column >= 0 && column < line.length ? static_cast<unsigned char>(line.text[column]) : 0;
}

inline int32_t LEX__class_at(int32_t column) { return LEX__class_of(LEX__at(column)); }

inline unsigned char LEX__upper(unsigned char character) {
  return character >= 'a' && character <= 'z' ? static_cast<unsigned char>(character - 'a' + 'A')
                                              : character;
}

// Ends the token as the error token.
inline void LEX__error_token() { compiler_state.token_record.word[TOKEN_TYPE] = -1000; }
