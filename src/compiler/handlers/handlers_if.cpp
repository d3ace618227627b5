// IFTHEN blocks: IFTHEN, ELSEIF, ELSE and ENDIF with their next-branch and end labels.
#include <array>

#include "compiler/codegen/codegen.h"
#include "compiler/handlers/handlers.h"
#include "compiler/handlers/handlers_internal.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"

namespace {

constexpr int32_t ERROR_UNMATCHED = 86;
constexpr int32_t ERROR_TOO_MANY_IFTHENS = 87;
constexpr int32_t ERROR_TOO_MANY_ELSEIFS = 88;
constexpr int32_t ERROR_IFTHEN_TOO_DEEP = 89;
constexpr int32_t ERROR_NESTING_CONFLICT = 90;
constexpr int32_t ELSEIF_MAXIMUM = 35;  // with more than these, a further ELSEIF is refused

struct IF_level {
  int32_t number;   // the IFTHEN's number in the program
  int32_t elseifs;  // ELSEIFs seen so far
  bool else_seen;
  int32_t do_depth;     // DO depth at the IFTHEN
  int32_t next_branch;  // symbol number of nnnnEL or the latest nnnnA?, 0 if not entered
  int32_t end_label;    // symbol number of nnnnEI, 0 if not entered
};

struct IF_stack {
  int32_t depth;
  int32_t count;  // IFTHENs of the program
  std::array<IF_level, IFTHEN_DEPTH_MAXIMUM> levels;
};

IF_stack blocks{};

IF_level& innermost() { return blocks.levels[static_cast<size_t>(blocks.depth - 1)]; }

// The letter after "A" in the k-th ELSEIF's label: 0 to 8, then A to Z, then [.
char elseif_letter(int32_t k) { return static_cast<char>(k < 10 ? k + 47 : k + 55); }

// An open block entered at the current DO depth: else the error is reported.
bool open_block_matches(int32_t* status) {
  *status = -1;
  if (blocks.depth == 0) {
    compile_error(ERROR_UNMATCHED);
    return false;
  }
  if (innermost().do_depth != do_depth()) {
    compile_error(ERROR_NESTING_CONFLICT);
    return false;
  }
  return true;
}

// Emits a label reference to a generated label of the block.
bool emit_label_ref(int32_t symbol) {
  if (symbol == 0) return false;
  code_emit_label_ref(HANDLERS__label_number(symbol));
  return true;
}

// The label gets the address unless it has one, and becomes this statement's label.
bool define_at(int32_t symbol, int32_t address) {
  if (!HANDLERS__fetch_label(symbol)) return false;
  label_define_at(address);
  return true;
}

void new_label_of_block(const IF_level& level, const char suffix[2], int32_t* symbol) {
  const int32_t label = HANDLERS__new_label_number(true);
  *symbol = HANDLERS__generated_label(level.number, suffix, label);
}

}  // namespace

void HANDLERS__ifthen(int32_t* status) {
  *status = -1;
  if (blocks.depth == IFTHEN_DEPTH_MAXIMUM) {
    compile_error(ERROR_IFTHEN_TOO_DEEP);
    return;
  }
  IF_level& level = blocks.levels[static_cast<size_t>(blocks.depth++)];
  level = {};
  level.do_depth = do_depth();
  if (++blocks.count > IFTHEN_COUNT_MAXIMUM) {
    compile_error(ERROR_TOO_MANY_IFTHENS);
    return;
  }
  code_emit(HANDLER_CODE_IFTHEN);
  code_emit(3);
  code_emit(blocks.depth);
  level.number = blocks.count;
  new_label_of_block(level, "EL", &level.next_branch);
  emit_label_ref(level.next_branch);
  new_label_of_block(level, "EI", &level.end_label);
  *status = 0;
}

void HANDLERS__else(int32_t* status) {
  if (!open_block_matches(status)) return;
  IF_level& level = innermost();
  if (level.else_seen || level.end_label == 0 || level.next_branch == 0) {
    compile_error(ERROR_UNMATCHED);
    return;
  }
  level.else_seen = true;
  code_emit(HANDLER_CODE_ELSE);
  code_emit(2);
  emit_label_ref(level.end_label);
  define_at(level.next_branch, compiler_state.program_counter);
  *status = 0;
}

void HANDLERS__elseif(int32_t* status) {
  if (!open_block_matches(status)) return;
  IF_level& level = innermost();
  if (level.else_seen || level.end_label == 0 || level.next_branch == 0) {
    compile_error(ERROR_UNMATCHED);
    return;
  }
  if (level.elseifs > ELSEIF_MAXIMUM) {
    compile_error(ERROR_TOO_MANY_ELSEIFS);
    return;
  }
  define_at(level.next_branch, codegen_statement_state.start_address);
  code_emit(HANDLER_CODE_ELSEIF);
  code_emit(5);
  code_emit(blocks.depth);
  ++level.elseifs;
  const char suffix[2] = {'A', elseif_letter(level.elseifs)};
  new_label_of_block(level, suffix, &level.next_branch);
  const bool found = emit_label_ref(level.next_branch);
  emit_label_ref(level.end_label);
  if (!found) {
    compile_error(ERROR_UNMATCHED);
    return;
  }
  *status = 0;
}

void HANDLERS__endif(int32_t* status) {
  *status = -1;
  if (blocks.depth == 0) {
    compile_error(ERROR_UNMATCHED);
    return;
  }
  const IF_level level = innermost();
  --blocks.depth;
  if (level.do_depth != do_depth()) {
    compile_error(ERROR_NESTING_CONFLICT);
    return;
  }
  code_emit(HANDLER_CODE_ENDIF);
  code_emit(0);
  const int32_t start = codegen_statement_state.start_address;
  // define_at leaves a label that already has an address as it is.
  const bool found = define_at(level.next_branch, start) && define_at(level.end_label, start);
  if (!found) {
    compile_error(ERROR_UNMATCHED);
    return;
  }
  *status = 0;
}

int32_t ifthen_depth() { return blocks.depth; }

void HANDLERS__reset_if() { blocks = {}; }
