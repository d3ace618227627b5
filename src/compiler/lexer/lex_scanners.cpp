// The three scanners of lex_next_token: names, numeric constants and string literals.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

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

// 10 to the n; the powers a double holds exactly come from a table, with std::pow's value.
double LEX__power_of_ten(int32_t n) {
  static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int32_t exact_count = static_cast<int32_t>(std::size(exact));
  return n >= 0 && n < exact_count ? exact[n] : std::pow(10.0, n);
}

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
    // Both parts are below 10 to the 36th: the sum cannot overflow, so it needs no check.
    if (counted > 0) value = integer + fraction / LEX__power_of_ten(counted);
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
  const COMPILER_line_buffer& line = compiler_state.line_buffer;
  const int32_t start = line.column;
  std::memset(token.text, ' ', TOKEN_NAME_LENGTH);
  token.text[TOKEN_NAME_LENGTH] = '\0';
  LEX__error_token();
  // A plain name runs on unstored up to its maximum; an &name ends with what is stored.
  const int32_t limit = kind == TOKEN_NAME ? LEX_NAME_MAXIMUM : TOKEN_NAME_LENGTH;
  const int32_t stop = std::min(line.length, start + limit);
  int32_t end = start;
  for (; end < stop; ++end) {
    const unsigned char upper = LEX_name_characters[static_cast<unsigned char>(line.text[end])];
    if (upper == 0) break;
    if (end - start < TOKEN_NAME_LENGTH) token.text[end - start] = static_cast<char>(upper);
  }
  compiler_state.line_buffer.column = end;
  if (LEX__is_name_character(LEX__at(end))) {
    syntax_error_at(end - 2, LEX_ERROR_NAME_TOO_LONG);
    return;
  }
  token.word[TOKEN_TYPE] = kind;
}

void number_scan() {
  COMPILER_token_record& token = compiler_state.token_record;
  const COMPILER_line_buffer& line = compiler_state.line_buffer;
  LEX__error_token();
  LEX_number number;
  // The scan runs on locals, stored back once: the stores into the text would otherwise make
  // every step read the column and the line length again.
  const int32_t line_length = line.length;
  int32_t column = line.column;
  int32_t length = 0;
  char* const text = token.text;
  const auto at = [&](int32_t c) { return LEX__at_of(line.text, line_length, c); };
  const auto class_here = [&] { return LEX__class_of(at(column)); };
  // Appends the character at the column to the text and moves on.
  const auto take = [&] {
    text[length++] = static_cast<char>(LEX__upper(at(column)));
    ++column;
  };
  // A run of digits, at least one, is taken as the given part.
  const auto take_digits = [&](LEX_digits& digits) {
    digits.first = length;
    while (class_here() == CHAR_DIGIT) take();
    digits.last = length - 1;
  };
  const auto invalid = [&] {
    text[length] = '\0';
    compiler_state.line_buffer.column = column;
    syntax_error_at(column, LEX_ERROR_INVALID_CHARACTER);
  };
  // The constant begins with a digit or with a period that does not begin "..".
  bool point = true;
  if (class_here() != CHAR_PERIOD) {
    take_digits(number.integer);
    point = class_here() == CHAR_PERIOD && at(column + 1) != '.';
  }
  if (point) {
    take();
    if (class_here() == CHAR_DIGIT) {
      take_digits(number.fraction);
    } else if (!number.integer.present()) {
      invalid();
      return;
    }
  }
  if (LEX__upper(at(column)) == 'E') {
    take();
    const int32_t sign = class_here();
    if (sign == CHAR_PLUS || sign == CHAR_MINUS) {
      number.negative_exponent = sign == CHAR_MINUS;
      take();
    }
    if (class_here() != CHAR_DIGIT) {
      invalid();
      return;
    }
    take_digits(number.exponent);
  }
  text[length] = '\0';
  compiler_state.line_buffer.column = column;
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
