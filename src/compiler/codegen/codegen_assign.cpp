// Assignment: scalar, EDA, vector, GPA and fill assignments, tried in a fixed order.
#include "compiler/codegen/codegen_internal.h"

namespace {

// Compiles an assignment from the two top pairs, the value on top and the target beneath it.
// CG__assignment tries the scalar, EDA vector, vector, GPA and fill rules in turn; a rule that
// does not fit leaves the stack untouched for the next one, while one that fits settles the
// statement, if need be with an error. Most forms push a pair for the result, so that the value
// can be used further. GPA targets also have a marker pair below them, which pass_marker_pop turns
// into the code to emit.
struct CG_scalar_assignment {
  int32_t value_type;
  int32_t target_type;
  int32_t vm_opcode;
};
constexpr CG_scalar_assignment CG_scalar_assignments[] = {
    {CG_NUM_VALUE, CG_NUM_ADDRESS, VM_NASS}, {CG_ENT_VALUE, CG_ENT_ADDRESS, VM_EASS},
    {CG_STR_VALUE, CG_STR_ADDRESS, VM_SASS}, {CG_NUM_VALUE, CG_EDA_NUMBER, VM_EDAWN},
    {CG_STR_VALUE, CG_EDA_STRING, VM_EDAWS},
};

struct CG_gpa_assignment {
  int32_t value_type;
  int32_t target_type;
  // Tells the VM which kind of value is passed; CG__vector adds selectors 4 and 5 for sections and
  // other vectors.
  int32_t selector;
};
constexpr CG_gpa_assignment CG_gpa_assignments[] = {
    {CG_NUM_VALUE, CG_GPA_NUMBER, 1},
    {CG_ENT_VALUE, CG_GPA_ENTITY, 2},
    {CG_STR_VALUE, CG_GPA_STRING, 3},
};

// A fill value over a target: VASS mode v and the pair left for the statement.
struct CG_fill {
  int32_t value_type;
  int32_t target_type;
  int32_t mode;
  int32_t result_type;
  bool keeps_value;  // the result's value word is v, else 0
};
constexpr CG_fill CG_fills[] = {
    {CG_FILL_ENTITY, CG_ENT_ARRAY, 5, CG_ENT_ARRAY, false},
    {CG_FILL_ENTITY, CG_ENT_SECTION, 6, CG_ENT_SECTION, true},
    {CG_FILL_ENTITY, CG_ENT_ADDRESS, 7, CG_ENT_ADDRESS, false},
    {CG_FILL_NUMBER, CG_NUM_ARRAY, 8, CG_NUM_ARRAY, true},
    {CG_FILL_NUMBER, CG_NUM_SECTION, 9, CG_NUM_SECTION, true},
    {CG_FILL_NUMBER, CG_NUM_ADDRESS, 10, CG_NUM_VALUE, true},
    {CG_FILL_STRING, CG_STR_ARRAY, 11, CG_STR_ARRAY, true},
    {CG_FILL_STRING, CG_STR_SECTION, 12, CG_STR_ARRAY, true},
    {CG_FILL_STRING, CG_STR_ADDRESS, 13, CG_STR_ADDRESS, true},
};


bool CG__scalar(CG_rule* rule) {
  for (const CG_scalar_assignment& form : CG_scalar_assignments) {
    const int32_t types[] = {form.value_type, form.target_type};
    // Pops only when both types match, so a failed row costs nothing and the next one sees the
    // same stack.
    if (!stack_pop_types(2, types)) continue;
    code_emit(form.vm_opcode);
    stack_push_pair(form.value_type, 0);
    *rule = CG_rule::next;
    return true;
  }
  return false;
}

bool CG__eda_vector() {
  // Listed from the top down as value, type, value, type. Both lengths must be exactly 3: a vector
  // of at most 3, with value word -3, does not match.
  static constexpr int32_t vector_words[] = {3, CG_NUM_VECTOR, 3, CG_EDA_VECTOR};
  static constexpr int32_t section_words[] = {3, CG_NUM_SECTION, 3, CG_EDA_VECTOR};
  int32_t mode = 0;
  if (stack_pop_words(4, vector_words)) {
    stack_push_pair(CG_NUM_VECTOR, 3);
    mode = 1;
  } else if (stack_pop_words(4, section_words)) {
    stack_push_pair(CG_NUM_SECTION, 3);
    mode = 2;
  } else {
    return false;
  }
  code_emit(VM_EDAWNA);
  code_emit(mode);
  return true;
}

// A vector or section value over an array, a section or a GPA numeric array.
bool CG__vector(CG_rule* rule) {
  int32_t top_type = 0;
  int32_t top_length = 0;
  int32_t lower_type = 0;
  int32_t lower_length = 0;
  if (!CG__peek(0, &top_type, &top_length) || !CG__is_vector(top_type) ||
      !CG__peek(1, &lower_type, &lower_length)) {
    return false;
  }
  if (lower_type == CG_NUM_SECTION || lower_type == CG_NUM_ARRAY) {
    int32_t length = 0;
    // An exact length must fit a limit: a section of at most 10 takes a vector of 4 and the result
    // has length 4. An array of 5 with a vector of 4 is an error, found before anything is popped.
    if (!vector_length_merge(lower_length, top_length, &length)) {
      *rule = CG__fail(CG_ERROR_DIMENSIONS);
      return true;
    }
    CG__pop_pairs(2);
    code_emit(VM_VASS);
    // Modes 1 to 4: section over array 1, section over section 2, vector over array 3, vector over
    // section 4.
    code_emit(1 + (top_type == CG_NUM_VECTOR ? 2 : 0) + (lower_type == CG_NUM_SECTION ? 1 : 0));
    code_emit(length);
    stack_push_pair(CG_NUM_VECTOR, length);
    *rule = CG_rule::next;
    return true;
  }
  if (lower_type != CG_GPA_NUM_ARRAY) return false;
  // GPA arrays need equal length words; limits are not merged here as they are for arrays and
  // sections.
  if (top_length != lower_length) {
    *rule = CG__fail(CG_ERROR_DIMENSIONS);
    return true;
  }
  // The marker lies under the target, so value and target must go first.
  CG__pop_pairs(2);
  int32_t code = 0;
  if (!pass_marker_pop(&code)) {
    *rule = CG__fail(CG_ERROR_NON_VARIABLE);
    return true;
  }
  const int32_t selector = top_type == CG_NUM_SECTION ? 4 : 5;
  code_emit(code);
  // Counts the words that follow, here selector and length; CG__gpa emits 1 because only the
  // selector follows.
  code_emit(2);
  code_emit(selector);
  code_emit(top_length);
  // Only a section leaves a result pair; with selector 5 the stack holds nothing from this
  // assignment.
  if (selector == 4) stack_push_pair(CG_NUM_VECTOR, top_length);
  *rule = CG_rule::next;
  return true;
}

bool CG__gpa(CG_rule* rule) {
  for (const CG_gpa_assignment& form : CG_gpa_assignments) {
    const int32_t types[] = {form.value_type, form.target_type};
    if (!stack_pop_types(2, types)) continue;
    int32_t code = 0;
    if (!pass_marker_pop(&code)) {
      *rule = CG__fail(CG_ERROR_NON_VARIABLE);
      return true;
    }
    code_emit(code);
    code_emit(1);
    code_emit(form.selector);
    stack_push_pair(form.value_type, 0);
    *rule = CG_rule::next;
    return true;
  }
  return false;
}

bool CG__fill() {
  int32_t value_type = 0;
  int32_t v = 0;
  int32_t target_type = 0;
  int32_t target_value = 0;
  if (!CG__peek(0, &value_type, &v) || !CG__peek(1, &target_type, &target_value)) return false;
  for (const CG_fill& fill : CG_fills) {
    if (fill.value_type != value_type || fill.target_type != target_type) continue;
    CG__pop_pairs(2);
    code_emit(VM_VASS);
    code_emit(fill.mode);
    code_emit(v);
    // The result may differ in type from the target: a number fill over a numeric address leaves a
    // numeric value.
    stack_push_pair(fill.result_type, fill.keeps_value ? v : 0);
    return true;
  }
  return false;
}

}  // namespace

bool pass_marker_pop(int32_t* code) {
  int32_t type = 0;
  int32_t value = 0;
  // A marker is known by its value word alone; its type word holds the GPA code. When it is
  // absent, nothing is popped and code keeps what the caller put there.
  if (!CG__peek(0, &type, &value) || value != CG_PASS_MARKER_VALUE) return false;
  CG__pop_pairs(1);
  *code = VM_CODE_PASS;
  // Must see the PASS code already set, since it picks the alternative by it: GPA code 66 turns
  // 233 into 244, while 100 leaves 233.
  pass_get_code(type, code);
  return true;
}

CG_rule CG__assignment() {
  CG_rule rule = CG_rule::next;
  if (CG__scalar(&rule)) return rule;
  if (CG__eda_vector()) return CG_rule::next;
  if (CG__vector(&rule)) return rule;
  if (CG__gpa(&rule)) return rule;
  // A fill ends the rule with end, where the other assignments go on with next.
  if (CG__fill()) return CG_rule::end;
  return CG__fail(CG_ERROR_NON_VARIABLE);
}
