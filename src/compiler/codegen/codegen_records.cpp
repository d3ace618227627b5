// The record loop's pieces: the next record of the intermediate file and label definitions.
#include "compiler/codegen/codegen_internal.h"
#include "compiler/icode/icode.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"
#include "services/fm/fm.h"

CODEGEN_statement_state codegen_statement_state{};

namespace {

constexpr int32_t CG_ERROR_LABEL_REDEFINED = 64;

int32_t CG__read_word() {
  const int32_t one = 1;
  int32_t word = 0;
  fm_ftn_read_words(&COMPILER_INTERMEDIATE_SLOT, &one, &word);
  return word;
}

// The next word of the file, left unread.
int32_t CG__peek_word() {
  FM_position here{};
  fm_ftn_ask_position(&COMPILER_INTERMEDIATE_SLOT, &here);
  const int32_t word = CG__read_word();
  fm_ftn_set_position(&COMPILER_INTERMEDIATE_SLOT, &here);
  return word;
}

// A label record stands before the record of its statement: messages about the label
// carry that statement's line, not the line of the statement before it.
void CG__take_line_of_labelled_statement() {
  FM_position here{};
  fm_ftn_ask_position(&COMPILER_INTERMEDIATE_SLOT, &here);
  if (CG__read_word() == CG_RECORD_STATEMENT) {
    const int32_t one = 1;
    fm_ftn_read_doubles(&COMPILER_INTERMEDIATE_SLOT, &one, &compiler_state.line_number);
  }
  fm_ftn_set_position(&COMPILER_INTERMEDIATE_SLOT, &here);
}

void CG__start_statement() {
  const int32_t one = 1;
  double line = 0.0;
  fm_ftn_read_doubles(&COMPILER_INTERMEDIATE_SLOT, &one, &line);
  // Messages of this statement carry its source line.
  compiler_state.line_number = line;
  const int32_t shown_line = line_number_mod(line);
  if (CG__peek_word() != IC_OP_END_OF_STATEMENT) {
    codegen_statement_state.start_address = compiler_state.program_counter;
    code_emit(VM_LLN);
    code_emit(shown_line);
  }
  compiler_state.operand_stack_top = 1;
  stack_push_pair(CG_BOTTOM, 0);
}

}  // namespace

void codegen_next_record(int32_t* kind) {
  *kind = CG__read_word();
  if (*kind == CG_RECORD_LABEL) {
    compiler_state.symbol_info.number = CG__read_word();
    CG__take_line_of_labelled_statement();
  } else if (*kind == CG_RECORD_STATEMENT) CG__start_statement();
}

void label_define() { label_define_at(compiler_state.program_counter); }

void CODEGEN__reset_statement() { codegen_statement_state = {}; }

void label_define_at(int32_t address) {
  sym_fetch();
  COMPILER_symbol_info& label = compiler_state.symbol_info;
  codegen_statement_state.defined_label = label.number;
  if (label.attributes[SYM_VALUE] == 0) {
    label.attributes[SYM_VALUE] = address;
    sym_store();
  } else if (sym_is_generated() == 0) {
    compile_error_label(CG_ERROR_LABEL_REDEFINED);
  }
}
