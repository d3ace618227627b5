// DO loops: opening a loop with its exit and loop-top labels and control block, and closing
// loops at their terminating label.
#include <array>

#include "compiler/codegen/codegen.h"
#include "compiler/handlers/handlers.h"
#include "compiler/handlers/handlers_internal.h"
#include "compiler/lexer/data_area.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"

namespace {

// Keeps a stack of open DO loops from the DO statement to its terminating label. HANDLERS__do
// emits the DO code with a forward reference to a new exit label, allocates the loop's control
// block, defines the loop-top label and pushes the level. do_loop_close pops the innermost levels
// that end at the given label, emits their loop-end code and gives each exit label its address.
constexpr int32_t ERROR_INVALID_FIELD = 70;
constexpr int32_t ERROR_DO_TOO_DEEP = 78;
constexpr int32_t ERROR_NESTING_CONFLICT = 90;
constexpr int32_t CONTROL_BLOCK_WORDS = 6;
constexpr int32_t RECORD_SPACE = 30;  // data record of zeroed words

struct DO_level {
  int32_t terminating_label;  // symbol number
  int32_t exit_label;         // symbol number of nnnnDE
  int32_t control_block;      // data address
  int32_t loop_top;           // label number of nnnnDS
  int32_t ifthen_depth;
};

struct DO_stack {
  int32_t depth;
  std::array<DO_level, DO_DEPTH_MAXIMUM> levels;
};

DO_stack loops{};

}  // namespace

void HANDLERS__do(const int32_t* registers, int32_t* status) {
  *status = -1;
  if (loops.depth == DO_DEPTH_MAXIMUM) {
    compile_error(ERROR_DO_TOO_DEEP);
    return;
  }
  const int32_t first = HANDLERS__first_operand();
  if (HANDLERS__operand_count() < 1 || compiler_state.operand_stack[first - 1] != CG_LABEL) {
    compiler_state.argument_base = first;
    compile_error_argument(ERROR_INVALID_FIELD);
    return;
  }
  DO_level level{};
  level.terminating_label = compiler_state.operand_stack[first];
  code_emit(HANDLER_CODE_DO);
  code_emit(1);
  code_emit(registers[0]);

  const int32_t exit_number = HANDLERS__new_label_number(false);
  level.exit_label = HANDLERS__generated_label(exit_number, "DE", exit_number);
  code_emit_label_ref(exit_number);

  data_alloc(0, CONTROL_BLOCK_WORDS, 0, &level.control_block);
  const int32_t record[2] = {RECORD_SPACE, CONTROL_BLOCK_WORDS};
  object_write_words(record, 2);
  code_emit_data_ref(level.control_block);

  level.loop_top = HANDLERS__new_label_number(false);
  // HANDLERS__generated_label has just made the new label the current symbol, which is the one
  // label_define acts on.
  if (HANDLERS__generated_label(level.loop_top, "DS", level.loop_top) != 0) label_define();
  level.ifthen_depth = ifthen_depth();
  // The level is pushed last, so the early error returns leave the stack unchanged.
  loops.levels[static_cast<size_t>(loops.depth++)] = level;
  *status = 0;
}

void do_loop_close(int32_t label_symbol) {
  // Loops may share a label: with open labels 10, 20, 20 from the outside in, label 20 closes two
  // loops, while label 10 closes none as long as a 20 is innermost.
  while (loops.depth > 0 &&
         loops.levels[static_cast<size_t>(loops.depth - 1)].terminating_label == label_symbol) {
    const DO_level& level = loops.levels[static_cast<size_t>(loops.depth - 1)];
    code_emit(VM_DEND);
    code_emit_data_ref(level.control_block);
    code_emit_label_ref(level.loop_top);
    if (HANDLERS__fetch_label(level.exit_label)) {
      // The counter is read after the loop-end code is emitted, so the exit label points just past
      // it.
      compiler_state.symbol_info.attributes[SYM_VALUE] = compiler_state.program_counter;
      sym_store();
    }
    // A conflict is reported but the loop is still popped, so the loops outside it can go on
    // closing.
    if (ifthen_depth() != level.ifthen_depth) compile_error(ERROR_NESTING_CONFLICT);
    --loops.depth;
  }
}

int32_t do_depth() { return loops.depth; }

int32_t do_terminating_label(int32_t level) {
  return level >= 1 && level <= loops.depth
             ? loops.levels[static_cast<size_t>(level - 1)].terminating_label
             : 0;
}

void HANDLERS__reset_do() { loops = {}; }
