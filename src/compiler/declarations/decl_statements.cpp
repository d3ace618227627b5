// The pass-1 line dispatch, PROC and the options statement.
#include <cstring>

#include "compiler/declarations/declarations.h"
#include "compiler/declarations/declarations_internal.h"
#include "compiler/lexer/data_area.h"
#include "compiler/lexer/lexer.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"

namespace {

constexpr int32_t CODE_NUMBER_LAST = 202;  // NUMBER, ENTITY, STRING are 200 to 202
constexpr int32_t CODE_DATA = 203;
constexpr int32_t CODE_OPTIONS = 1028;
constexpr int32_t CODE_NO_IMPLICIT_OPTION = 990;

constexpr int32_t OPTIONS_GIVEN = 1 << 0;
constexpr int32_t OPTIONS_NO_IMPLICIT = 1 << 1;
constexpr int32_t OPTION_NAME_LIMIT = 32;  // the 32nd name is one too many

constexpr int32_t RECORD_ARGUMENT_BLOCK = 30;

// After a list item: true when "," continues the list; the end of the statement ends it,
// anything else is error 1.
bool list_continues() {
  const int32_t next = DECL__next_token();
  if (next == TOKEN_COMMA) return true;
  if (next != TOKEN_END && next != TOKEN_ERROR) syntax_error_at(DECL__column() - 1, DECL_ERROR_SYNTAX);
  return false;
}

// Enters dummy argument k from the name in the token, which sym_lookup has looked up.
void enter_argument(int32_t k, int32_t found_number) {
  const int32_t attributes[SYM_ATTRIBUTE_COUNT] = {SYM_TYPE_NUMBER, -k, 0, 0, -1};
  COMPILER_symbol_info& current = compiler_state.symbol_info;
  if (found_number > 0 && DECL__is_reusable_type(current.attributes[SYM_TYPE])) {
    std::memcpy(current.attributes, attributes, sizeof attributes);
    sym_store();
    return;
  }
  COMPILER_token_record& token = compiler_state.token_record;
  const int32_t scanned_type = found_number != 0 ? current.attributes[SYM_TYPE] : SYM_TYPE_NUMBER;
  std::memcpy(token.word, attributes, sizeof attributes);
  token.word[TOKEN_TYPE] = scanned_type;
  sym_define();
}

// The dummy arguments; returns how many were entered.
int32_t argument_list() {
  int32_t k = 0;
  do {
    if (DECL__next_token() != TOKEN_NAME) {
      if (DECL__type() != TOKEN_ERROR) syntax_error_at(DECL__column() - 1, DECL_ERROR_MISSING_NAME);
      return k;
    }
    int32_t number = 0;
    sym_lookup(&number);
    const int32_t value = compiler_state.symbol_info.attributes[SYM_VALUE];
    if (number < 0 && value >= -DECL_ARGUMENT_MAXIMUM && value <= -1) {
      syntax_error_at(DECL__column() - 1, DECL_ERROR_REPEATED_ARGUMENT);
      return k;
    }
    if (k == DECL_ARGUMENT_MAXIMUM) {
      compile_error(DECL_ERROR_TOO_MANY);
      return k;
    }
    enter_argument(++k, number);
  } while (list_continues());
  return k;
}

}  // namespace

void declaration_dispatch(int32_t* more) {
  DECL__clear_put_back();
  scan_operand();
  const int32_t type = DECL__type();
  if (type == TOKEN_END) return;
  if (type == SYM_TYPE_DECLARATION) {
    const int32_t code = DECL__keyword_code();
    if (code <= CODE_NUMBER_LAST) number_declaration();
    else if (code == CODE_DATA) data_statement();
    else if (code == CODE_OPTIONS) options_statement();
    else proc_statement();
  } else {
    *more = DECL_FIRST_EXECUTABLE;
  }
  compiler_state.statement_seen = 1;
}

void proc_statement() {
  if (compiler_state.statement_seen == 1) compile_error(DECL_ERROR_PROC_NOT_FIRST);
  compiler_state.proc_flag = 1;
  // The argument block matches the arguments entered, also when an error ended the list.
  const int32_t k = argument_list();
  compiler_state.argument_count = k;
  int32_t address = 0;
  data_alloc(0, 2 * k + 3, 0, &address);
  const int32_t record[] = {RECORD_ARGUMENT_BLOCK, 2 * k + 3};
  DECL__write_object(record, 2);
}

void options_statement() {
  compiler_state.option_bits |= OPTIONS_GIVEN;
  int32_t names = 0;
  do {
    int32_t number = 0;
    if (DECL__next_token() == TOKEN_NAME) sym_lookup(&number);
    if (number == 0) {
      if (DECL__type() != TOKEN_ERROR) syntax_error_at(DECL__column() - 1, DECL_ERROR_BAD_OPTION);
      return;
    }
    if (++names == OPTION_NAME_LIMIT) {
      compile_error(DECL_ERROR_TOO_MANY);
      return;
    }
    if (compiler_state.token_record.word[TOKEN_VALUE] == CODE_NO_IMPLICIT_OPTION)
      compiler_state.option_bits |= OPTIONS_NO_IMPLICIT;
  } while (list_continues());
}
