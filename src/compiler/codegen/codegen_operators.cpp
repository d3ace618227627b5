// Operators: arithmetic on numbers, strings and vectors, subranges, relations, boolean
// operators, and the conversions of a value to an address or to an actual argument.
#include <cstdlib>

#include "compiler/codegen/codegen_internal.h"
#include "compiler/icode/icode.h"
#include "compiler/messages/vanter.h"

namespace {

// Applies operators and conversions to the operands that earlier rules left on the operand stack.
// A rule tests the types of the top pairs, emits the VM instruction for that combination and
// leaves a pair describing the result for the next rule. stack_pop_types removes nothing unless
// the whole list matches, so a rule can try numbers, then strings or entities, then vectors on the
// same operands. When no combination fits, the statement is abandoned with the operator's own
// error. The two conversions at the end also store values in temporaries, to give them an address.
constexpr int32_t CG_ERROR_POWER = 56;
constexpr int32_t CG_ERROR_MULTIPLY = 57;
constexpr int32_t CG_ERROR_DIVIDE = 58;
constexpr int32_t CG_ERROR_ARGUMENT = 80;
constexpr int32_t CG_OP_NOT = -4;
constexpr int32_t CG_OP_AND = -5;

// These lists are compared from the top of the stack downwards. NOT uses just the first entry of
// CG_booleans.
constexpr int32_t CG_numbers[] = {CG_NUM_VALUE, CG_NUM_VALUE};
constexpr int32_t CG_strings[] = {CG_STR_VALUE, CG_STR_VALUE};
constexpr int32_t CG_entities[] = {CG_ENT_VALUE, CG_ENT_VALUE};
constexpr int32_t CG_booleans[] = {CG_BOOLEAN, CG_BOOLEAN};


// VADD or VSUB of two vectors or sections; false when the operands are not both vectors.
bool CG__vector_arithmetic(int32_t opcode, CG_rule* rule) {
  int32_t top_type = 0;
  int32_t top_length = 0;
  int32_t lower_type = 0;
  int32_t lower_length = 0;
  if (!CG__peek(0, &top_type, &top_length) || !CG__peek(1, &lower_type, &lower_length) ||
      !CG__is_vector(top_type) || !CG__is_vector(lower_type)) {
    // False leaves the stack and *rule untouched, so the caller can report its own operator's
    // error. True means the operands were handled here, even if their lengths did not agree and
    // *rule says abandon.
    return false;
  }
  int32_t length = 0;
  if (!vector_length_merge(lower_length, top_length, &length)) {
    *rule = CG__fail(CG_ERROR_DIMENSIONS);
    return true;
  }
  CG__pop_pairs(2);
  code_emit(opcode);
  // The operand tells the VM which sides are vectors and which are sections: 1 for two sections, 2
  // when the lower one is a vector, 3 when the top one is, 4 for two vectors.
  code_emit(1 + (top_type == CG_NUM_VECTOR ? 2 : 0) + (lower_type == CG_NUM_VECTOR ? 1 : 0));
  stack_push_pair(CG_NUM_VECTOR, length);
  *rule = CG_rule::next;
  return true;
}

}  // namespace

CG_rule CG__arithmetic(int32_t opcode) {
  struct CG_arithmetic {
    int32_t opcode;
    int32_t vm_opcode;
    int32_t error;
  };
  static constexpr CG_arithmetic operators[] = {
      {IC_OP_POWER, VM_EXP, CG_ERROR_POWER},       {IC_OP_MULTIPLY, VM_MULT, CG_ERROR_MULTIPLY},
      {IC_OP_DIVIDE, VM_DIV, CG_ERROR_DIVIDE},     {IC_OP_ADD, VM_ADD, CG_ERROR_ADD},
      {IC_OP_SUBTRACT, VM_SUB, CG_ERROR_SUBTRACT},
  };
  // The search has no end test, so the opcode must be one of the five in the table. CG__apply
  // calls this rule for just those.
  const CG_arithmetic* op = operators;
  while (op->opcode != opcode) ++op;
  if (stack_pop_types(2, CG_numbers)) {
    code_emit(op->vm_opcode);
    stack_push_pair(CG_NUM_VALUE, 0);
    return CG_rule::next;
  }
  if (opcode == IC_OP_ADD && stack_pop_types(2, CG_strings)) {
    code_emit(VM_CON);
    stack_push_pair(CG_STR_VALUE, 0);
    return CG_rule::next;
  }
  CG_rule rule = CG_rule::next;
  // For power, multiply and divide this value is meaningless, but the condition below keeps it
  // from being used.
  const int32_t vector_opcode = opcode == IC_OP_ADD ? VM_VADD : VM_VSUB;
  if ((opcode == IC_OP_ADD || opcode == IC_OP_SUBTRACT) && CG__vector_arithmetic(vector_opcode, &rule)) {
    return rule;
  }
  return CG__fail(op->error);
}

