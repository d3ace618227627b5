// Pieces shared by the code generator's files.
#pragma once

#include <cstdint>

#include "compiler/codegen/codegen.h"
#include "compiler/state/compiler_state.h"

// Compile error numbers of the generator.
inline constexpr int32_t CG_ERROR_TOO_BIG = 9;
inline constexpr int32_t CG_ERROR_TOO_SMALL = 10;
inline constexpr int32_t CG_ERROR_NOT_ARRAY = 18;
inline constexpr int32_t CG_ERROR_SUBSCRIPT_BOUNDS = 50;
inline constexpr int32_t CG_ERROR_NON_VARIABLE = 53;
inline constexpr int32_t CG_ERROR_DIMENSIONS = 54;
inline constexpr int32_t CG_ERROR_ENTITY_ARRAY = 55;
inline constexpr int32_t CG_ERROR_ADD = 59;
inline constexpr int32_t CG_ERROR_SUBTRACT = 60;
inline constexpr int32_t CG_ERROR_NEGATION = 61;
inline constexpr int32_t CG_ERROR_GPA_ACCESS = 80;
inline constexpr int32_t CG_ERROR_SUBRANGE = 81;
inline constexpr int32_t CG_ERROR_FEW_SUBSCRIPTS = 82;
inline constexpr int32_t CG_ERROR_SUBRANGE_BOUNDS = 83;
inline constexpr int32_t CG_ERROR_RELATION = 84;
inline constexpr int32_t CG_ERROR_BOOLEAN = 85;
inline constexpr int32_t CG_ERROR_STACK_FULL = 104;
inline constexpr int32_t CG_ERROR_PROGRAM_SIZE = 106;
inline constexpr int32_t CG_ERROR_INTERNAL = 500;
inline constexpr int32_t CG_ERROR_EXPAND = 524;

// Argument type codes pushed with PI before a call.
inline constexpr int32_t CG_ARG_SUBRANGE = 0;
inline constexpr int32_t CG_ARG_NUM_VARIABLE = 1;
inline constexpr int32_t CG_ARG_NUM_VALUE = 2;
inline constexpr int32_t CG_ARG_NUM_SECTION = 3;
inline constexpr int32_t CG_ARG_NUM_VECTOR = 4;
inline constexpr int32_t CG_ARG_ENT_VARIABLE = 5;
inline constexpr int32_t CG_ARG_ENT_VALUE = 6;
inline constexpr int32_t CG_ARG_ENT_SECTION = 7;
inline constexpr int32_t CG_ARG_ENT_ARRAY = 8;
inline constexpr int32_t CG_ARG_STR_VARIABLE = 9;
inline constexpr int32_t CG_ARG_STR_VALUE = 10;
inline constexpr int32_t CG_ARG_STR_ARRAY = 11;
inline constexpr int32_t CG_ARG_STR_ARRAY_ARGUMENT = 12;

// What a rule leaves the statement translator to do.
enum class CG_rule { next, end, abandon };

// Where an operand stands, decided by the instruction after it.
enum class CG_context { value, address, argument };

// The current instruction's words (opcode, op1 .. op4).
inline int32_t CG__op(int32_t i) { return compiler_state.token_record.word[i]; }
inline double CG__double() { return TOKEN_double(&compiler_state.token_record); }

// A numeric vector value or section.
inline bool CG__is_vector(int32_t type) { return type == CG_NUM_VECTOR || type == CG_NUM_SECTION; }

// A statement's object records, from its line record to the end of its translation
// (codegen_statement), are gathered in memory and written in one transfer at its end;
// nothing else writes the object file meanwhile. Outside a statement every record is
// written at once.
void CG__gather_object_records();
void CG__write_object_records();

// Context of an operand (a variable, literal or numeric constant): the next instruction
// -2 or 18, taken when it is one.
CG_context CG__operand_context();
// PI with an argument type code.
void CG__emit_argument_type(int32_t code);
// An error of the statement: reported, the statement is abandoned.
CG_rule CG__fail(int32_t number);
// The (type, value) of the pair `depth` pairs below the top (0 = top); false when that
// would be the bottom pair.
bool CG__peek(int32_t depth, int32_t* type, int32_t* value);
void CG__pop_pairs(int32_t n);
// The pair of instruction `i` of the last successful ic_match_next (0-based).
const int32_t* CG__matched(int32_t i);
// Numeric and entity temporaries, allocated where they are used.
int32_t CG__numeric_temp();
int32_t CG__entity_temp();
// The string temporaries of the statements, reused from one statement to the next.
struct CG_string_temporary {
  int32_t address;  // -1: not yet allocated
  bool in_use;
};
extern CG_string_temporary string_temporary[CG_STRING_TEMP_COUNT];
// Start of a statement: every string temporary free again.
void CG__free_string_temps();
// The symbol of a number becomes the current symbol.
void CG__fetch_symbol(int32_t number);
int32_t CG__symbol_address();

// The rules, by opcode group.
CG_rule CG__variable(int32_t opcode);
CG_rule CG__label_operand();
CG_rule CG__definitions_value();
CG_rule CG__call_name();
CG_rule CG__constant();
CG_rule CG__gpa_symbol();
CG_rule CG__array_element();
CG_rule CG__whole_array(int32_t opcode);
CG_rule CG__expand_elements();
CG_rule CG__arithmetic(int32_t opcode);
CG_rule CG__negate();
CG_rule CG__subrange();
CG_rule CG__relation();
CG_rule CG__boolean(int32_t opcode);
CG_rule CG__to_address();
CG_rule CG__to_argument();
CG_rule CG__assignment();
// The PASS marker under a GPA target: false when there is none.
bool pass_marker_pop(int32_t* code);
