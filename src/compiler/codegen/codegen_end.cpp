// The checks at the end of the program: open blocks and loops and undefined labels, then
// the program's last code word and the end record.
#include <cstdlib>

#include "compiler/codegen/codegen_internal.h"
#include "compiler/handlers/handlers.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"

namespace {

// Reports what the program left open or undefined, then closes the object code. Blocks and loops
// are checked first, then the symbol table is walked for labels, and only after that come the EOP
// word and the end record, which must be last. Errors do not stop the closing steps.
constexpr int32_t CG_ERROR_BLOCK_OPEN = 86;
constexpr int32_t CG_ERROR_LOOP_ORDER = 65;
constexpr int32_t CG_ERROR_LOOP_OPEN = 66;
constexpr int32_t CG_ERROR_UNDEFINED_LABEL = 63;
constexpr int32_t CG_ERROR_TOO_MANY_LABELS = 109;

void CG__check_labels() {
  int32_t cursor = 0;
  const COMPILER_symbol_info& symbol = compiler_state.symbol_info;
  for (sym_next(&cursor); cursor != SYM_WALK_END; sym_next(&cursor)) {
    if (symbol.attributes[SYM_TYPE] != SYM_TYPE_LABEL) continue;
    // Address 0 means never defined. Generated labels in that state are passed over without a
    // message.
    if (symbol.attributes[SYM_VALUE] == 0) {
      if (sym_is_generated() == 0) compile_error_label(CG_ERROR_UNDEFINED_LABEL);
    } else if (std::abs(symbol.attributes[SYM_DIM1]) > LABEL_MAXIMUM) {
      compile_error(CG_ERROR_TOO_MANY_LABELS);
    }
  }
}

}  // namespace

void compile_end_checks() {
  if (ifthen_depth() > 0) compile_error_symbol(CG_ERROR_BLOCK_OPEN);
  // Runs from the innermost loop outwards. A terminating label that has an address was reached
  // while its loop was still open, hence the order error.
  for (int32_t level = do_depth(); level >= 1; --level) {
    CG__fetch_symbol(do_terminating_label(level));
    compile_error_label(CG__symbol_address() != 0 ? CG_ERROR_LOOP_ORDER : CG_ERROR_LOOP_OPEN);
  }
  CG__check_labels();
  code_emit(VM_EOP);
  object_write_words(&OBJECT_END, 1);
}
