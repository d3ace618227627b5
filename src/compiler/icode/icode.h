// Intermediate code: the file through which pass 2 hands every executable statement to
// pass 3, as postfix instructions of five 32-bit words, and the folding of constant
// expressions while they are written.
//
// The file is work file COMPILER_INTERMEDIATE_OFFSET + unit base on slot
// COMPILER_INTERMEDIATE_SLOT (compiler_state.h). For each executable statement, in source
// order, it holds:
//   - at most one label record [IC_RECORD_LABEL, label symbol number];
//   - the statement record [IC_RECORD_STATEMENT] and the line number as a double;
//   - the statement's instructions, the last one with opcode IC_OP_END_OF_STATEMENT;
// and, after the last statement, the end record [IC_RECORD_END]. An instruction with opcode
// IC_OP_CALL_NAME is followed by the name's length L (at most IC_CALL_NAME_MAXIMUM) and its
// L characters packed four to a word.
//
// The count of the current statement's instructions is compiler_state's
// statement_instruction_count, the last instruction written its last_instruction; the
// position just after the statement record is kept here.
#pragma once

#include <cstdint>

#include "compiler/state/compiler_state.h"

inline constexpr int32_t IC_INSTRUCTION_WORDS = TOKEN_WORD_COUNT;  // [opcode, op1 .. op4]
inline constexpr int32_t IC_CALL_NAME_MAXIMUM = 30;

// Record kind words at statement boundaries.
inline constexpr int32_t IC_RECORD_END = 1;
inline constexpr int32_t IC_RECORD_LABEL = 2;
inline constexpr int32_t IC_RECORD_STATEMENT = 3;

// Opcodes with a meaning of their own. Operands carry their token type as opcode (21 a
// numeric constant with its double in op1 and op2, 24 a NUMBER, ...); keywords and operators
// of the definitions file carry their symbol type.
inline constexpr int32_t IC_OP_END_OF_STATEMENT = 1;
inline constexpr int32_t IC_OP_POWER = 8;
inline constexpr int32_t IC_OP_MULTIPLY = 9;
inline constexpr int32_t IC_OP_DIVIDE = 10;
inline constexpr int32_t IC_OP_ADD = 11;
inline constexpr int32_t IC_OP_SUBTRACT = 12;
inline constexpr int32_t IC_OP_ASSIGN = 13;
inline constexpr int32_t IC_OP_SUBSCRIPT_END = 15;  // also the operand-stack code of a subscript entry
inline constexpr int32_t IC_OP_NEGATION = 16;
inline constexpr int32_t IC_OP_MARK = 18;
inline constexpr int32_t IC_OP_VECTOR_ARGUMENT = 19;
inline constexpr int32_t IC_OP_CALL_NAME = 20;
inline constexpr int32_t IC_OP_CONSTANT = 21;
inline constexpr int32_t IC_OP_NUMBER = 24;
inline constexpr int32_t IC_OP_EMPTY_ARGUMENT = 31;
inline constexpr int32_t IC_OP_ARGUMENT_END = -2;
inline constexpr int32_t IC_OP_RELATION = -3;
inline constexpr int32_t ic_subrange = -1;  // opcode of the subrange operator ".."

// One instruction as it stands in the file.
struct ic_instruction {
  int32_t word[IC_INSTRUCTION_WORDS];
};

// The fixed instructions.
inline constexpr ic_instruction ic_end_of_statement{{IC_OP_END_OF_STATEMENT, 0, 0, 0, 0}};
inline constexpr ic_instruction ic_mark{{IC_OP_MARK, 64, 0, 0, 0}};
inline constexpr ic_instruction ic_vector_argument{{IC_OP_VECTOR_ARGUMENT, 38, 0, 0, 0}};
inline constexpr ic_instruction ic_call_name{{IC_OP_CALL_NAME, 0, 0, 0, 0}};
inline constexpr ic_instruction ic_empty_argument{{IC_OP_EMPTY_ARGUMENT, 37, 0, 0, 0}};
inline constexpr ic_instruction ic_argument_end{{IC_OP_ARGUMENT_END, 33, 0, 0, 0}};

// Writes one instruction (five words) at the current position of the intermediate file,
// folding it into the constants before it where it can: binary arithmetic on two constants
// and the negation of a constant are computed here, a subrange inside a subscript sets the
// subscript entry's element count (the operand-stack top). Opcodes -7, -8, -9, below -9 and
// above 33 are written shifted by 14. Updates the instruction count and the last instruction.
void ic_emit(const int32_t* instruction);
// Moves forward over n instructions from the current position, with the name trailer of
// every call-name instruction among them.
void ic_skip(int32_t n);

// Pass 2's records. The statement record also starts the statement: instruction count 0,
// last instruction ic_end_of_statement, and the statement start just after the record.
void ic_write_label_record(int32_t label_symbol);
void ic_write_statement_record(double line_number);
void ic_write_end_record();
// The call-name instruction (through ic_emit) followed by its trailer: the length and the
// first `length` characters of name packed four to a word.
void ic_emit_call_name(const char* name, int32_t length);

// Position just after the current statement record.
COMPILER_position ic_statement_start();
// The writers gather a statement in memory and hand it to the file when its end instruction
// is written, and the end record at once. This writes out whatever is still gathered, for a
// reader of a statement not yet ended.
void ic_flush();

// ---- Pass 3's input ----
// Pass 3 reads the file from the position it stands at up to the end record, in place;
// a look-ahead that does not match leaves the input where it was without moving the file.
// Taking words past the end record is internal error IC_ERROR_PAST_THE_END (fatal, told
// once): what is missing reads as the end record and the end instruction, so pass 3 stops.
inline constexpr int32_t IC_ERROR_PAST_THE_END = 525;
void ic_input_start();
int32_t ic_input_word();
// The next word, left to be taken; the end record past the end.
int32_t ic_input_peek_word();
// The next n words (at most IC_INSTRUCTION_WORDS), left to be taken; false when the input
// has fewer.
bool ic_input_peek(int32_t n, int32_t* words);
double ic_input_double();
void ic_input_instruction(int32_t* words);
// n characters (at most IC_CALL_NAME_MAXIMUM) packed four to a word.
void ic_input_chars(int32_t n, char* text);
// The next instruction's opcode, left to be taken; false when less than a whole instruction
// is left before the end.
bool ic_input_next_opcode(int32_t* opcode);
// When the next n instructions have the opcodes listed, they are taken into instructions;
// otherwise nothing is taken. A look-ahead past the end record never matches.
bool ic_input_match(int32_t n, const int32_t* opcodes, int32_t (*instructions)[IC_INSTRUCTION_WORDS]);
// Where the input stands: the position of the next word to be taken.
COMPILER_position ic_input_position();

// Tests: the statement state as at process start.
void IC__reset_state();
