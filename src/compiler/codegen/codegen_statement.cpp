// The statement translator: each intermediate instruction of a statement is applied by the
// rule of its opcode until the end instruction; calls of definitions entries go to the
// grammar interpreter.
#include "compiler/codegen/codegen_internal.h"
#include "compiler/grammar/grammar.h"
#include "compiler/handlers/handlers.h"
#include "compiler/icode/icode.h"
#include "compiler/messages/vanter.h"

namespace {

constexpr int32_t CG_OP_DEFINITIONS_KEYWORD = 0;
constexpr int32_t CG_OP_HIGHEST = 33;
constexpr int32_t CG_OP_LOWEST = -6;

CG_rule CG__definitions_call() {
  int32_t status = 0;
  codegen_call(&status);
  return status == 0 ? CG_rule::next : CG_rule::abandon;
}

CG_rule CG__empty_argument() {
  stack_push_pair(CG_MARKER, 0);
  return CG_rule::next;
}

CG_rule CG__apply(int32_t opcode) {
  if (opcode == IC_OP_END_OF_STATEMENT || opcode > CG_OP_HIGHEST || opcode < CG_OP_LOWEST) {
    return CG_rule::end;
  }
  switch (opcode) {
    case CG_OP_DEFINITIONS_KEYWORD:
    case 4:
    case 5:
    case 6:
    case 7: return CG__definitions_call();
    case IC_OP_POWER:
    case IC_OP_MULTIPLY:
    case IC_OP_DIVIDE:
    case IC_OP_ADD:
    case IC_OP_SUBTRACT: return CG__arithmetic(opcode);
    case IC_OP_ASSIGN: return CG__assignment();
    case IC_OP_SUBSCRIPT_END: return CG__array_element();
    case IC_OP_NEGATION: return CG__negate();
    case IC_OP_MARK: return CG__to_address();
    case IC_OP_VECTOR_ARGUMENT: return CG__expand_elements();
    case IC_OP_CALL_NAME: return CG__call_name();
    case IC_OP_CONSTANT: return CG__constant();
    case 22:
    case IC_OP_NUMBER:
    case 26:
    case 27: return CG__variable(opcode);
    case 23:
    case 25:
    case 33: return CG__whole_array(opcode);
    case 28: return CG__label_operand();
    case 29: return CG__definitions_value();
    case IC_OP_EMPTY_ARGUMENT: return CG__empty_argument();
    case 32: return CG__gpa_symbol();
    case ic_subrange: return CG__subrange();
    case IC_OP_ARGUMENT_END: return CG__to_argument();
    case IC_OP_RELATION: return CG__relation();
    case -4:
    case -5:
    case -6: return CG__boolean(opcode);
    default: return CG__fail(CG_ERROR_INTERNAL);  // 2, 3, 14, 17 and 30
  }
}

// Reads and discards the statement's remaining instructions up to its end instruction.
void CG__skip_to_end() {
  while (CG__op(0) != IC_OP_END_OF_STATEMENT) {
    ic_read_next();
    if (CG__op(0) == IC_OP_CALL_NAME) CG__call_name();
  }
}

void CG__translate_statement() {
  CG__free_string_temps();
  for (;;) {
    ic_read_next();
    CG_rule rule = CG__apply(CG__op(0));
    // After a fatal error nothing of the statement is translated any more.
    if (rule == CG_rule::next && compiler_state.fatal_flag != 0) rule = CG_rule::abandon;
    if (rule == CG_rule::next) continue;
    // Whatever ended the statement, the file must stand at the next record.
    CG__skip_to_end();
    if (rule == CG_rule::abandon) return;
    if (codegen_statement_state.defined_label != 0) {
      do_loop_close(codegen_statement_state.defined_label);
      codegen_statement_state.defined_label = 0;
    }
    return;
  }
}

}  // namespace

void codegen_statement() {
  CG__gather_object_records();
  CG__translate_statement();
  CG__write_object_records();
}
