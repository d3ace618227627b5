// Declared names: the NUMBER, ENTITY and STRING statements, a name with its dimensions or
// subscripts, and entering a declared variable.
#include <cstring>

#include "compiler/declarations/declarations.h"
#include "compiler/declarations/declarations_internal.h"
#include "compiler/lexer/data_area.h"
#include "compiler/lexer/lexer.h"
#include "compiler/messages/vanter.h"
#include "compiler/module/module.h"
#include "compiler/symbols/symtab.h"

namespace {

constexpr int32_t KIND_FIRST_CODE = 199;  // code - 199: 1 NUMBER, 2 ENTITY, 3 STRING
constexpr int32_t KIND_NUMBER = 1;
constexpr int32_t KIND_ENTITY = 2;

constexpr int32_t RECORD_NUMBER = 21;
constexpr int32_t RECORD_NUM_ARRAY = 23;
constexpr int32_t RECORD_ENTITY = 25;
constexpr int32_t RECORD_ENT_ARRAY = 26;
constexpr int32_t RECORD_STRING = 27;
constexpr int32_t RECORD_STR_ARRAY = 31;

bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }

// A token that abandons the statement: ".." and the error token end it silently (the
// lexer has reported its own error), anything else is the error given.
bool abandon(int32_t error) {
  if (DECL__type() != TOKEN_RANGE && DECL__type() != TOKEN_ERROR)
    syntax_error_at(DECL__column() - 1, error);
  return false;
}

// A positive integer constant, or false.
bool positive_constant(int32_t* value) {
  if (DECL__type() != TOKEN_NUMBER) return false;
  *value = DECL__truncate(TOKEN_double(&compiler_state.token_record));
  return *value > 0;
}

// The parenthesized list after a name: positive integer constants, and with `ranges` also
// l..h pairs. False when the statement is abandoned.
bool bound_list(bool ranges, int32_t* count, int32_t* upper, int32_t* lower) {
  for (int32_t n = 0;; ++n) {
    DECL__next_token();
    int32_t low = 0;
    if (n == DECL_DIMENSION_MAXIMUM || !positive_constant(&low)) return abandon(DECL_ERROR_BAD_DIMENSION);
    int32_t high = low;
    DECL__next_token();
    if (ranges && DECL__type() == TOKEN_RANGE) {
      DECL__next_token();
      if (!positive_constant(&high)) return abandon(DECL_ERROR_BAD_DIMENSION);
      DECL__next_token();
    }
    lower[n] = low;
    upper[n] = high;
    if (DECL__type() == TOKEN_RIGHT_PARENTHESIS) {
      *count = n + 1;
      return true;
    }
    if (DECL__type() != TOKEN_COMMA) return abandon(DECL_ERROR_BAD_DIMENSION);
  }
}

// A name and its optional list; the name is left in the token text.
void name_with_bounds(bool ranges, int32_t* count, int32_t* upper, int32_t* lower, int32_t* status) {
  *count = 0;
  for (int32_t i = 0; i < DECL_DIMENSION_MAXIMUM; ++i) upper[i] = lower[i] = 0;
  *status = -1;
  if (DECL__next_token() != TOKEN_NAME) {
    abandon(DECL_ERROR_MISSING_NAME);
    return;
  }
  COMPILER_token_record& token = compiler_state.token_record;
  char name[TOKEN_NAME_LENGTH];
  std::memcpy(name, token.text, sizeof name);
  const COMPILER_line_buffer& line = compiler_state.line_buffer;
  const int32_t after_name = line.column;
  int32_t at = after_name;
  while (at < line.length && is_blank(static_cast<unsigned char>(line.text[at]))) ++at;
  // A "$" would read the next line: the name stands alone.
  bool listed = !(at < line.length && line.text[at] == '$');
  if (listed) {
    if (DECL__next_token() == TOKEN_RANGE) return;
    listed = DECL__type() == TOKEN_LEFT_PARENTHESIS;
    if (!listed) compiler_state.line_buffer.column = after_name;
  }
  if (listed && !bound_list(ranges, count, upper, lower)) return;
  std::memcpy(token.text, name, sizeof name);
  token.word[TOKEN_TYPE] = TOKEN_NAME;
  *status = 0;
}

// A dummy argument takes the declared type and dimensions and keeps its argument number.
void redeclare_dummy(int32_t type, int32_t count, const int32_t* dims, int32_t* status) {
  if (type == SYM_TYPE_STRING && count >= 1) type = SYM_TYPE_STR_ARRAY;
  if (type == SYM_TYPE_STR_ARRAY && count > 2) {
    syntax_error_at(DECL__column() - 1, DECL_ERROR_DUMMY_STRING);
    return;
  }
  int32_t* attributes = compiler_state.symbol_info.attributes;
  attributes[SYM_TYPE] = type;
  for (int32_t i = 0; i < DECL_DIMENSION_MAXIMUM; ++i) attributes[SYM_DIM1 + i] = dims[i];
  sym_store();
  *status = 0;
}

