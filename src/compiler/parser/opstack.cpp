// The operator stack: five-word entries in the shared operand-stack words.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "compiler/icode/icode.h"
#include "compiler/messages/vanter.h"
#include "compiler/parser/parser_internal.h"

namespace {

int32_t& stack_top() { return compiler_state.operand_stack_top; }

// Entries on the stack; a top below the first word counts as empty.
int32_t depth() { return stack_top() > 1 ? (stack_top() - 1) / OPSTACK_ENTRY_WORDS : 0; }

void set_depth(int32_t entries) { stack_top() = 1 + entries * OPSTACK_ENTRY_WORDS; }

}  // namespace

void PARSE__clear_stack() { set_depth(0); }

int32_t* PARSE__entry(int32_t down) {
  static int32_t scratch[OPSTACK_ENTRY_WORDS];
  const int32_t index = depth() - 1 - down;
  if (index < 0 || down < 0) {
    std::fill_n(scratch, OPSTACK_ENTRY_WORDS, 0);
    return scratch;
  }
  return &compiler_state.operand_stack[index * OPSTACK_ENTRY_WORDS];
}

bool PARSE__push(const opstack_entry& entry) {
  const int32_t entries = depth();
  if (entries >= OPSTACK_CAPACITY) {
    compile_error(PARSE_ERROR_STACK_FULL);
    return false;
  }
  int32_t* words = &compiler_state.operand_stack[entries * OPSTACK_ENTRY_WORDS];
  words[OPSTACK_CODE] = entry.code;
  words[OPSTACK_VALUE] = entry.value;
  words[OPSTACK_COUNT] = entry.count;
  words[OPSTACK_SUBRANGE] = 0;
  words[OPSTACK_SEEN] = 0;
  set_depth(entries + 1);
  return true;
}

bool PARSE__push_token(const int32_t* token) {
  return PARSE__push({token[TOKEN_TYPE], token[TOKEN_VALUE], token[TOKEN_WORD3], 0, 0});
}

void opstack_push(const opstack_entry* entry) { PARSE__push(*entry); }

void opstack_pop(opstack_entry* entry) {
  const int32_t entries = depth();
  if (entries == 0) {
    compile_error(PARSE_ERROR_STACK_EMPTY);
    *entry = opstack_entry{};
    return;
  }
  const int32_t* words = PARSE__top();
  *entry = {words[OPSTACK_CODE], words[OPSTACK_VALUE], words[OPSTACK_COUNT], words[OPSTACK_SUBRANGE], 0};
  set_depth(entries - 1);
}

void PARSE__emit_entry(const opstack_entry& entry) {
  const int32_t instruction[IC_INSTRUCTION_WORDS] = {entry.code, entry.value, entry.count, entry.subrange,
                                                     0};
  ic_emit(instruction);
}

bool PARSE__pop_and_emit(opstack_entry* popped) {
  const bool held = depth() > 0;
  opstack_pop(popped);
  if (held) PARSE__emit_entry(*popped);
  return held;
}

void PARSE__count_add(int32_t* entry, int64_t amount) {
  constexpr int64_t low = std::numeric_limits<int32_t>::min();
  constexpr int64_t high = std::numeric_limits<int32_t>::max();
  entry[OPSTACK_COUNT] = static_cast<int32_t>(std::clamp(entry[OPSTACK_COUNT] + amount, low, high));
}
