// Emitting object code records, operand pushes, look-ahead and label definition for the
// grammar interpreter and the statement handlers.
#include "compiler/grammar/codegen_stand_in.h"

#include <algorithm>

#include "compiler/messages/vanter.h"
#include "compiler/state/compiler_state.h"
#include "compiler/symbols/symtab.h"
#include "services/fm/fm.h"

CODEGEN_statement_state codegen_statement{};

namespace {

constexpr int32_t CODEGEN_ERROR_STACK_FULL = 104;
constexpr int32_t CODEGEN_ERROR_PROGRAM_TOO_LARGE = 106;
constexpr int32_t CODEGEN_ERROR_LABEL_REDEFINED = 64;

// The sum is formed in 64 bits, so it can be checked before it is narrowed. On error 106 the
// counter keeps its last valid value.
void CODEGEN__advance(int32_t words) {
  const int64_t next = int64_t{compiler_state.program_counter} + words;
  if (next <= 0 || next > INT32_MAX) {
    compile_error(CODEGEN_ERROR_PROGRAM_TOO_LARGE);
    return;
  }
  compiler_state.program_counter = static_cast<int32_t>(next);
}

// A record takes two words in the work file whatever it stands for, while code_words is its size
// in the compiled program: a call reference is 2 words here but moves the counter by 4.
void CODEGEN__record(int32_t kind, int32_t body, int32_t code_words) {
  const int32_t record[2] = {kind, body};
  object_write_words(record, 2);
  CODEGEN__advance(code_words);
}

}  // namespace

void object_write_words(const int32_t* words, int32_t count) {
  fm_ftn_write_words(&COMPILER_OBJECT_SLOT, &count, words);
}

void code_emit(int32_t word) { CODEGEN__record(OBJECT_RECORD_CODE, word, 1); }

void code_emit_data_ref(int32_t address) {
  if (address >= 0) {
    CODEGEN__record(OBJECT_RECORD_DATA_REF, address, 2);
    return;
  }
  // Dummy argument k = -address: its slot is data word 2k + 1 of the argument block.
  const int64_t slot = -2 * int64_t{address} + 1;
  // Address -3 gives slot 7. The lowest int32 address would give 4294967297, which is cut to
  // INT32_MAX instead of wrapping.
  CODEGEN__record(OBJECT_RECORD_ARGUMENT_REF, static_cast<int32_t>(std::min<int64_t>(slot, INT32_MAX)),
                  2);
}

// The record carries the label's number and no address, so a label can be referred to before
// label_define_at gives it one.
void code_emit_label_ref(int32_t label_number) {
  CODEGEN__record(OBJECT_RECORD_LABEL_REF, label_number, 2);
}

void code_emit_call_ref(int32_t entry) { CODEGEN__record(OBJECT_RECORD_CALL_REF, entry, 4); }

void stack_push_pair(int32_t type, int32_t value) {
  int32_t& top = compiler_state.operand_stack_top;
  // The top is the 1-based index of the next free word: with top 1 the pair goes to elements 0 and
  // 1 and top becomes 3. A top equal to OPERAND_STACK_WORDS has room for the type but not for the
  // value.
  if (top < 1 || top >= OPERAND_STACK_WORDS) {
    compile_error(CODEGEN_ERROR_STACK_FULL);
    return;
  }
  compiler_state.operand_stack[top - 1] = type;
  compiler_state.operand_stack[top] = value;
  top += 2;
}

bool ic_match_next(int32_t n, const int32_t* opcodes) {
  const int32_t slot = COMPILER_INTERMEDIATE_SLOT;
  FM_position start{};
  fm_ftn_ask_position(&slot, &start);
  const int32_t words = TOKEN_WORD_COUNT;
  for (int32_t i = 0; i < n; ++i) {
    int32_t instruction[TOKEN_WORD_COUNT] = {};
    fm_ftn_read_words(&slot, &words, instruction);
    if (instruction[0] != opcodes[i]) {
      // Goes back to the position before the first read, so a mismatch at the third opcode also
      // gives back the two that matched.
      fm_ftn_set_position(&slot, &start);
      return false;
    }
  }
  return true;
}

void label_define_at(int32_t address) {
  COMPILER_symbol_info& label = compiler_state.symbol_info;
  // Recorded before the redefinition check, so the statement counts as having this label even when
  // error 64 follows.
  codegen_statement.defined_label = label.number;
  sym_fetch();
  if (label.attributes[SYM_VALUE] == 0) {
    label.attributes[SYM_VALUE] = address;
    sym_store();
  } else if (sym_is_generated() == 0) {
    compile_error_symbol(CODEGEN_ERROR_LABEL_REDEFINED);
  }
}

void label_define() { label_define_at(compiler_state.program_counter); }

void CODEGEN__reset_statement() { codegen_statement = {}; }
