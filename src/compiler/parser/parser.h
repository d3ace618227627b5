// Statement parser (pass 2): every executable statement is checked against an
// operator-precedence table and written to the intermediate file in postfix form, operands
// as they are met and operators and keywords when they are reduced. For every open operator
// the parser keeps the number of values its operands contribute, which the code generator
// needs for argument lists and vector operations.
//
// The operator stack lives in compiler_state.operand_stack (entries of OPSTACK_ENTRY_WORDS
// words; operand_stack_top is the 1-based index of the next free word), where the code
// generator keeps its own stack in pass 3.
#pragma once

#include <cstdint>

#include "compiler/state/compiler_state.h"

// One operator-stack entry, word by word.
struct opstack_entry {
  int32_t code;      // the operator's token type, or one of the fixed codes below
  int32_t value;     // token value: character or relation code, entry or symbol number
  int32_t count;     // values the operands contribute so far
  int32_t subrange;  // subscript entry: element count of a subrange in it, -1 open
  int32_t seen;      // 1 when an operand came since the push (or the last comma)
};

// Word indexes of an entry in the stack.
inline constexpr int32_t OPSTACK_CODE = 0;
inline constexpr int32_t OPSTACK_VALUE = 1;
inline constexpr int32_t OPSTACK_COUNT = 2;
inline constexpr int32_t OPSTACK_SUBRANGE = 3;
inline constexpr int32_t OPSTACK_SEEN = 4;

inline constexpr int32_t OPSTACK_CAPACITY = 41;  // entries (205 of the 208 words)
inline constexpr int32_t OPSTACK_CODE_SUBSCRIPT = 15;
inline constexpr int32_t OPSTACK_CODE_NEGATION = 16;
inline constexpr int32_t OPSTACK_CODE_BOTTOM = 17;
inline constexpr int32_t OPSTACK_SUBRANGE_OPEN = -1;  // known only at run time

// Parses the statement in the line buffer from its first token; everything it produces goes
// to the intermediate file and the shared state.
void statement_parse();
// The CALL statement, with the CALL keyword as the current token: the subprogram name, then
// either the end of the statement or the "," before the arguments, which the caller parses.
void call_statement_parse();

// Pushes the entry's code, value and count (subrange and seen start at 0); a full stack is
// error 104 and pushes nothing.
void opstack_push(const opstack_entry* entry);
// Takes the top entry off (code, value, count and subrange; seen comes back 0); an empty
// stack is error 518 and gives an entry of zeros.
void opstack_pop(opstack_entry* entry);

// The auxiliaries, each working on the top entry.
// Adds the weight of the current token, about to be pushed, to the top's count.
void argument_weight_add();
// 1 unless the code is that of a plain keyword (0, 5, 6 or 7).
int32_t is_call_like(int32_t code);
// Marks the argument just closed as a vector when its value has more than one element.
// False after error 34 (a variable subrange where none is supported).
bool vector_argument_check();
// The ends of an argument list; `previous` is the five words of the previous token.
void eda_arguments_end(const int32_t* previous);
void plain_arguments_end(const int32_t* previous);
void type7_arguments_end(const int32_t* previous);
// The element count of an array token (five words): the product of its dimensions, the
// string length of a STR ARRAY excluded.
void array_element_count(const int32_t* token, int32_t* count);
