// The record loop's pieces: the next record of the intermediate file and label definitions.
#include <cstring>

#include "compiler/codegen/codegen_internal.h"
#include "compiler/icode/icode.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"

CODEGEN_statement_state codegen_statement_state{};

namespace {

constexpr int32_t CG_ERROR_LABEL_REDEFINED = 64;

// A label record stands before the record of its statement: messages about the label
// carry that statement's line, not the line of the statement before it.
void CG__take_line_of_labelled_statement() {
  int32_t record[3];
  if (ic_input_peek(3, record) && record[0] == CG_RECORD_STATEMENT)
    std::memcpy(&compiler_state.line_number, &record[1], sizeof compiler_state.line_number);
}

void CG__start_statement() {
  const double line = ic_input_double();
  // Messages of this statement carry its source line.
  compiler_state.line_number = line;
  const int32_t shown_line = line_number_mod(line);
  if (ic_input_peek_word() != IC_OP_END_OF_STATEMENT) {
    codegen_statement_state.start_address = compiler_state.program_counter;
    // The statement's records, its line record first, go to the file together.
    CG__gather_object_records();
    code_emit(VM_LLN);
    code_emit(shown_line);
  }
  compiler_state.operand_stack_top = 1;
  stack_push_pair(CG_BOTTOM, 0);
}

}  // namespace

void codegen_next_record(int32_t* kind) {
  *kind = ic_input_word();
  if (*kind == CG_RECORD_LABEL) {
    compiler_state.symbol_info.number = ic_input_word();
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
