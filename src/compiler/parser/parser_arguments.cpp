// The parser's auxiliaries: argument weights, call-like entries, vector arguments, the ends
// of argument lists and the element count of an array used whole.
#include <cstdint>
#include <cstdlib>

#include "compiler/handlers/handlers.h"
#include "compiler/icode/icode.h"
#include "compiler/messages/vanter.h"
#include "compiler/parser/parser_internal.h"
#include "compiler/symbols/symtab.h"

namespace {

// Function codes whose results have several elements.
constexpr int32_t CODE_TWELVE_ELEMENTS = 151;
constexpr int32_t TWELVE_ELEMENT_WEIGHT = 12;
constexpr int32_t THREE_ELEMENT_WEIGHT = 3;

bool is_three_element_code(int32_t code) {
  return (code >= 50 && code <= 99) || (code >= 208 && code <= 210);
}

bool is_vector_code(int32_t code) { return code == CODE_TWELVE_ELEMENTS || is_three_element_code(code); }

// Token types whose entries carry a function code that weighs their result.
bool is_weighed_type(int32_t type) {
  return type == 5 || type == -9 || type == SYM_TYPE_EDA || type == 0 || type == -4;
}

// Shared guard of the three list ends: after a label or a keyword of type 29 they write nothing.
bool previous_ends_nothing(const int32_t* previous) {
  const int32_t type = previous[TOKEN_TYPE];
  return type == SYM_TYPE_LABEL || type == 29;
}

void emit(const ic_instruction& instruction) { ic_emit(instruction.word); }

// The condition keywords of the definitions file.
bool is_condition_code(int32_t code) {
  return code == PARSE_IF_CODE || code == HANDLER_CODE_IFTHEN || code == HANDLER_CODE_ELSEIF;
}

}  // namespace

// Overwrites the shared symbol_info, so a caller must not expect an earlier fetch to survive.
// Values 179 and -179 both give 179.
int32_t PARSE__entry_code(int32_t number) {
  compiler_state.symbol_info.number = number;
  sym_fetch();
  const int64_t value = compiler_state.symbol_info.attributes[SYM_VALUE];
  const int64_t code = value < 0 ? -value : value;
  return code > INT32_MAX ? INT32_MAX : static_cast<int32_t>(code);
}

bool PARSE__is_condition_keyword(const int32_t* entry) {
  // The type is tested first, so other entries cost no symbol fetch.
  return entry[OPSTACK_CODE] == PARSE_CONDITION_TYPE &&
         is_condition_code(PARSE__entry_code(entry[OPSTACK_VALUE]));
}

// Decided by exclusion: operators, "(", a negation and the bottom entry give 1 too.
int32_t is_call_like(int32_t code) { return code == 0 || code == 5 || code == 6 || code == 7 ? 0 : 1; }

// Must run before the token is pushed, while the entry that receives the value is still the top.
// Under a call-like top, code 60 adds 3 and code 151 adds 12; under a plain keyword either adds 1.
void argument_weight_add() {
  const int32_t* token = PARSE__token();
  if (!is_weighed_type(token[TOKEN_TYPE])) return;
  int32_t* top = PARSE__top();
  int32_t weight = 1;
  if (is_call_like(top[OPSTACK_CODE]) != 0) {
    const int32_t code = PARSE__entry_code(token[TOKEN_VALUE]);
    if (code == CODE_TWELVE_ELEMENTS) {
      weight = TWELVE_ELEMENT_WEIGHT;
    } else if (is_three_element_code(code)) {
      weight = THREE_ELEMENT_WEIGHT;
    }
  }
  PARSE__count_add(top, weight);
}

bool vector_argument_check() {
  if (is_call_like(PARSE__top()[OPSTACK_CODE]) == 0) return true;
  // In postfix form the last instruction written is the one that yields the argument, so this
  // check comes before any end mark is emitted.
  const int32_t* last = compiler_state.last_instruction;
  const int32_t count = last[2];
  const int32_t subrange = last[3];
  bool vector = false;
  switch (last[0]) {
    case IC_OP_SUBSCRIPT_END:
      if (subrange < 0) {
        compile_error(PARSE_ERROR_VARIABLE_SUBRANGE);
        return false;
      }
      vector = subrange > 0;
      break;
    case IC_OP_ADD:
    case IC_OP_SUBTRACT:
    case IC_OP_ASSIGN:
    case IC_OP_NEGATION: vector = count > 1; break;
    // An array is the last instruction only when used whole, since a "(" after it makes
    // array_operand write a mark.
    case SYM_TYPE_ENT_ARRAY:
    case SYM_TYPE_NUM_ARRAY:
    case SYM_TYPE_STR_ARRAY: vector = true; break;
    case SYM_TYPE_GPA: vector = last[4] > 0; break;
    case SYM_TYPE_EDA:
    case 5:  // also the type -9 keywords, which are written as 5
      vector = is_vector_code(PARSE__entry_code(last[1]));
      break;
    default: break;
  }
  if (vector) emit(ic_vector_argument);
  return true;
}

// Called after the closed keyword is popped, so the top tested here is the entry that keyword was
// an argument of.
void eda_arguments_end(const int32_t* previous) {
  if (previous_ends_nothing(previous)) return;
  if (PARSE__top()[OPSTACK_CODE] == SYM_TYPE_EDA) emit(ic_mark);
}

void plain_arguments_end(const int32_t* previous) {
  if (previous_ends_nothing(previous)) return;
  if (is_call_like(PARSE__top()[OPSTACK_CODE]) == 0) emit(ic_argument_end);
}

// Runs before plain_arguments_end with the keyword still on the stack: code 7 gets the mark and
// then the argument end, code -7 the mark alone.
void type7_arguments_end(const int32_t* previous) {
  if (previous_ends_nothing(previous)) return;
  const int32_t code = PARSE__top()[OPSTACK_CODE];
  if (code == 7 || code == -7) emit(ic_mark);
}

void array_element_count(const int32_t* token, int32_t* count) {
  // Words 3 to 5 are the dimensions; the last one in use is the last nonzero one.
  int32_t last = TOKEN_WORD3;
  while (last < TOKEN_WORD5 && token[last + 1] != 0) ++last;
  if (token[TOKEN_TYPE] == SYM_TYPE_STR_ARRAY) {
    compiler_state.symbol_info.number = token[TOKEN_VALUE];
    sym_fetch();
    // Dimensions 4 and 3 with length 8 give 12, not 96. If only the first word is in use, no
    // factor is left and the count is 1.
    if (compiler_state.symbol_info.attributes[SYM_VALUE] >= 0) --last;  // the string length
  }
  int64_t product = 1;
  for (int32_t word = TOKEN_WORD3; word <= last; ++word) {
    product *= token[word];
    // Checked after each factor, so the 64-bit product cannot overflow: 65536 by 65536 is held to
    // INT32_MAX.
    if (product > INT32_MAX || product < INT32_MIN) {
      product = product > 0 ? INT32_MAX : INT32_MIN;
      break;
    }
  }
  *count = static_cast<int32_t>(product);
}
