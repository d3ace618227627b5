// The pass-3 operand stack and the reading of intermediate instructions.
#include <algorithm>
#include <cstring>

#include "compiler/codegen/codegen_internal.h"
#include "compiler/icode/icode.h"
#include "compiler/messages/vanter.h"

namespace {

// Words 1 and 2 (1-based) hold the bottom pair; the first real pair starts at word 3.
constexpr int32_t CG_FIRST_PAIR = 3;
constexpr int32_t CG_LOOKAHEAD_MAXIMUM = 8;

// CG__matched returns pointers into this array, so a later ic_match_next can overwrite what they
// point to.
int32_t lookahead[CG_LOOKAHEAD_MAXIMUM][IC_INSTRUCTION_WORDS];

int32_t& CG__word(int32_t index) { return compiler_state.operand_stack[index - 1]; }
// Index of the next free word, 1-based: 3 when just the bottom pair is there, 5 with one operand.
int32_t& CG__top() { return compiler_state.operand_stack_top; }

// Pairs above the bottom pair.
int32_t CG__pair_count() { return (CG__top() - CG_FIRST_PAIR) / 2; }

}  // namespace

void stack_push_pair(int32_t type, int32_t value) {
  // A pair needs the words top and top + 1, so the last word alone is not enough. When full, the
  // pair is dropped and the stack stays unchanged.
  if (CG__top() >= OPERAND_STACK_WORDS) {
    compile_error(CG_ERROR_STACK_FULL);
    return;
  }
  CG__word(CG__top()) = type;
  CG__word(CG__top() + 1) = value;
  CG__top() += 2;
}

bool CG__peek(int32_t depth, int32_t* type, int32_t* value) {
  if (depth < 0 || depth >= CG__pair_count()) return false;
  const int32_t at = CG__top() - 2 * (depth + 1);
  *type = CG__word(at);
  *value = CG__word(at + 1);
  return true;
}

// The clamp protects the bottom pair, whatever n is.
void CG__pop_pairs(int32_t n) { CG__top() -= 2 * std::clamp(n, 0, CG__pair_count()); }

// list[0] is compared with the top pair. Popping waits until the whole list has matched, so
// callers can try another list after a failure.
bool stack_pop_types(int32_t n, const int32_t* list) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t type = 0;
    int32_t value = 0;
    if (!CG__peek(i, &type, &value) || type != list[i]) return false;
  }
  CG__pop_pairs(n);
  return true;
}

// *value is written whenever there is an operand, even if its type does not match.
void stack_pop_if(int32_t type, bool* found, int32_t* value) {
  int32_t top_type = 0;
  *found = CG__peek(0, &top_type, value) && top_type == type;
  if (*found) CG__pop_pairs(1);
}

// *type and *value are set even without a hit; *position, which counts from 1, is set just on a
// hit.
void stack_pop_one_of(int32_t n, const int32_t* list, int32_t* type, int32_t* value, int32_t* position,
                      int32_t* status) {
  *status = 1;
  if (!CG__peek(0, type, value)) return;
  const int32_t* hit = std::find(list, list + n, *type);
  if (hit == list + n) return;
  *position = static_cast<int32_t>(hit - list) + 1;
  CG__pop_pairs(1);
  *status = 0;
}

bool stack_pop_words(int32_t n, const int32_t* list) {
  if (n > CG__top() - CG_FIRST_PAIR) return false;
  for (int32_t i = 0; i < n; ++i) {
    // Going down word by word meets the value of a pair before its type: list[0] is the top value,
    // list[1] the top type.
    if (CG__word(CG__top() - 1 - i) != list[i]) return false;
  }
  // An odd count is rounded up to whole pairs: matching 3 words removes 4.
  CG__top() -= n + n % 2;
  return true;
}

bool ic_match_next(int32_t n, const int32_t* opcodes) {
  return n <= CG_LOOKAHEAD_MAXIMUM && ic_input_match(n, opcodes, lookahead);
}

const int32_t* CG__matched(int32_t i) { return lookahead[i]; }

void ic_read_next() { ic_input_instruction(compiler_state.token_record.word); }