// Allocates a new variable and writes its data record; false for a type that is no variable.
bool allocate_variable(int32_t type, int32_t count, const int32_t* dims, int32_t* address) {
  switch (type) {
    case SYM_TYPE_ENTITY:
      DECL__write_object(&RECORD_ENTITY, 1);
      data_alloc(0, 1, 0, address);
      return true;
    case SYM_TYPE_NUMBER:
      DECL__write_object(&RECORD_NUMBER, 1);
      data_alloc(0, 2, 0, address);
      return true;
    case SYM_TYPE_ENT_ARRAY:
    case SYM_TYPE_NUM_ARRAY: {
      const int64_t n = DECL__product_of(dims, count);
      const bool numbers = type == SYM_TYPE_NUM_ARRAY;
      const int32_t record[] = {numbers ? RECORD_NUM_ARRAY : RECORD_ENT_ARRAY, DECL__held(n)};
      DECL__write_object(record, 2);
      DECL__alloc_words(numbers ? 2 * n : n, address);
      return true;
    }
    case SYM_TYPE_STRING: {
      const int32_t record[] = {RECORD_STRING, dims[0]};
      DECL__write_object(record, 2);
      data_alloc(dims[0], 2, 0, address);
      return true;
    }
    case SYM_TYPE_STR_ARRAY: {
      const int64_t n = DECL__product_of(dims, count - 1);
      const int32_t length = dims[count - 1];
      const int32_t record[] = {RECORD_STR_ARRAY, DECL__held(n), length};
      DECL__write_object(record, 3);
      DECL__alloc_words(n * DECL__string_words(length), address);
      return true;
    }
    default: return false;
  }
}

}  // namespace

void declared_name_parse(int32_t* count, int32_t* dims, int32_t* status) {
  int32_t lower[DECL_DIMENSION_MAXIMUM];
  name_with_bounds(false, count, dims, lower, status);
}

void data_target_parse(int32_t* count, int32_t* upper, int32_t* lower, int32_t* status) {
  name_with_bounds(true, count, upper, lower, status);
}

void declare_variable(int32_t type, int32_t count, const int32_t* dims, int32_t* status) {
  *status = -1;
  int32_t number = 0;
  sym_lookup(&number);
  const int32_t* found = compiler_state.symbol_info.attributes;
  const bool reused = number != 0 && DECL__is_reusable_type(found[SYM_TYPE]);
  if (number != 0 && !reused) {
    if (found[SYM_VALUE] >= 0 || found[SYM_DIM3] >= 0) {
      syntax_error_at(DECL__column() - 1, DECL_ERROR_REDECLARED);
      return;
    }
    redeclare_dummy(type, count, dims, status);
    return;
  }
  if (type == SYM_TYPE_STRING && count == 0) {
    syntax_error_at(DECL__column() - 1, DECL_ERROR_STRING_LENGTH);
    return;
  }
  // A string's last dimension is its length, which no module may carry above the maximum.
  const bool string = type == SYM_TYPE_STRING || type == SYM_TYPE_STR_ARRAY;
  if (string && dims[count - 1] > MODULE_STRING_LENGTH_MAXIMUM) {
    syntax_error_at(DECL__column() - 1, DECL_ERROR_BAD_DIMENSION);
    return;
  }
  int32_t address = 0;
  if (!allocate_variable(type, count, dims, &address)) return;
  const int32_t attributes[SYM_ATTRIBUTE_COUNT] = {type, address, dims[0], dims[1], dims[2]};
  if (reused) {
    std::memcpy(compiler_state.symbol_info.attributes, attributes, sizeof attributes);
    sym_store();
  } else {
    std::memcpy(compiler_state.token_record.word, attributes, sizeof attributes);
    sym_define();
  }
  *status = 0;
}

void number_declaration() {
  const int32_t kind = DECL__keyword_code() - KIND_FIRST_CODE;
  for (;;) {
    int32_t count = 0, status = 0;
    int32_t dims[DECL_DIMENSION_MAXIMUM];
    declared_name_parse(&count, dims, &status);
    if (status != 0) return;
    int32_t type = 0;
    if (kind == KIND_NUMBER) type = count > 0 ? SYM_TYPE_NUM_ARRAY : SYM_TYPE_NUMBER;
    else if (kind == KIND_ENTITY) type = count > 0 ? SYM_TYPE_ENT_ARRAY : SYM_TYPE_ENTITY;
    else type = count >= 2 ? SYM_TYPE_STR_ARRAY : SYM_TYPE_STRING;
    declare_variable(type, count, dims, &status);
    if (status != 0) return;
    const int32_t next = DECL__next_token();
    if (next == TOKEN_COMMA) continue;
    if (next != TOKEN_END && next != TOKEN_ERROR) syntax_error_at(DECL__column() - 1, DECL_ERROR_SYNTAX);
    return;
  }
}
