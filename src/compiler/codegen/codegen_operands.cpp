// Operands: variables, literals, labels, definitions values, subprogram names, numeric
// constants and GPA symbols.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "compiler/codegen/codegen_internal.h"
#include "compiler/icode/icode.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"

namespace {

// Turns the operand instructions of a statement into VM code plus a pair on the operand stack that
// tells later rules what the code leaves behind. Variables and constants look one instruction
// ahead: a following IC_OP_ARGUMENT_END or IC_OP_MARK is consumed here and makes the operand an
// argument or an address instead of a value. Code and pair have to stay in step, because the
// operator rules choose their instruction by the pair types. A refused operand goes through
// CG__fail, which makes the statement translator abandon the statement.
constexpr int32_t CG_OP_ENTITY = 22;
constexpr int32_t CG_OP_STRING_LITERAL = 26;
constexpr int32_t CG_OP_STRING = 27;

constexpr int32_t CG_GPA_READ_ONLY = 1;
constexpr int32_t CG_GPA_WRITE_ONLY = 2;
constexpr int32_t CG_GPA_CONSTANT = 4;
constexpr int32_t CG_GPA_PI = 1100;
constexpr int32_t CG_GPA_ZERO_FIRST = 1101;
constexpr int32_t CG_GPA_ZERO_LAST = 1102;
constexpr int32_t CG_KIND_NUMBER = 1;
constexpr int32_t CG_KIND_ENTITY = 2;
constexpr int32_t CG_KIND_STRING = 3;
constexpr int32_t CG_KIND_NUM_ARRAY = 4;
constexpr double CG_PI = 3.141592653589793;

// How one kind of operand is translated: opcode and pair type as a value, pair type as an address,
// and the type code when passed as an argument.
struct CG_operand_forms {
  int32_t value_opcode;
  int32_t value_type;
  int32_t address_type;
  int32_t argument_code;
};

CG_operand_forms CG__forms_of(int32_t opcode) {
  switch (opcode) {
    case CG_OP_ENTITY: return {VM_PE, CG_ENT_VALUE, CG_ENT_ADDRESS, CG_ARG_ENT_VARIABLE};
    case CG_OP_STRING: return {VM_PS, CG_STR_VALUE, CG_STR_ADDRESS, CG_ARG_STR_VARIABLE};
    // A literal differs from a string variable in its last two entries: it is typed as a temporary
    // and passed as a value, not as a variable.
    case CG_OP_STRING_LITERAL: return {VM_PS, CG_STR_VALUE, CG_STR_TEMP_ADDRESS, CG_ARG_STR_VALUE};
    default: return {VM_PN, CG_NUM_VALUE, CG_NUM_ADDRESS, CG_ARG_NUM_VARIABLE};
  }
}

// The constant of the current instruction, in a numeric data item of its own.
void CG__constant_in_data(double value) {
  const int32_t address = CG__numeric_temp();
  int32_t record[4] = {OBJECT_DATA_NUMBER_VALUE, address, 0, 0};
  // The double fills words 2 and 3, so the record is tag, address and eight bytes of value.
  std::memcpy(&record[2], &value, sizeof value);
  object_write_words(record, 4);
  code_emit_op_ref(VM_PA, address);
  stack_push_pair(CG_NUM_TEMP_ADDRESS, 0);
}

// A number beyond the 32-bit integer range is reported and replaced by the nearest limit, so
// translation can go on: 3e9 gives CG_ERROR_TOO_BIG and is emitted as 2147483647.
void CG__constant_value(double value) {
  if (value > 2147483647.0) {
    compile_error(CG_ERROR_TOO_BIG);
    value = 2147483647.0;
  } else if (value < -2147483648.0) {
    compile_error(CG_ERROR_TOO_SMALL);
    value = -2147483648.0;
  }
  const double whole = std::trunc(value);
  // Whole numbers take the one-word form, others the double form: 7 becomes PNIS 7, 2.5 becomes
  // PNI and a double. The range check above must come first, as it keeps the cast to int32_t
  // defined.
  if (whole == value) {
    code_emit(VM_PNIS);
    code_emit(static_cast<int32_t>(whole));
  } else {
    code_emit(VM_PNI);
    code_emit_double(value);
  }
  stack_push_pair(CG_NUM_VALUE, 0);
}

int32_t CG__gpa_value_type(int32_t kind) {
  switch (kind) {
    case CG_KIND_ENTITY: return CG_ENT_VALUE;
    case CG_KIND_STRING: return CG_STR_VALUE;
    default: return CG_NUM_VALUE;
  }
}

// A GPA symbol that is to be assigned. Access is checked before anything is emitted or pushed, so
// a refused target leaves no trace.
CG_rule CG__gpa_target(int32_t code, int32_t access, int32_t kind, int32_t count) {
  if (access == CG_GPA_READ_ONLY || access == CG_GPA_CONSTANT) return CG__fail(CG_ERROR_GPA_ACCESS);
  CG__emit_argument_type(code);
  // Two pairs are pushed, and their order matters: the marker, with the GPA code in its type half,
  // has to lie under the target pair, where pass_marker_pop looks for it.
  stack_push_pair(code, CG_PASS_MARKER_VALUE);
  switch (kind) {
    case CG_KIND_ENTITY: stack_push_pair(CG_GPA_ENTITY, 0); break;
    case CG_KIND_STRING: stack_push_pair(CG_GPA_STRING, 0); break;
    case CG_KIND_NUM_ARRAY: stack_push_pair(CG_GPA_NUM_ARRAY, count); break;
    default: stack_push_pair(CG_GPA_NUMBER, 0); break;
  }
  return CG_rule::next;
}

}  // namespace

