// The compiler's shared state: the one record through which all passes of one compile
// talk to each other (the compiler keeps no state in objects). One instance per process;
// the compile entry and the start of pass 1 reset it for every program.
//
// Run-wide records that outlive a program (listing_mode, definitions_loaded,
// sys_parameters) are the driver's, in services/state/state.h; the symbol tables are the
// symbol module's (compiler/symbols/symtab.h).
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "services/module_format/module_format.h"
#include "services/state/state.h"

// ---- Files of one compile ------------------------------------------------------------

inline constexpr int32_t COMPILER_SOURCE_TYPE = MODULE_SOURCE_TYPE;
// The work files by slot, and by file number: the unit base plus the offset.
inline constexpr int32_t COMPILER_INTERMEDIATE_SLOT = FM_TABLE_SLOT;  // intermediate code
inline constexpr int32_t COMPILER_INTERMEDIATE_OFFSET = FM_TABLE_OFFSET;
inline constexpr int32_t COMPILER_OBJECT_SLOT = FM_CODE_SLOT;  // object work file
inline constexpr int32_t COMPILER_OBJECT_OFFSET = FM_CODE_OFFSET;
inline constexpr int32_t COMPILER_DEFINITIONS_SLOT = 13;  // language definitions file
inline constexpr int32_t COMPILER_DEFINITIONS_FILE = 8;

// ---- Values of the state words ---------------------------------------------------------

inline constexpr int32_t COMPILER_MODULE_REVISION = MODULE_REVISION;
inline constexpr int32_t SOURCE_STATE_LINE = 3;  // a line was read
inline constexpr int32_t SOURCE_STATE_END = 2;   // end of source

// interactive_flag: 0 plain; -1 the last lookup found an interactive entry; 1 the module
// is interactive.
inline constexpr int32_t INTERACTIVE_PENDING = -1;
inline constexpr int32_t INTERACTIVE_YES = 1;

inline constexpr int32_t SOURCE_LINE_MAXIMUM = 80;  // longer lines are error 108
inline constexpr int32_t LABEL_MAXIMUM = 1000;

// ---- Current line and token --------------------------------------------------------------

// The current source line, ended by a zero byte, and the scan position in it.
struct COMPILER_line_buffer {
  char text[SOURCE_LINE_MAXIMUM + 1];
  int32_t length;   // characters before the zero byte
  int32_t column;   // 0-based scan column
  int32_t current;  // character at the scan column, upper-cased (lex_char_class)
};

// Indexes of the five token words; they line up with the symbol attributes
// (type, value, dim1, dim2, dim3) so that a token's words 1 to 5 copy straight into them.
inline constexpr int32_t TOKEN_TYPE = 0;
inline constexpr int32_t TOKEN_VALUE = 1;
inline constexpr int32_t TOKEN_WORD3 = 2;
inline constexpr int32_t TOKEN_WORD4 = 3;
inline constexpr int32_t TOKEN_WORD5 = 4;
inline constexpr int32_t TOKEN_WORD_COUNT = 5;

inline constexpr int32_t TOKEN_TEXT_BYTES = SOURCE_LINE_MAXIMUM + 4;
inline constexpr int32_t TOKEN_NAME_LENGTH = 6;

// The current token of pass 2 (and, in pass 3, the current intermediate instruction).
// A numeric constant keeps its double in words 2 and 3 (TOKEN_set_double).
struct COMPILER_token_record {
  int32_t word[TOKEN_WORD_COUNT];
  // A name: 6 characters, blank-padded, upper case. A number: its characters as typed,
  // zero-terminated.
  char text[TOKEN_TEXT_BYTES];
  // A string literal: its characters as typed (its length is also in word 3).
  CMSG literal;
};

// ---- Current symbol ----------------------------------------------------------------------

inline constexpr int32_t SYM_NAME_BYTES = 12;  // 6 used
inline constexpr int32_t SYM_ATTRIBUTE_COUNT = 5;
// Indexes of the five attributes.
inline constexpr int32_t SYM_TYPE = 0;
inline constexpr int32_t SYM_VALUE = 1;
inline constexpr int32_t SYM_DIM1 = 2;
inline constexpr int32_t SYM_DIM2 = 3;
inline constexpr int32_t SYM_DIM3 = 4;

// The symbol last fetched or looked up: positive numbers are definitions entries,
// negative numbers program entries.
struct COMPILER_symbol_info {
  int32_t number;
  char name[SYM_NAME_BYTES];
  int32_t attributes[SYM_ATTRIBUTE_COUNT];
};

// ---- Parser and code generator records -------------------------------------------------

// 208 words shared by the pass-2 operator stack (entries of 5 words) and the pass-3 operand
// stack (pairs). operand_stack_top is the 1-based index of the next free word in both.
inline constexpr int32_t OPERAND_STACK_WORDS = 208;
inline constexpr int32_t OPSTACK_ENTRY_WORDS = 5;
// operand_stack_top in pass 2 when only the bottom entry is on the stack.
inline constexpr int32_t OPSTACK_TOP_AFTER_BOTTOM = 1 + OPSTACK_ENTRY_WORDS;
// Call table: word 1 the entry count, then the entries; at most 1000 words are written.
inline constexpr int32_t CALL_TABLE_WORDS = 1001;
inline constexpr int32_t CALL_TABLE_FIRST_FREE = 2;

// A (block, word) position of 512-word blocks.
struct COMPILER_position {
  int32_t block;
  int32_t word;
};

struct COMPILER_state {
  CMSG program_name;  // file specification of the program without extension
  int32_t source_channel;
  int32_t error_count;  // errors of the program
  int32_t fatal_flag;
  int32_t module_revision;
  int32_t interactive_flag;
  COMPILER_line_buffer line_buffer;
  int32_t line_count;
  double line_number;  // line_count as a double
  int32_t source_state;
  int32_t source_failure;  // the status of a failed read of the source, which ended it; else 0
  int32_t pushback_flag;
  int32_t statement_seen;
  int32_t executable_seen;
  int32_t program_counter;
  int32_t data_size;
  int32_t label_count;
  int32_t symbol_count;
  int32_t argument_count;
  int32_t proc_flag;
  int32_t option_bits;
  int32_t call_table[CALL_TABLE_WORDS];  // index 0 is word 1, the entry count
  int32_t call_table_next_free;          // 1-based word index
  COMPILER_position object_end;
  COMPILER_position intermediate_end;  // just after the end record: where pass 3's input ends
  COMPILER_token_record token_record;
  COMPILER_symbol_info symbol_info;
  int32_t operand_stack[OPERAND_STACK_WORDS];
  int32_t operand_stack_top;
  int32_t argument_base;  // pass 3: stack index of the argument pair being examined
  int32_t last_instruction[TOKEN_WORD_COUNT];
  int32_t statement_instruction_count;
};

extern COMPILER_state compiler_state;

// The per-program reset of pass 1 (compile_open_files): counters, call table, line buffer,
// an empty operand stack and the statement flags. The compile entry's own words (program name, source
// channel, error count, fatal, pushback and interactive flags, revision) are left alone.
void compiler_state_reset_program();

// Tests: the whole record as at process start.
void COMPILER__reset_state();

// The double of a numeric-constant token, kept in words 2 and 3.
void TOKEN_set_double(COMPILER_token_record* token, double value);
double TOKEN_double(const COMPILER_token_record* token);
