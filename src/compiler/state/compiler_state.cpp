// The compiler's shared state record and its reset points.
#include "compiler/state/compiler_state.h"

#include <cstring>

COMPILER_state compiler_state{};

// The call table and the operand stack are emptied through their counters alone; their old words
// stay until overwritten.
void compiler_state_reset_program() {
  COMPILER_state& state = compiler_state;
  state.program_counter = 1;
  state.data_size = 0;
  state.label_count = 0;
  state.call_table[0] = 0;
  state.call_table_next_free = CALL_TABLE_FIRST_FREE;
  state.symbol_count = 0;
  state.line_count = 0;
  state.line_number = 0.0;
  state.argument_count = 0;
  state.proc_flag = 0;
  state.option_bits = 0;
  state.statement_seen = 0;
  state.executable_seen = 0;
  state.line_buffer = COMPILER_line_buffer{};
  state.operand_stack_top = 0;
}

// The whole record is zeroed first; done last, it would wipe the values that are not zero, such as
// channel -1 and program counter 1.
void COMPILER__reset_state() {
  compiler_state = COMPILER_state{};
  compiler_state.module_revision = COMPILER_MODULE_REVISION;
  compiler_state.source_channel = -1;
  compiler_state_reset_program();
}

// The copy fills TOKEN_VALUE and TOKEN_WORD3 bit for bit, so whatever those two words held before
// is lost.
void TOKEN_set_double(COMPILER_token_record* token, double value) {
  static_assert(sizeof(double) == 2 * sizeof(int32_t));
  std::memcpy(&token->word[TOKEN_VALUE], &value, sizeof value);
}

double TOKEN_double(const COMPILER_token_record* token) {
  double value = 0.0;
  std::memcpy(&value, &token->word[TOKEN_VALUE], sizeof value);
  return value;
}
