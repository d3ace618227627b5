// Character classes and the cutting of the line into tokens.
#include "compiler/lexer/lexer.h"
#include "compiler/lexer/lexer_internal.h"
#include "compiler/messages/vanter.h"

namespace {

// Cuts one token at the shared scan column into the shared token record. lex_next_token skips
// blanks and picks a case by the class of the first character. Operators are finished here through
// LEX__set, which also moves the column, while names, numbers and strings go to their scanners. A
// lone "$" loads another line and the search starts again there.
constexpr int32_t LEX_ERROR_INVALID_CHARACTER = 3;
constexpr int32_t LEX_ERROR_NO_CONTINUATION = 100;

void LEX__set(int32_t type, int32_t value, int32_t advance) {
  COMPILER_token_record& token = compiler_state.token_record;
  token.word[TOKEN_TYPE] = type;
  token.word[TOKEN_VALUE] = value;
  compiler_state.line_buffer.column += advance;
}

// A pair of characters when the second is `second`, else the single one.
void LEX__one_or_two(unsigned char second, int32_t type2, int32_t value2, int32_t type1, int32_t value1) {
  // Past the end of the line LEX__at gives the zero byte, so a "*" in the last column falls to the
  // single form.
  if (LEX__at(compiler_state.line_buffer.column + 1) == second) LEX__set(type2, value2, 2);
  else LEX__set(type1, value1, 1);
}

void LEX__invalid_character() {
  syntax_error_at(compiler_state.line_buffer.column, LEX_ERROR_INVALID_CHARACTER);
  LEX__error_token();
}

// A single "$": the statement goes on at the start of the next line. False when the source
// ends instead (the errors are then reported).
bool LEX__continue_statement() {
  const int32_t dollar = compiler_state.line_buffer.column;
  source_read_line();
  if (compiler_state.source_state != SOURCE_STATE_END) return true;
  // Number 100 is above COMPILE_ERROR_FATAL_ABOVE, so a source ending here makes the compile
  // fatal.
  compile_error(LEX_ERROR_NO_CONTINUATION);
  syntax_error_at(dollar, LEX_ERROR_INVALID_CHARACTER);
  LEX__error_token();
  return false;
}

}  // namespace

void lex_char_class(int32_t* char_class) {
  const unsigned char character = LEX__at(compiler_state.line_buffer.column);
  compiler_state.line_buffer.current = LEX__upper(character == '\t' ? ' ' : character);
  *char_class = LEX__class_of(character);
}

void lex_next_token() {
  COMPILER_token_record& token = compiler_state.token_record;
  COMPILER_line_buffer& line = compiler_state.line_buffer;
  int32_t& column = line.column;
  // Clears what the last token left, because LEX__set writes only the type and value.
  for (int32_t w = TOKEN_VALUE; w < TOKEN_WORD_COUNT; ++w) token.word[w] = 0;
  for (;;) {
    unsigned char first = LEX__at(column);
    int32_t char_class = LEX__class_of(first);
    // Needs no length check: the zero byte read past the end has class CHAR_END, which stops the
    // loop.
    while (char_class == CHAR_BLANK) {
      first = LEX__at(++column);
      char_class = LEX__class_of(first);
    }
    // What lex_char_class would leave for the token's first character.
    const int32_t character = LEX__upper(first);
    line.current = character;
    switch (char_class) {
      case CHAR_COMMA:
      case CHAR_RIGHT_PARENTHESIS:
      case CHAR_SLASH:
      case CHAR_PLUS:
      case CHAR_MINUS:
      // The class is passed as the token type, so these CHAR_ and TOKEN_ constants must stay
      // equal: "/" is 10 in both.
      case CHAR_LEFT_PARENTHESIS: LEX__set(char_class, character, 1); return;
      case CHAR_STAR: LEX__one_or_two('*', TOKEN_POWER, '^', TOKEN_TIMES, '*'); return;
      case CHAR_EQUALS: LEX__one_or_two('=', TOKEN_RELATION, 1, TOKEN_EQUALS, '='); return;
      case CHAR_LESS:
        if (LEX__at(column + 1) == '>') LEX__set(TOKEN_RELATION, 2, 2);
        else LEX__one_or_two('=', TOKEN_RELATION, 3, TOKEN_RELATION, 4);
        return;
      case CHAR_GREATER: LEX__one_or_two('=', TOKEN_RELATION, 5, TOKEN_RELATION, 6); return;
      case CHAR_PERIOD:
        if (LEX__at(column + 1) == '.') {
          LEX__set(TOKEN_RANGE, ';', 2);
          token.word[TOKEN_WORD4] = -1;
        } else {
          number_scan();
        }
        return;
      case CHAR_LETTER: name_scan(TOKEN_NAME); return;
      case CHAR_AMPERSAND:
        // name_scan must start on the letter, not on the "&"; for "&1" the error marker falls
        // under the 1.
        ++column;
        if (LEX__class_at(column) == CHAR_LETTER) name_scan(TOKEN_GPA_NAME);
        else LEX__invalid_character();
        return;
      case CHAR_DIGIT: number_scan(); return;
      case CHAR_APOSTROPHE: string_scan(); return;
      // An advance of 0 keeps the column on the end, so another call gives TOKEN_END again;
      // SCAN__keyword_slash relies on this.
      case CHAR_END: LEX__set(TOKEN_END, 0, 0); return;
      case CHAR_DOLLAR:
        if (LEX__at(column + 1) == '$') {
          LEX__set(TOKEN_END, 0, 0);  // the rest of the line is a comment
          return;
        }
        if (!LEX__continue_statement()) return;
        // The column is now 0 on the line just read, and whatever followed the "$" is dropped.
        continue;
      // A colon also lands here, since scan_operand takes a label's colon itself.
      default: LEX__invalid_character(); return;
    }
  }
}
