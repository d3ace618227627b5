// The three scanners of lex_next_token: names, numeric constants and string literals.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "compiler/lexer/lexer.h"
#include "compiler/lexer/lexer_internal.h"
#include "compiler/messages/vanter.h"
#include "core/fpe/fpe.h"

namespace {

constexpr int32_t LEX_ERROR_INVALID_CHARACTER = 3;
constexpr int32_t LEX_ERROR_NAME_TOO_LONG = 4;
constexpr int32_t LEX_ERROR_MISSING_QUOTE = 5;
constexpr int32_t LEX_NAME_MAXIMUM = 32;          // characters of a plain name
constexpr int32_t LEX_DIGITS_LAST_POSITION = 35;  // digits beyond do not count

bool LEX__letter_or_digit(int32_t column) {
  const int32_t char_class = LEX__class_at(column);
  return char_class == CHAR_LETTER || char_class == CHAR_DIGIT;
}

// Text positions of one run of digits; first > last when there is none.
struct LEX_digits {
  int32_t first = 0;
  int32_t last = -1;
  bool present() const { return last >= first; }
};

// The parts of a numeric constant, as number_scan finds them.
struct LEX_number {
  LEX_digits integer;
  LEX_digits fraction;
  LEX_digits exponent;
  bool negative_exponent = false;
};

double LEX__value_of(const LEX_number& number) {
  double integer = 0.0;
  if (number.integer.present()) digits_value(number.integer.first, number.integer.last, &integer);
  double value = integer;
  if (number.fraction.present()) {
    // Only the digits that count: the fraction keeps its scale when digits are dropped.
    const int32_t last = std::min(number.fraction.last, LEX_DIGITS_LAST_POSITION);
    double fraction = 0.0;
    digits_value(number.fraction.first, last, &fraction);
    const int32_t counted = last - number.fraction.first + 1;
    if (counted > 0) value = KOFPE_checked([&] { return integer + fraction / std::pow(10.0, counted); });
  }
  if (number.exponent.present()) {
    double exponent = 0.0;
    digits_value(number.exponent.first, number.exponent.last, &exponent);
    exponent = std::trunc(number.negative_exponent ? -exponent : exponent);
    value = KOFPE_checked([&] { return value * std::pow(10.0, exponent); });
  }
  return value;
}

}  // namespace

void digits_value(int32_t first, int32_t last, double* value) {
  const char* text = compiler_state.token_record.text;
  *value = 0.0;
  const int32_t end = std::min(last, LEX_DIGITS_LAST_POSITION);
  for (int32_t position = std::max(first, 0); position <= end; ++position) {
    *value = *value * 10.0 + (text[position] - '0');
  }
}

void name_scan(int32_t kind) {
  COMPILER_token_record& token = compiler_state.token_record;
  int32_t& column = compiler_state.line_buffer.column;
  std::memset(token.text, ' ', TOKEN_NAME_LENGTH);
  token.text[TOKEN_NAME_LENGTH] = '\0';
  LEX__error_token();
  int32_t stored = 0;
  while (stored < TOKEN_NAME_LENGTH && LEX__letter_or_digit(column)) {
    token.text[stored++] = static_cast<char>(LEX__upper(LEX__at(column)));
    ++column;
  }
  if (LEX__letter_or_digit(column) && kind == TOKEN_NAME) {
    for (int32_t length = stored; length < LEX_NAME_MAXIMUM && LEX__letter_or_digit(column); ++length) {
      ++column;
    }
  }
  if (LEX__letter_or_digit(column)) {
    syntax_error_at(column - 2, LEX_ERROR_NAME_TOO_LONG);
    return;
  }
  token.word[TOKEN_TYPE] = kind;
}

void number_scan() {
  COMPILER_token_record& token = compiler_state.token_record;
  int32_t& column = compiler_state.line_buffer.column;
  LEX__error_token();
  LEX_number number;
  int32_t length = 0;
  // Appends the character at the column to the text and moves on.
  const auto take = [&] {
    token.text[length++] = static_cast<char>(LEX__upper(LEX__at(column)));
    ++column;
  };
  const auto invalid = [&] {
    token.text[length] = '\0';
    syntax_error_at(column, LEX_ERROR_INVALID_CHARACTER);
  };
  // The digits run that the next digit extends.
  LEX_digits* run = nullptr;
  int32_t state = 1;
  for (bool more = true; more;) {
    const int32_t char_class = LEX__class_at(column);
    const bool digit = char_class == CHAR_DIGIT;
    const bool exponent_mark = LEX__upper(LEX__at(column)) == 'E';
    if (digit && run != nullptr && (state == 2 || state == 4 || state == 7)) {
      run->last = length;
      take();
      continue;
    }
    // Starts a run of digits at the column and enters the given state.
    const auto start_run = [&](LEX_digits& digits, int32_t next) {
      digits.first = digits.last = length;
      run = &digits;
      state = next;
      take();
    };
    switch (state) {
      case 1:
        if (char_class == CHAR_PERIOD) {
          state = 3;
          take();
        } else start_run(number.integer, 2);
        break;
      case 2:
        if (char_class == CHAR_PERIOD && LEX__at(column + 1) != '.') {
          state = 3;
          take();
        } else if (exponent_mark) {
          state = 5;
          take();
        } else more = false;
        break;
      case 3:
        if (digit) start_run(number.fraction, 4);
        else if (!number.integer.present()) {
          invalid();
          return;
        } else if (exponent_mark) {
          state = 5;
          take();
        } else more = false;
        break;
      case 4:
        if (exponent_mark) {
          state = 5;
          take();
        } else more = false;
        break;
      case 5:
      case 6:
        if (digit) start_run(number.exponent, 7);
        else if (state == 5 && (char_class == CHAR_PLUS || char_class == CHAR_MINUS)) {
          number.negative_exponent = char_class == CHAR_MINUS;
          state = 6;
          take();
        } else {
          invalid();
          return;
        }
        break;
      default: more = false; break;
    }
  }
  token.text[length] = '\0';
  token.word[TOKEN_TYPE] = TOKEN_NUMBER;
  TOKEN_set_double(&token, LEX__value_of(number));
}

void string_scan() {
  COMPILER_token_record& token = compiler_state.token_record;
  int32_t& column = compiler_state.line_buffer.column;
  LEX__error_token();
  ++column;  // past the opening apostrophe
  int32_t length = 0;
  for (;;) {
    const unsigned char character = LEX__at(column);
    if (character == '\0') {
      syntax_error_at(column - 1, LEX_ERROR_MISSING_QUOTE);
      return;
    }
    ++column;
    if (character == '\'') {
      if (LEX__at(column) != '\'') break;
      ++column;  // a doubled apostrophe stands for one
    }
    if (length < L_SPEC) token.literal.text[length++] = static_cast<char>(character);
  }
  token.literal.length = length;
  token.word[TOKEN_TYPE] = TOKEN_STRING;
  token.word[TOKEN_WORD3] = length;
}
