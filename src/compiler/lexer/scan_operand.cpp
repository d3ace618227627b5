// The operand scan: a token, then what the symbol tables know about it. Names become their
// symbols, new labels and undeclared names are entered, string literals get their data,
// keywords must be followed by a slash, and &names become EDA or GPA symbols.
#include "compiler/lexer/data_area.h"
#include "compiler/lexer/lexer.h"
#include "compiler/lexer/lexer_internal.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"
#include "core/mach/mach_words.h"
#include "services/fm/fm.h"

namespace {

constexpr int32_t SCAN_ERROR_MISSING_SLASH = 7;
constexpr int32_t SCAN_ERROR_MISSING_COLON = 8;
constexpr int32_t SCAN_ERROR_TOO_MANY_FIELDS = 71;
constexpr int32_t SCAN_ERROR_UNDEFINED_VARIABLE = 62;
constexpr int32_t SCAN_ERROR_UNDEFINED_GPA = 79;
constexpr int32_t SCAN_ERROR_TOO_MANY_LABELS = 109;

constexpr int32_t RECORD_NUMBER_VARIABLE = 21;  // object data records
constexpr int32_t RECORD_STRING_LITERAL = 28;
constexpr int32_t OPTIONS_GIVEN = 1 << 0;        // option_bits: an options statement was seen
constexpr int32_t OPTIONS_NO_IMPLICIT = 1 << 1;  // ... and forbade implicit declarations

// True while the first token after a condition is scanned.
bool SCAN__after_condition = false;

COMPILER_token_record& SCAN__token() { return compiler_state.token_record; }
int32_t& SCAN__column() { return compiler_state.line_buffer.column; }

void SCAN__set_token(int32_t type, int32_t value, int32_t word3) {
  COMPILER_token_record& token = SCAN__token();
  token.word[TOKEN_TYPE] = type;
  token.word[TOKEN_VALUE] = value;
  token.word[TOKEN_WORD3] = word3;
  token.word[TOKEN_WORD4] = 0;
  token.word[TOKEN_WORD5] = 0;
}

void SCAN__write_object_words(const int32_t* words, int32_t count) {
  fm_ftn_write_words(&COMPILER_OBJECT_SLOT, &count, words);
}

// The blanks before the column's next character are passed over when it is `wanted`.
bool SCAN__skip_if_next(unsigned char wanted) {
  int32_t at = SCAN__column();
  while (LEX__class_at(at) == CHAR_BLANK) ++at;
  if (LEX__at(at) != wanted) return false;
  SCAN__column() = at + 1;
  return true;
}

// After a keyword: "/" is taken, "," and the end of the statement are left for the caller.
void SCAN__keyword_slash() {
  const auto slash_taken = [] {
    if (compiler_state.interactive_flag == INTERACTIVE_PENDING) {
      compiler_state.interactive_flag = INTERACTIVE_YES;
    }
  };
  // The usual slash needs no token of its own: the column moves past it, and the current
  // character becomes it, as when it is scanned.
  if (SCAN__skip_if_next('/')) {
    compiler_state.line_buffer.current = '/';
    slash_taken();
    return;
  }
  const COMPILER_token_record keyword = SCAN__token();
  lex_next_token();
  const int32_t next = SCAN__token().word[TOKEN_TYPE];
  const int32_t column = SCAN__column();
  SCAN__token() = keyword;
  const bool at_statement_start = compiler_state.operand_stack_top <= OPSTACK_TOP_AFTER_BOTTOM;
  if (next == TOKEN_SLASH) {
    slash_taken();
    return;
  }
  if (next == TOKEN_END) return;  // the end token does not move the column
  const bool heads_statement = keyword.word[TOKEN_TYPE] != SYM_TYPE_DECLARATION && at_statement_start;
  if (next == TOKEN_COMMA && !heads_statement) {
    --SCAN__column();
    return;
  }
  const bool field_too_many = next == TOKEN_COMMA && SCAN__after_condition;
  syntax_error_at(column - 2, field_too_many ? SCAN_ERROR_TOO_MANY_FIELDS : SCAN_ERROR_MISSING_SLASH);
  LEX__error_token();
}

// A name found as the symbol `number`, whose type, value and dimensions the token holds.
void SCAN__found(int32_t number, bool label_allowed) {
  COMPILER_token_record& token = SCAN__token();
  int32_t& type = token.word[TOKEN_TYPE];
  if (type == SYM_TYPE_OPERATOR) {
    SCAN__set_token(-token.word[TOKEN_VALUE], number, 0);
  } else {
    token.word[TOKEN_VALUE] = number;
    if (type < 20) token.word[TOKEN_WORD3] = 0;
  }
  if (type == TOKEN_LABEL) {
    if (label_allowed && SCAN__skip_if_next(':')) return;
    int32_t definition = 0;
    sym_lookup_definitions(&definition);
    if (definition != 0 && label_allowed) {
      SCAN__found(definition, false);
      return;
    }
    syntax_error_at(SCAN__column(), SCAN_ERROR_MISSING_COLON);
    LEX__error_token();
    return;
  }
  if (lex_is_keyword_type(type)) SCAN__keyword_slash();
}

// "NAME:" makes a label: a known one is kept, otherwise a new one is entered.
void SCAN__label_definition() {
  ++SCAN__column();  // the colon
  int32_t number = 0;
  sym_lookup(&number);
  if (number != 0 && SCAN__token().word[TOKEN_TYPE] == TOKEN_LABEL) {
    SCAN__token().word[TOKEN_VALUE] = number;
    return;
  }
  const int32_t label = ++compiler_state.label_count;
  if (label > LABEL_MAXIMUM) compile_error(SCAN_ERROR_TOO_MANY_LABELS);
  SCAN__set_token(TOKEN_LABEL, 0, label);
  sym_define();
  SCAN__token().word[TOKEN_VALUE] = compiler_state.symbol_info.number;
}

// A name found nowhere is a NUMBER variable, unless the options forbid it.
void SCAN__implicit_number() {
  constexpr int32_t forbidden = OPTIONS_GIVEN | OPTIONS_NO_IMPLICIT;
  if ((compiler_state.option_bits & forbidden) == forbidden) {
    syntax_error_at(SCAN__column(), SCAN_ERROR_UNDEFINED_VARIABLE);
    LEX__error_token();
    return;
  }
  int32_t address = 0;
  data_alloc(0, 2, 0, &address);
  SCAN__write_object_words(&RECORD_NUMBER_VARIABLE, 1);
  SCAN__set_token(SYM_TYPE_NUMBER, address, 0);
  sym_define();
  SCAN__token().word[TOKEN_VALUE] = compiler_state.symbol_info.number;
}

void SCAN__name() {
  if (LEX__at(SCAN__column()) == ':') {
    SCAN__label_definition();
    return;
  }
  int32_t number = 0;
  sym_lookup(&number);
  if (number != 0) SCAN__found(number, true);
  else SCAN__implicit_number();
}

// A string literal gets its data: [maximum length, current length, characters].
void SCAN__string_literal() {
  COMPILER_token_record& token = SCAN__token();
  const int32_t length = token.literal.length;
  int32_t address = 0;
  data_alloc(length, 2, 0, &address);
  const int32_t record[] = {RECORD_STRING_LITERAL, length};
  SCAN__write_object_words(record, 2);
  fm_ftn_write_bytes(&COMPILER_OBJECT_SLOT, &length, token.literal.text);
  token.word[TOKEN_VALUE] = address;
  token.word[TOKEN_WORD3] = length;
}

}  // namespace

