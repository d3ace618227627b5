// Shared by the statement parser's files: the stack entries in place, the current and
// previous tokens, the precedence table and its actions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "compiler/parser/parser.h"

// What the parser does after one step.
enum class PARSE_step {
  next,     // take the next token
  again,    // look the same token up against the new top
  current,  // the next token is already current: handle it
  end,      // the statement ends
};

// Keyword codes and types the parser knows (the definitions file gives the same codes).
inline constexpr int32_t PARSE_CALL_TYPE = 6;
inline constexpr int32_t PARSE_CALL_CODE = 197;
inline constexpr int32_t PARSE_DO_TYPE = -7;
inline constexpr int32_t PARSE_DO_CODE = 198;
inline constexpr int32_t PARSE_CONDITION_TYPE = -8;
inline constexpr int32_t PARSE_IF_CODE = 179;  // the condition keyword that carries one statement
inline constexpr int32_t PARSE_KEYWORD_OPERAND_TYPE = 29;  // a keyword without arguments

// The bottom entry's words, also the previous token of a statement's first token.
inline constexpr int32_t PARSE_BOTTOM_TOKEN[TOKEN_WORD_COUNT] = {OPSTACK_CODE_BOTTOM, 0, 0, 0, 0};

// Error numbers of the parser.
inline constexpr int32_t PARSE_ERROR_SYNTAX = 1;
inline constexpr int32_t PARSE_ERROR_UNBALANCED = 11;
inline constexpr int32_t PARSE_ERROR_LEFT_FUNCTION = 12;
inline constexpr int32_t PARSE_ERROR_FUNCTION_AFTER_EQUALS = 13;
inline constexpr int32_t PARSE_ERROR_FUNCTION_IN_EXPRESSION = 14;
inline constexpr int32_t PARSE_ERROR_LEFT_EXPRESSION = 15;
inline constexpr int32_t PARSE_ERROR_ADJACENT_OPERANDS = 16;
inline constexpr int32_t PARSE_ERROR_ADJACENT_OPERATORS = 17;
inline constexpr int32_t PARSE_ERROR_NOT_AN_ARRAY = 18;
inline constexpr int32_t PARSE_ERROR_AFTER_RANGE = 19;
inline constexpr int32_t PARSE_ERROR_RANGE_USE = 20;
inline constexpr int32_t PARSE_ERROR_MISSING_COMMA = 23;
inline constexpr int32_t PARSE_ERROR_DECLARATION = 27;
inline constexpr int32_t PARSE_ERROR_VARIABLE_SUBRANGE = 34;
inline constexpr int32_t PARSE_ERROR_SUBPROGRAM_NAME = 35;
inline constexpr int32_t PARSE_ERROR_NAME_LENGTH = 36;
inline constexpr int32_t PARSE_ERROR_RANGE_IN_PARENTHESES = 38;
inline constexpr int32_t PARSE_ERROR_SUBMODULE_NAME = 39;
inline constexpr int32_t PARSE_ERROR_STACK_FULL = 104;
inline constexpr int32_t PARSE_ERROR_STACK_EMPTY = 518;
inline constexpr int32_t PARSE_ERROR_TABLE = 523;

// ---- Stack (opstack.cpp) ------------------------------------------------------------------
// The lookups and pushes of every token are inline; what is rare stays in opstack.cpp.

