// Code generator (pass 3): the intermediate code of pass 2 becomes the code of the VELT
// virtual machine. Every operand an instruction produces goes on the pass-3 operand stack as
// a (type, value) pair; every operator pops the pairs it needs, checks their types, emits VM
// code and pushes the pair of its result. Code and data go to the object work file as object
// records; program counter and data size advance with them.
//
// The operand stack is compiler_state.operand_stack, 1-based: operand_stack_top is the next
// free word, words 1 and 2 hold the bottom pair (CG_BOTTOM, 0), which is never popped.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "services/module_format/object_record.h"

// ---- Operand types (type word of a pair) -------------------------------------------------

inline constexpr int32_t CG_BOTTOM = 1;
inline constexpr int32_t CG_NUM_VALUE = 2;
inline constexpr int32_t CG_NUM_ADDRESS = 3;
inline constexpr int32_t CG_NUM_TEMP_ADDRESS = 4;  // temporary or constant in the data area
inline constexpr int32_t CG_NUM_ARRAY = 5;         // value word: element count
inline constexpr int32_t CG_ENT_VALUE = 6;
inline constexpr int32_t CG_ENT_ADDRESS = 7;
inline constexpr int32_t CG_ENT_TEMP_ADDRESS = 8;
inline constexpr int32_t CG_ENT_ARRAY = 9;
inline constexpr int32_t CG_STR_VALUE = 10;
inline constexpr int32_t CG_STR_ADDRESS = 11;
inline constexpr int32_t CG_STR_TEMP_ADDRESS = 12;  // temporary or literal
inline constexpr int32_t CG_LABEL = 13;             // value word: symbol number
inline constexpr int32_t CG_DEFINITIONS_VALUE = 14;
inline constexpr int32_t CG_MARKER = 15;
inline constexpr int32_t CG_NUM_VECTOR = 16;  // value word: length, negative = at most
inline constexpr int32_t CG_GPA_NUMBER = 17;
inline constexpr int32_t CG_GPA_NUM_ARRAY = 18;
inline constexpr int32_t CG_GPA_ENTITY = 19;
inline constexpr int32_t CG_GPA_STRING = 21;
inline constexpr int32_t CG_SUBRANGE = 24;
inline constexpr int32_t CG_NUM_SECTION = 25;
inline constexpr int32_t CG_NUM_VECTOR_ARGUMENT = 26;
inline constexpr int32_t CG_ENT_SECTION = 27;
inline constexpr int32_t CG_ENT_ARRAY_ARGUMENT = 28;  // counted among the entity operands
inline constexpr int32_t CG_STR_ARRAY = 30;
inline constexpr int32_t CG_STR_SECTION = 31;
inline constexpr int32_t CG_STR_ARRAY_ARGUMENT = 32;
inline constexpr int32_t CG_EDA_NUMBER = 34;
inline constexpr int32_t CG_EDA_VECTOR = 35;
inline constexpr int32_t CG_BOOLEAN = 36;
inline constexpr int32_t CG_EDA_STRING = 37;
inline constexpr int32_t CG_FILL_ENTITY = 38;
inline constexpr int32_t CG_FILL_NUMBER = 39;
inline constexpr int32_t CG_FILL_STRING = 40;
inline constexpr int32_t CG_PASS_MARKER_VALUE = -999;  // value word of a GPA target's marker

// ---- VM opcodes ---------------------------------------------------------------------------

// clang-format off
enum CG_vm_opcode : int32_t {
  VM_LLN = 10, VM_PA, VM_PNI, VM_PN, VM_PE, VM_PS, VM_PNPA, VM_PEPA, VM_PSPA, VM_NASS,
  VM_EASS = 20, VM_SASS, VM_NEG, VM_ADD, VM_SUB, VM_MULT, VM_DIV, VM_EXP, VM_CON, VM_NS,
  VM_ES = 30, VM_NSA, VM_ESA, VM_PNAV, VM_PEAV, VM_PNAA, VM_PEAA, VM_DEND, VM_PNIS, VM_EOP,
  VM_VASS = 40, VM_VADD, VM_VSUB, VM_VNEG, VM_VSTO, VM_PI, VM_POPI, VM_SS, VM_SSA, VM_PSAV,
  VM_PSAA = 50, VM_SSR, VM_PUSHA, VM_PVPNA, VM_PVPEA, VM_PVPSA, VM_PNAPV, VM_PEAPV, VM_PSAPV,
  VM_PNAPA, VM_PEAPA = 60, VM_PSAPA, VM_EDAR, VM_EDAWN, VM_PNS, VM_EDAWNA, VM_BOP, VM_NUMREL,
  VM_ENTREL, VM_STRREL, VM_VECREL = 70, VM_EDARS, VM_EDAWS
};
// clang-format on
inline constexpr int32_t VM_FIRST_OPCODE = VM_LLN;
inline constexpr int32_t VM_LAST_OPCODE = VM_EDAWS;
inline constexpr int32_t VM_FIRST_DEFINITIONS_CODE = 100;  // codes of definitions entries
inline constexpr int32_t VM_CODE_PASS = 233;
inline constexpr int32_t VM_CODE_GET = 234;

