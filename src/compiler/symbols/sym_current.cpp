// The current-symbol routines: they move entries between the tables and the shared
// current symbol and token.
#include <algorithm>
#include <cstring>
#include <cstdlib>

#include "compiler/symbols/symtab_internal.h"

namespace {

COMPILER_symbol_info& SYM__current() { return compiler_state.symbol_info; }

void SYM__fetch_number(int32_t number) {
  COMPILER_symbol_info& current = SYM__current();
  current.number = number;
  int32_t link = 0;
  SYM__read_entry(number, current.name, &link, current.attributes);
}

// Token words 1 to 5 from a found symbol: type, absolute value, dimensions.
void SYM__token_from(const int32_t* attributes) {
  SYM__copy_attributes(attributes, compiler_state.token_record.word);
}

void SYM__walk(bool program, int32_t* cursor) {
  COMPILER_symbol_info& current = SYM__current();
  char name[SYM_NAME_BYTES];
  int32_t attributes[SYM_ATTRIBUTE_COUNT];
  int32_t number = 0;
  if (program) symtab_next_program(cursor, name, attributes, &number);
  else symtab_next_definition(cursor, name, attributes, &number);
  if (number == 0) return;
  // The number is kept positive even for a program entry, so sym_fetch_abs, not sym_fetch, reads
  // that entry back.
  current.number = std::abs(number);
  std::memcpy(current.name, name, SYM_NAME_BYTES);
  std::copy_n(attributes, SYM_ATTRIBUTE_COUNT, current.attributes);
}

}  // namespace

void sym_fetch() { SYM__fetch_number(SYM__current().number); }

// Reads a program entry whichever sign the number has: 7 and -7 both fetch -7, and the current
// number becomes -7. INT32_MIN is passed on unchanged, because std::abs cannot represent its
// opposite.
void sym_fetch_abs() {
  const int32_t number = SYM__current().number;
  SYM__fetch_number(number == INT32_MIN ? number : -std::abs(number));
}

// A positive number stands for a definitions entry, so the symbol is inserted into the program
// table; zero or a negative number is written in place. The insertion can overwrite the number, so
// the old one is kept to compare: 12 becoming -3 raises symbol_count, 12 staying 12 does not.
void sym_store() {
  COMPILER_symbol_info& current = SYM__current();
  if (current.number > 0) {
    const int32_t before = current.number;
    symtab_insert_program(current.name, current.attributes, &current.number);
    if (current.number != before) ++compiler_state.symbol_count;
  } else {
    symtab_write_entry(current.number, current.name, current.attributes);
  }
}

void sym_define() {
  COMPILER_symbol_info& current = SYM__current();
  const COMPILER_token_record& token = compiler_state.token_record;
  int32_t number = 0;
  symtab_insert_program(token.text, token.word, &number);
  if (number == 0) return;  // the table is full: error 105 was reported
  // Blanks go in first so that the bytes after the copied name keep nothing of an earlier symbol.
  std::memset(current.name, ' ', SYM_NAME_BYTES);
  std::memcpy(current.name, token.text, SYM_NAME_LENGTH);
  std::copy_n(token.word, SYM_ATTRIBUTE_COUNT, current.attributes);
  current.number = number;
  if (SYM_is_listed_type(token.word[TOKEN_TYPE])) ++compiler_state.symbol_count;
}

// Program symbols are tried first, so one hides a definitions entry of the same name. When both
// lookups give 0, the token words stay as they were.
void sym_lookup(int32_t* number) {
  int32_t attributes[SYM_ATTRIBUTE_COUNT];
  const char* name = compiler_state.token_record.text;
  symtab_lookup_program(name, number, attributes);
  if (*number == 0) symtab_lookup_definitions(name, number, attributes);
  if (*number != 0) SYM__token_from(attributes);
}

void sym_lookup_definitions(int32_t* number) {
  int32_t attributes[SYM_ATTRIBUTE_COUNT];
  symtab_lookup_definitions(compiler_state.token_record.text, number, attributes);
  if (*number != 0) SYM__token_from(attributes);
}

void sym_next(int32_t* cursor) { SYM__walk(true, cursor); }

void sym_next_definition(int32_t* cursor) { SYM__walk(false, cursor); }

// Tests the current symbol's name, so the symbol must have been fetched, walked to or defined
// before the call.
int32_t sym_is_generated() {
  const char first = SYM__current().name[0];
  return first == ' ' || (first >= '0' && first <= '9') ? 1 : 0;
}
