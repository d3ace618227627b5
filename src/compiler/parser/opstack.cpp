// The operator stack: five-word entries in the shared operand-stack words.
#include <algorithm>
#include <cstdint>

#include "compiler/icode/icode.h"
#include "compiler/messages/vanter.h"
#include "compiler/parser/parser_internal.h"

// Operator-stack operations built on the push, pop and word-count helpers, with the stack's two
// error exits and the step that turns an entry into an instruction.
void PARSE__clear_stack() { PARSE__set_used_words(0); }

int32_t* PARSE__scratch_entry() {
  static int32_t scratch[OPSTACK_ENTRY_WORDS];
  // The one static entry is shared, so each call wipes what an earlier caller left in it.
  std::fill_n(scratch, OPSTACK_ENTRY_WORDS, 0);
  return scratch;
}

bool PARSE__stack_full() {
  compile_error(PARSE_ERROR_STACK_FULL);
  return false;
}

void opstack_push(const opstack_entry* entry) { PARSE__push(*entry); }

bool PARSE__stack_empty(opstack_entry* entry) {
  compile_error(PARSE_ERROR_STACK_EMPTY);
  *entry = opstack_entry{};
  return false;
}

void opstack_pop(opstack_entry* entry) { PARSE__pop(entry); }

void PARSE__emit_entry(const opstack_entry& entry) {
  // The seen word is parser bookkeeping and is left out; the fifth word is 0.
  const int32_t instruction[IC_INSTRUCTION_WORDS] = {entry.code, entry.value, entry.count, entry.subrange,
                                                     0};
  ic_emit(instruction);
}

bool PARSE__pop_and_emit(opstack_entry* popped) {
  // A failed pop emits nothing.
  if (!PARSE__pop(popped)) return false;
  PARSE__emit_entry(*popped);
  return true;
}