CG_rule CG__negate() {
  int32_t type = 0;
  int32_t length = 0;
  if (!CG__peek(0, &type, &length)) return CG__fail(CG_ERROR_NEGATION);
  // The pair stays where it is, because a negated number has the same type.
  if (type == CG_NUM_VALUE) {
    code_emit(VM_NEG);
    return CG_rule::next;
  }
  if (!CG__is_vector(type)) return CG__fail(CG_ERROR_NEGATION);
  CG__pop_pairs(1);
  code_emit(VM_VNEG);
  // 1 marks a section and 2 a vector. Either way the result is a vector of the same length.
  code_emit(type == CG_NUM_SECTION ? 1 : 2);
  stack_push_pair(CG_NUM_VECTOR, length);
  return CG_rule::next;
}

// No code is needed: the instructions for both bounds are already emitted, and their two pairs
// merely become one CG_SUBRANGE pair.
CG_rule CG__subrange() {
  if (!stack_pop_types(2, CG_numbers)) return CG__fail(CG_ERROR_SUBRANGE);
  stack_push_pair(CG_SUBRANGE, 0);
  return CG_rule::next;
}

// The three pair lists are tried in turn; two numeric sections are the last possibility. A
// CG_NUM_VECTOR operand is refused with CG_ERROR_RELATION.
CG_rule CG__relation() {
  const int32_t relation = CG__op(1);
  int32_t vm_opcode = 0;
  if (stack_pop_types(2, CG_numbers)) {
    vm_opcode = VM_NUMREL;
  } else if (stack_pop_types(2, CG_entities)) {
    vm_opcode = VM_ENTREL;
  } else if (stack_pop_types(2, CG_strings)) {
    vm_opcode = VM_STRREL;
  } else {
    int32_t top_type = 0;
    int32_t top_length = 0;
    int32_t lower_type = 0;
    int32_t lower_length = 0;
    if (!CG__peek(0, &top_type, &top_length) || !CG__peek(1, &lower_type, &lower_length) ||
        top_type != CG_NUM_SECTION || lower_type != CG_NUM_SECTION) {
      return CG__fail(CG_ERROR_RELATION);
    }
    // Equal lengths are not enough: "at most" lengths are negative, so -5 against -5 is refused,
    // as is zero.
    if (top_length != lower_length || top_length < 1) return CG__fail(CG_ERROR_DIMENSIONS);
    CG__pop_pairs(2);
    vm_opcode = VM_VECREL;
  }
  code_emit(vm_opcode);
  code_emit(relation);
  stack_push_pair(CG_BOOLEAN, 0);
  return CG_rule::next;
}

CG_rule CG__boolean(int32_t opcode) {
  const bool unary = opcode == CG_OP_NOT;
  if (!stack_pop_types(unary ? 1 : 2, CG_booleans)) return CG__fail(CG_ERROR_BOOLEAN);
  code_emit(VM_BOP);
  // NOT is 1, AND is 2 and the remaining boolean opcode is 3.
  code_emit(unary ? 1 : opcode == CG_OP_AND ? 2 : 3);
  stack_push_pair(CG_BOOLEAN, 0);
  return CG_rule::next;
}

// Gives a value an address by storing it in a temporary and replacing its pair with the address
// type. Operands that already are addresses, and numeric sections, are refused.
CG_rule CG__to_address() {
  int32_t type = 0;
  int32_t length = 0;
  if (!CG__peek(0, &type, &length)) return CG__fail(CG_ERROR_NON_VARIABLE);
  int32_t address = 0;
  switch (type) {
    case CG_NUM_VALUE:
      code_emit_op_ref(VM_PNPA, CG__numeric_temp());
      CG__pop_pairs(1);
      stack_push_pair(CG_NUM_TEMP_ADDRESS, 0);
      break;
    case CG_ENT_VALUE:
      code_emit_op_ref(VM_PEPA, CG__entity_temp());
      CG__pop_pairs(1);
      stack_push_pair(CG_ENT_TEMP_ADDRESS, 0);
      break;
    case CG_STR_VALUE:
      string_temp_alloc(&address);
      code_emit_op_ref(VM_PSPA, address);
      CG__pop_pairs(1);
      stack_push_pair(CG_STR_TEMP_ADDRESS, 0);
      break;
    case CG_NUM_VECTOR:
      // An "at most" length needs room for all of it.
      vector_temp_alloc(std::abs(length), &address);
      code_emit_op_ref(VM_VSTO, address);
      // The sign is kept in the code and in the pair, although the room is allocated without it: a
      // length of -20 allocates 20 and emits -20.
      code_emit(length);
      CG__pop_pairs(1);
      stack_push_pair(CG_NUM_ARRAY, length);
      break;
    default: return CG__fail(CG_ERROR_NON_VARIABLE);
  }
  return CG_rule::next;
}