void gpa_name_lookup(int32_t symbol_class, int32_t* number) {
  const int32_t type = LEX__at(SCAN__column()) == '(' ? SYM_TYPE_EDA : SYM_TYPE_GPA;
  int32_t attributes[SYM_ATTRIBUTE_COUNT];
  symtab_lookup_class(symbol_class, type, SCAN__token().text, number, attributes);
  if (*number == 0) return;
  if (type == SYM_TYPE_EDA) {
    SCAN__set_token(SYM_TYPE_EDA, *number, 0);
    return;
  }
  constexpr int32_t low_byte = 0;
  constexpr int32_t high_byte = 8;
  constexpr int32_t byte_width = 8;
  const int32_t* dim2 = &attributes[SYM_DIM2];
  COMPILER_token_record& token = SCAN__token();
  token.word[TOKEN_TYPE] = SYM_TYPE_GPA;
  token.word[TOKEN_VALUE] = attributes[SYM_VALUE];
  token.word[TOKEN_WORD3] = mbtout_(dim2, &low_byte, &byte_width);
  token.word[TOKEN_WORD4] = mbtout_(dim2, &high_byte, &byte_width);
  token.word[TOKEN_WORD5] = attributes[SYM_DIM3];
}

void scan_operand_after_condition() {
  SCAN__after_condition = true;
  scan_operand();
  SCAN__after_condition = false;
}

void scan_operand() {
  lex_next_token();
  switch (SCAN__token().word[TOKEN_TYPE]) {
    case TOKEN_NAME: SCAN__name(); return;
    case TOKEN_STRING: SCAN__string_literal(); return;
    case TOKEN_GPA_NAME: {
      int32_t number = 0;
      gpa_name_lookup(SYM_CLASS_EDA_GPA, &number);
      if (number == 0) {
        syntax_error_at(SCAN__column(), SCAN_ERROR_UNDEFINED_GPA);
        LEX__error_token();
      }
      return;
    }
    default: return;
  }
}