// ---- State shared with the statement handlers ---------------------------------------------

struct CODEGEN_statement_state {
  int32_t start_address;  // program counter at the statement's LLN
  int32_t defined_label;  // symbol number of the label defined at this statement, 0 none
};
extern CODEGEN_statement_state codegen_statement_state;

// Start of pass 3: string temporaries unallocated, no label defined at the statement.
void codegen_pass_start();
// Tests: the statement state as at process start.
void CODEGEN__reset_statement();

// ---- The record loop ------------------------------------------------------------------------

// Record kinds of codegen_next_record.
inline constexpr int32_t CG_RECORD_END = 1;
inline constexpr int32_t CG_RECORD_LABEL = 2;
inline constexpr int32_t CG_RECORD_STATEMENT = 3;

// Reads the next record's kind; a label record's symbol number becomes the current symbol
// number; a statement record's line starts the statement (LLN, empty operand stack).
void codegen_next_record(int32_t* kind);
// The current symbol (a label) becomes the label defined at this statement. When it has no
// address yet it gets `address` and is stored; a source label that has one is error 64, a
// generated one is left as it is. label_define uses the program counter.
void label_define_at(int32_t address);
void label_define();
// The current statement's instructions, up to and including its end instruction.
void codegen_statement();
// After the last statement: open blocks and loops, undefined labels, EOP and the end record.
void compile_end_checks();

// ---- Emitting -----------------------------------------------------------------------------

void code_emit(int32_t word);
// a >= 0: [3, a]; a dummy argument -k: [6, 2k + 1]. Two code words.
void code_emit_data_ref(int32_t address);
void code_emit_op_ref(int32_t opcode, int32_t address);
void code_emit_counted(int32_t n, const int32_t* list);
void code_emit_label_ref(int32_t label_number);  // [2, k], two code words
void code_emit_call_ref(int32_t entry);          // [4, e], four code words
void code_emit_double(double value);             // [5, double], two code words
// Any object record (data records included), written as it stands.
void object_write_words(const int32_t* words, int32_t count);

// ---- Operand stack and reading ahead ------------------------------------------------------

void stack_push_pair(int32_t type, int32_t value);
// The n pairs from the top down must have the types list[0], list[1], ...; then they are
// popped and the result is true, else nothing is popped.
bool stack_pop_types(int32_t n, const int32_t* list);
void stack_pop_if(int32_t type, bool* found, int32_t* value);
// status 0 when popped (position: 1-based index of the type in the list), else 1.
void stack_pop_one_of(int32_t n, const int32_t* list, int32_t* type, int32_t* value, int32_t* position,
                      int32_t* status);
// Single words from the top down: top value, top type, next value, next type ...
bool stack_pop_words(int32_t n, const int32_t* list);
// Reads n instructions ahead; they stay consumed only when their opcodes are the list.
bool ic_match_next(int32_t n, const int32_t* opcodes);
// The next instruction into the current instruction record (compiler_state.token_record).
void ic_read_next();

// ---- Temporaries ------------------------------------------------------------------------------

inline constexpr int32_t CG_STRING_TEMP_COUNT = 15;
inline constexpr int32_t CG_STRING_TEMP_LENGTH = L_SPEC;
void string_temp_alloc(int32_t* address);
void vector_temp_alloc(int32_t n, int32_t* address);  // 1 + 2n words, record [32, n]

// ---- Helpers -----------------------------------------------------------------------------------

int32_t array_size(int32_t n, const int32_t* dims);
int32_t array_offset(int32_t n, const int32_t* dims, const int32_t* subscripts);
int32_t line_number_mod(double line);
// Lengths with positive = exact, negative = at most; false on a mismatch.
bool vector_length_merge(int32_t a, int32_t b, int32_t* merged);
void pass_get_code(int32_t c, int32_t* code);
// The integer value of GPA constant c; false when the table has none (the definitions
// file and this table must agree: velt_definitions refuses a constant without a value).
bool gpa_constant_value(int32_t c, int32_t* value);