CG_context CG__operand_context() {
  // One look at the next opcode; the instruction is taken only when it gives the context.
  int32_t next = 0;
  if (!ic_input_next_opcode(&next)) return CG_context::value;
  // Comparing the peeked opcode first means that an operand used as a value takes nothing from the
  // file.
  if (next == IC_OP_ARGUMENT_END && ic_match_next(1, &IC_OP_ARGUMENT_END)) return CG_context::argument;
  if (next == IC_OP_MARK && ic_match_next(1, &IC_OP_MARK)) return CG_context::address;
  return CG_context::value;
}

void CG__emit_argument_type(int32_t code) {
  code_emit(VM_PI);
  code_emit(code);
}

CG_rule CG__fail(int32_t number) {
  compile_error(number);
  return CG_rule::abandon;
}

// Replaces the current symbol, so whatever is still needed of the previous one must be read before
// this call. CG__symbol_address then answers for the new symbol.
void CG__fetch_symbol(int32_t number) {
  compiler_state.symbol_info.number = number;
  sym_fetch();
}

int32_t CG__symbol_address() { return compiler_state.symbol_info.attributes[SYM_VALUE]; }

CG_rule CG__variable(int32_t opcode) {
  int32_t address = CG__op(1);
  // For a string literal word 1 is already the address; for the other operands it is a symbol
  // number, and the address comes from the symbol's SYM_VALUE attribute.
  if (opcode != CG_OP_STRING_LITERAL) {
    CG__fetch_symbol(address);
    address = CG__symbol_address();
  }
  const CG_operand_forms forms = CG__forms_of(opcode);
  switch (CG__operand_context()) {
    case CG_context::value:
      code_emit_op_ref(forms.value_opcode, address);
      stack_push_pair(forms.value_type, 0);
      break;
    case CG_context::address:
      code_emit_op_ref(VM_PA, address);
      stack_push_pair(forms.address_type, 0);
      break;
    case CG_context::argument:
      code_emit_op_ref(VM_PA, address);
      CG__emit_argument_type(forms.argument_code);
      stack_push_pair(forms.address_type, 0);
      break;
  }
  return CG_rule::next;
}