// Ends an actual argument: the address has to be emitted before the PI with its type code. Values
// are first stored in a temporary; operands that already have an address need just the type code
// from the table. Variables and constants directly followed by the argument end do not come here,
// because their own rules consume that instruction.
CG_rule CG__to_argument() {
  struct CG_argument {
    int32_t type;
    int32_t code;
    int32_t pushed;  // 0: the operand stays as it is
  };
  static constexpr CG_argument arguments[] = {
      {CG_STR_ADDRESS, CG_ARG_STR_VARIABLE, 0}, {CG_STR_TEMP_ADDRESS, CG_ARG_STR_VALUE, 0},
      {CG_NUM_ADDRESS, CG_ARG_NUM_VALUE, 0},    {CG_STR_ARRAY, CG_ARG_STR_ARRAY, 0},
      {CG_STR_SECTION, CG_ARG_STR_ARRAY, 0},    {CG_STR_ARRAY_ARGUMENT, CG_ARG_STR_ARRAY_ARGUMENT, 0},
      {CG_ENT_ADDRESS, CG_ARG_ENT_VARIABLE, 0}, {CG_ENT_TEMP_ADDRESS, CG_ARG_ENT_VALUE, 0},
      {CG_ENT_ARRAY, CG_ARG_ENT_ARRAY, 0},      {CG_SUBRANGE, CG_ARG_SUBRANGE, CG_NUM_ADDRESS},
  };
  int32_t type = 0;
  int32_t value = 0;
  if (!CG__peek(0, &type, &value)) return CG__fail(CG_ERROR_ARGUMENT);
  int32_t address = 0;
  switch (type) {
    case CG_NUM_VALUE:
      code_emit_op_ref(VM_PNPA, CG__numeric_temp());
      CG__emit_argument_type(CG_ARG_NUM_VALUE);
      CG__pop_pairs(1);
      stack_push_pair(CG_NUM_TEMP_ADDRESS, 0);
      return CG_rule::next;
    case CG_ENT_VALUE:
      code_emit_op_ref(VM_PEPA, CG__entity_temp());
      CG__emit_argument_type(CG_ARG_ENT_VALUE);
      CG__pop_pairs(1);
      stack_push_pair(CG_ENT_TEMP_ADDRESS, 0);
      return CG_rule::next;
    case CG_STR_VALUE:
      string_temp_alloc(&address);
      code_emit_op_ref(VM_PSPA, address);
      CG__emit_argument_type(CG_ARG_STR_VALUE);
      CG__pop_pairs(1);
      stack_push_pair(CG_STR_TEMP_ADDRESS, 0);
      return CG_rule::next;
    case CG_NUM_VECTOR:
      vector_temp_alloc(std::abs(value), &address);
      code_emit_op_ref(VM_PVPNA, address);
      // Unlike in CG__to_address, the sign of an "at most" length is dropped in both code and
      // pair, so -20 is passed as 20.
      code_emit(std::abs(value));
      CG__emit_argument_type(CG_ARG_NUM_VECTOR);
      CG__pop_pairs(1);
      stack_push_pair(CG_NUM_VECTOR_ARGUMENT, std::abs(value));
      return CG_rule::next;
    default: break;
  }
  for (const CG_argument& argument : arguments) {
    if (argument.type != type) continue;
    CG__emit_argument_type(argument.code);
    // Zero means that the pair is kept. A subrange is the one entry that changes it, to
    // CG_NUM_ADDRESS.
    if (argument.pushed != 0) {
      CG__pop_pairs(1);
      stack_push_pair(argument.pushed, 0);
    }
    return CG_rule::next;
  }
  // Reached by types that cannot be passed, such as CG_BOOLEAN.
  return CG__fail(CG_ERROR_ARGUMENT);
}