void PARSE__clear_stack();
// Words the entries take; a top below the first word counts as empty. In pass 2 only the
// parser moves the top, always by whole entries, so the words are a whole number of
// entries and no division is needed to find one; the bounds hold for any top.
inline int32_t PARSE__used_words() {
  const int32_t top = compiler_state.operand_stack_top;
  return top > 1 ? top - 1 : 0;
}
inline void PARSE__set_used_words(int32_t words) { compiler_state.operand_stack_top = 1 + words; }
// A scratch entry of zeros.
int32_t* PARSE__scratch_entry();
// Words of the entry `down` places below the top (0 the top). When the stack holds no such
// entry, a scratch entry of zeros, so that a lookup never reaches outside the stack.
inline int32_t* PARSE__entry(int32_t down) {
  const int64_t first = int64_t{PARSE__used_words()} - (int64_t{down} + 1) * OPSTACK_ENTRY_WORDS;
  if (first < 0 || down < 0) return PARSE__scratch_entry();
  return &compiler_state.operand_stack[first];
}
inline int32_t* PARSE__top() { return PARSE__entry(0); }
// Reports the full stack (error 104); false.
bool PARSE__stack_full();
// opstack_push that tells whether the entry fitted.
inline bool PARSE__push(const opstack_entry& entry) {
  const int32_t used = PARSE__used_words();
  if (used + OPSTACK_ENTRY_WORDS > OPSTACK_CAPACITY * OPSTACK_ENTRY_WORDS) return PARSE__stack_full();
  int32_t* words = &compiler_state.operand_stack[used];
  words[OPSTACK_CODE] = entry.code;
  words[OPSTACK_VALUE] = entry.value;
  words[OPSTACK_COUNT] = entry.count;
  words[OPSTACK_SUBRANGE] = 0;
  words[OPSTACK_SEEN] = 0;
  PARSE__set_used_words(used + OPSTACK_ENTRY_WORDS);
  return true;
}
// The first three words of a token (type, value, word 3) as a new entry.
inline bool PARSE__push_token(const int32_t* token) {
  return PARSE__push({token[TOKEN_TYPE], token[TOKEN_VALUE], token[TOKEN_WORD3], 0, 0});
}
// Reports the empty stack (error 518) and gives an entry of zeros; false.
bool PARSE__stack_empty(opstack_entry* entry);
// opstack_pop that tells whether there was an entry to take.
inline bool PARSE__pop(opstack_entry* entry) {
  const int32_t used = PARSE__used_words();
  if (used < OPSTACK_ENTRY_WORDS) return PARSE__stack_empty(entry);
  const int32_t* words = &compiler_state.operand_stack[used - OPSTACK_ENTRY_WORDS];
  *entry = {words[OPSTACK_CODE], words[OPSTACK_VALUE], words[OPSTACK_COUNT], words[OPSTACK_SUBRANGE], 0};
  PARSE__set_used_words(used - OPSTACK_ENTRY_WORDS);
  return true;
}
// Writes an entry taken off the stack as an instruction.
void PARSE__emit_entry(const opstack_entry& entry);
// Pops the top and writes it; false when the stack was empty.
bool PARSE__pop_and_emit(opstack_entry* popped);
// Adds to an entry's count, held to the int32 range.
inline void PARSE__count_add(int32_t* entry, int64_t amount) {
  constexpr int64_t low = std::numeric_limits<int32_t>::min();
  constexpr int64_t high = std::numeric_limits<int32_t>::max();
  entry[OPSTACK_COUNT] = static_cast<int32_t>(std::clamp(entry[OPSTACK_COUNT] + amount, low, high));
}

// ---- Symbols (parser_arguments.cpp) -------------------------------------------------------

// The code of a definitions entry: its value, without the sign that marks it interactive.
int32_t PARSE__entry_code(int32_t number);
// True for an entry of a keyword whose condition ends at a comma.
bool PARSE__is_condition_keyword(const int32_t* entry);

// ---- Tokens (statement_parse.cpp) ---------------------------------------------------------

inline int32_t* PARSE__token() { return compiler_state.token_record.word; }
const int32_t* PARSE__previous();
void PARSE__set_previous(const int32_t* words);
// The previous token becomes the current one's copy; then the next token is scanned.
void PARSE__advance();
// Error `number` with its marker `back` columns before the scan column; the statement ends.
PARSE_step PARSE__fail(int32_t back, int32_t number);
// The head of a statement or of the statement a condition carries: a CALL is parsed here;
// after a condition a loop or block statement (DO, IFTHEN, ELSEIF, ELSE, ENDIF) ends it.
PARSE_step PARSE__statement_head(bool at_start);

// ---- Precedence actions (parser_actions.cpp) --------------------------------

PARSE_step PARSE__perform(int32_t action);
