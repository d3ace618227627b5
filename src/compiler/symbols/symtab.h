// Symbol tables: the definitions table (the language as loaded from the definitions file,
// entries 1 to 3640, built once per run) and the program table (the current program's
// variables, arrays, dummy arguments and labels, entries -1 to -3640, cleared for every
// program). Both are chained hash tables of 419 buckets over the first 6 name bytes;
// entries are never deleted, so entry order is insertion order.
//
// Names are 6 bytes, upper case, blank-padded. Attributes are five words: type, value,
// dim1, dim2, dim3 (the SYM_* indexes of compiler/state/compiler_state.h).
#pragma once

#include <cstdint>

#include "compiler/state/compiler_state.h"

inline constexpr int32_t SYM_TABLE_CAPACITY = 3640;
inline constexpr int32_t SYM_BUCKET_COUNT = 419;
inline constexpr int32_t SYM_NAME_LENGTH = 6;
inline constexpr int32_t SYM_WALK_END = -1;  // cursor after the last entry

// Symbol types.
inline constexpr int32_t SYM_TYPE_EDA = 4;
inline constexpr int32_t SYM_TYPE_ENTITY = 22;
inline constexpr int32_t SYM_TYPE_ENT_ARRAY = 23;
inline constexpr int32_t SYM_TYPE_NUMBER = 24;
inline constexpr int32_t SYM_TYPE_NUM_ARRAY = 25;
inline constexpr int32_t SYM_TYPE_LISTED_STR_ARRAY = 26;
inline constexpr int32_t SYM_TYPE_STRING = 27;
inline constexpr int32_t SYM_TYPE_LABEL = 28;
inline constexpr int32_t SYM_TYPE_DECLARATION = 30;
inline constexpr int32_t SYM_TYPE_GPA = 32;
inline constexpr int32_t SYM_TYPE_STR_ARRAY = 33;
inline constexpr int32_t SYM_TYPE_OPERATOR = 34;
inline constexpr int32_t SYM_CLASS_EDA_GPA = 4;  // dim1 of EDA and GPA entries

// One entry: 9 words.
struct symbol_entry {
  int32_t link;  // next entry of the bucket, 0 at the end of the chain
  char name[SYM_NAME_BYTES];
  int32_t attributes[SYM_ATTRIBUTE_COUNT];
};

// ---- Table level ------------------------------------------------------------------------

void symtab_init_definitions();  // also sets the run-wide definitions_loaded
void symtab_init_program();
void symtab_hash(const char* name, int32_t* bucket);  // 1 to 419
// Append an entry; a full table is error 105 and leaves *number unchanged.
void symtab_insert_definition(const char* name, const int32_t* attributes, int32_t* number);
void symtab_insert_program(const char* name, const int32_t* attributes, int32_t* number);
// Entry access by number, either table by its sign. A number that names no entry reads as
// a blank name, link 0 and zero attributes, and is never written.
void symtab_read_entry(int32_t number, char* name, int32_t* link, int32_t* attributes);
void symtab_write_entry(int32_t number, const char* name, const int32_t* attributes);
void symtab_get_link(int32_t number, int32_t* link);
// Lookups: *number 0 when not found; every entry visited becomes the current symbol.
// A found entry's value comes back positive; an interactive (negative-valued) entry sets
// interactive_flag to -1 unless it is already 1. The definitions lookup passes over the
// EDA and GPA symbols, which only the class lookup finds.
void symtab_lookup_program(const char* name, int32_t* number, int32_t* attributes);
void symtab_lookup_definitions(const char* name, int32_t* number, int32_t* attributes);
void symtab_lookup_class(int32_t symbol_class, int32_t type, const char* name, int32_t* number,
                         int32_t* attributes);
// Walks by position: the cursor starts at 0 and is SYM_WALK_END after the last entry
// (then *number is 0 and nothing else is written).
void symtab_next_program(int32_t* cursor, char* name, int32_t* attributes, int32_t* number);
void symtab_next_definition(int32_t* cursor, char* name, int32_t* attributes, int32_t* number);

// ---- Current symbol (compiler_state.symbol_info and token_record) -------------------------

void sym_fetch();      // symbol_info from the entry of its number
void sym_fetch_abs();  // from program entry -|number|, which becomes the current number
// A positive current number: insert symbol_info into the program table (counted);
// otherwise rewrite the program entry of that number.
void sym_store();
// Enter the token's name and words 1 to 5 as a program symbol, which becomes current;
// counted when it is a variable, array or label.
void sym_define();
// The token's name in the program table, then the definitions table; when found, the
// token's words 1 to 5 become the symbol's type, absolute value and dimensions.
void sym_lookup(int32_t* number);
void sym_lookup_definitions(int32_t* number);
// The next entry by position into symbol_info; a program entry is reported by its position
// as a positive number (1 for entry -1), which sym_fetch_abs finds again.
void sym_next(int32_t* cursor);
void sym_next_definition(int32_t* cursor);
// 1 when the current symbol's name begins with a blank or a digit (a name the compiler
// made up), else 0.
int32_t sym_is_generated();

// True for a type that the symbol listing and the module's symbol section count.
constexpr bool SYM_is_listed_type(int32_t type) {
  return (type >= SYM_TYPE_ENTITY && type <= SYM_TYPE_LABEL) || type == SYM_TYPE_STR_ARRAY;
}

// Tests: both tables empty (definitions_loaded is the run-wide state's, reset by vant_init).
void SYM__reset_tables();
