// The code generator's routines that the grammar interpreter and the statement handlers
// call, in the least form they need: emitting code words and references into the object
// work file, pushing operand pairs, reading ahead in the intermediate file, defining labels,
// and the per-statement state that the statement translator keeps. The code generator
// module takes these over when it is written.
#pragma once

#include <cstdint>

// Object code records.
inline constexpr int32_t OBJECT_RECORD_CODE = 1;
inline constexpr int32_t OBJECT_RECORD_LABEL_REF = 2;
inline constexpr int32_t OBJECT_RECORD_DATA_REF = 3;
inline constexpr int32_t OBJECT_RECORD_CALL_REF = 4;
inline constexpr int32_t OBJECT_RECORD_ARGUMENT_REF = 6;

// The statement translator's state for the statement in progress.
struct CODEGEN_statement_state {
  int32_t start_address;  // program counter at the statement's LLN
  int32_t defined_label;  // symbol number of the label defined at this statement, 0 none
};
extern CODEGEN_statement_state codegen_statement;

// Record [1, word]; program counter + 1. The counter leaving the int32 range is error 106.
void code_emit(int32_t word);
// Address a >= 0: [3, a]; a dummy argument -k: [6, 2k + 1]. Program counter + 2.
void code_emit_data_ref(int32_t address);
// [2, label number], 2 code words.
void code_emit_label_ref(int32_t label_number);
// [4, call-table entry], 4 code words.
void code_emit_call_ref(int32_t entry);
// Data records go to the object work file as they stand.
void object_write_words(const int32_t* words, int32_t count);

// Pushes (type, value) on the operand stack; a full stack is error 104 and stores nothing.
void stack_push_pair(int32_t type, int32_t value);

// Reads n instructions ahead into a record of its own; when their opcodes equal the list
// they stay consumed (true), else the read position is restored (false).
bool ic_match_next(int32_t n, const int32_t* opcodes);

// The current symbol (a label) becomes the label defined at this statement; an address of
// 0 becomes `address` and the symbol is stored; a source label that already has one is
// error 64, a generated one is left as it is. label_define uses the program counter.
void label_define_at(int32_t address);
void label_define();

// Tests: the statement state as at process start.
void CODEGEN__reset_statement();