CG_rule CG__label_operand() {
  code_emit(VM_PA);
  code_emit_label_ref(CG__op(2));
  stack_push_pair(CG_LABEL, CG__op(1));
  // The result is ignored because the mark is optional. It has to be consumed here: left in the
  // file it would reach CG__to_address, which rejects a CG_LABEL pair.
  ic_match_next(1, &IC_OP_MARK);
  return CG_rule::next;
}

// No code is emitted; the value travels in the pair, without its sign.
CG_rule CG__definitions_value() {
  CG__fetch_symbol(CG__op(1));
  stack_push_pair(CG_DEFINITIONS_VALUE, std::abs(CG__symbol_address()));
  return CG_rule::next;
}

// The characters of the name follow the instruction in the file. They have to be read even when a
// statement is being skipped, or the next instruction would be read from the middle of the name.
CG_rule CG__call_name() {
  char* text = compiler_state.token_record.text;
  std::memset(text, ' ', TOKEN_TEXT_BYTES);
  // The length comes from the file; the writer keeps names of at most 30 characters.
  const int32_t stored = std::clamp(ic_input_word(), 0, IC_CALL_NAME_MAXIMUM);
  ic_input_chars(stored, text);
  return CG_rule::next;
}

CG_rule CG__constant() {
  double value = CG__double();
  // A following negation is folded into the constant. This must precede the context look, since
  // the mark or argument end stands after the negation: 5, negation, argument end stores -5 and
  // passes it as a value.
  if (ic_match_next(1, &IC_OP_NEGATION)) value = -value;
  switch (CG__operand_context()) {
    case CG_context::address: CG__constant_in_data(value); break;
    case CG_context::argument:
      CG__constant_in_data(value);
      CG__emit_argument_type(CG_ARG_NUM_VALUE);
      break;
    case CG_context::value: CG__constant_value(value); break;
  }
  return CG_rule::next;
}

CG_rule CG__gpa_symbol() {
  const int32_t code = CG__op(1);
  const int32_t access = CG__op(2);
  const int32_t kind = CG__op(3);
  const int32_t count = CG__op(4);
  // The mark is tested before the read access, because a write-only symbol is valid as a target
  // and refused as a value.
  if (ic_match_next(1, &IC_OP_MARK)) return CG__gpa_target(code, access, kind, count);
  if (access == CG_GPA_WRITE_ONLY) return CG__fail(CG_ERROR_GPA_ACCESS);
  if (access == CG_GPA_CONSTANT) {
    if (code == CG_GPA_PI) {
      code_emit(VM_PNI);
      code_emit_double(CG_PI);
      stack_push_pair(CG_NUM_VALUE, 0);
      return CG_rule::next;
    }
    if (code == CG_GPA_ZERO_FIRST || code == CG_GPA_ZERO_LAST) {
      CG__emit_argument_type(0);
    } else {
      // A constant the table has no value for would run as 0: the file and the compiler
      // disagree, an internal error.
      int32_t value = 0;
      if (!gpa_constant_value(code, &value)) return CG__fail(CG_ERROR_INTERNAL);
      code_emit(VM_PNIS);
      code_emit(value);
    }
  } else {
    // VM_CODE_GET is the starting choice, which pass_get_code can replace for this code.
    int32_t get = VM_CODE_GET;
    pass_get_code(code, &get);
    code_emit(get);
    code_emit(1);
    code_emit(code);
  }
  if (kind != CG_KIND_NUM_ARRAY) {
    stack_push_pair(CG__gpa_value_type(kind), 0);
  } else if (ic_match_next(1, &IC_OP_VECTOR_ARGUMENT)) {
    for (int32_t i = 0; i < count && compiler_state.fatal_flag == 0; ++i) {
      stack_push_pair(CG_NUM_VALUE, 0);
    }
  } else {
    stack_push_pair(CG_NUM_VECTOR, count);
  }
  return CG_rule::next;
}
