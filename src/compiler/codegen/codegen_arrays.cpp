// Arrays: elements with computed, constant or subrange subscripts, whole arrays in every
// context, and the expansion of an array value into its elements.
#include <algorithm>
#include <cmath>

#include "compiler/codegen/codegen_internal.h"
#include "compiler/icode/icode.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"

namespace {

// Turns array operands into VM code and pushes pairs that tell which form was produced.
// CG__whole_array either addresses a constant element at compile time or picks a form from the
// instructions that follow; after a lone mark it leaves the whole-array pair that
// CG__array_element must find beneath the subscripts. CG__expand_elements replaces a vector or
// section of known length by one pair per element. The form tables hold what differs between
// numeric, entity and string arrays, and the dimensions come from the current symbol, so the
// symbol must be fetched first.
constexpr int32_t CG_OP_ENT_ARRAY = 23;
constexpr int32_t CG_OP_STR_ARRAY = 33;
constexpr int32_t CG_MAXIMUM_DIMENSIONS = 3;

// The dimension list of the current symbol: count, then the sizes.
struct CG_dimensions {
  int32_t count;
  int32_t size[CG_MAXIMUM_DIMENSIONS];
  int32_t string_length;  // a declared string array's length, else 0
};

// What an array of one element kind is made of in each form.
struct CG_array_forms {
  int32_t element_kind;      // 1 numeric, 2 entity, 3 string (the SSR operand)
  int32_t whole_type;        // 5, 9, 30
  int32_t section_type;      // 25, 27, 31
  int32_t value_type;        // 2, 6, 10
  int32_t address_type;      // 3, 7, 11
  int32_t value_opcode;      // PN, PE, PS
  int32_t element_value;     // NS, ES, SS
  int32_t element_address;   // NSA, ESA, SSA
  int32_t elements_value;    // PNAV, PEAV, PSAV
  int32_t elements_address;  // PNAA, PEAA, PSAA
  int32_t argument_code;     // PI of an element: 1, 5, 9
  int32_t section_argument;  // PI of a section: 3, 7, 11
};

constexpr CG_array_forms CG_numeric_forms{
    1,     CG_NUM_ARRAY, CG_NUM_SECTION, CG_NUM_VALUE, CG_NUM_ADDRESS,      VM_PN,
    VM_NS, VM_NSA,       VM_PNAV,        VM_PNAA,      CG_ARG_NUM_VARIABLE, CG_ARG_NUM_SECTION};
constexpr CG_array_forms CG_entity_forms{
    2,     CG_ENT_ARRAY, CG_ENT_SECTION, CG_ENT_VALUE, CG_ENT_ADDRESS,      VM_PE,
    VM_ES, VM_ESA,       VM_PEAV,        VM_PEAA,      CG_ARG_ENT_VARIABLE, CG_ARG_ENT_SECTION};
constexpr CG_array_forms CG_string_forms{
    3,     CG_STR_ARRAY, CG_STR_SECTION, CG_STR_VALUE, CG_STR_ADDRESS,      VM_PS,
    VM_SS, VM_SSA,       VM_PSAV,        VM_PSAA,      CG_ARG_STR_VARIABLE, CG_ARG_STR_ARRAY};

// Any opcode other than the two listed gets the numeric forms, so a new array opcode needs its own
// test here.
const CG_array_forms& CG__forms_of_array(int32_t opcode) {
  if (opcode == CG_OP_ENT_ARRAY) return CG_entity_forms;
  if (opcode == CG_OP_STR_ARRAY) return CG_string_forms;
  return CG_numeric_forms;
}

// Null means that the type is no whole array; CG__array_element turns that into an error.
const CG_array_forms* CG__forms_of_whole(int32_t type) {
  if (type == CG_NUM_ARRAY) return &CG_numeric_forms;
  if (type == CG_ENT_ARRAY) return &CG_entity_forms;
  if (type == CG_STR_ARRAY) return &CG_string_forms;
  return nullptr;
}

CG_dimensions CG__dimensions() {
  const int32_t* attributes = compiler_state.symbol_info.attributes;
  CG_dimensions dims{};
  // A zero size ends the list, so an array with fewer than three dimensions needs no separate
  // count in the symbol.
  for (int32_t i = 0; i < CG_MAXIMUM_DIMENSIONS && attributes[SYM_DIM1 + i] != 0; ++i) {
    dims.size[dims.count++] = attributes[SYM_DIM1 + i];
  }
  const bool declared_string_array =
      attributes[SYM_TYPE] == SYM_TYPE_STR_ARRAY && attributes[SYM_VALUE] >= 0;
  // A declared string array keeps its string length as the last dimension. Sizes 5, 10 become one
  // dimension of 5 and string_length 10, so the length is neither subscripted nor counted in the
  // array size. A dummy argument has a negative SYM_VALUE and keeps its whole list.
  if (declared_string_array && dims.count > 0) dims.string_length = dims.size[--dims.count];
  return dims;
}

void CG__emit_dimensions(const CG_dimensions& dims) { code_emit_counted(dims.count, dims.size); }

void CG__push_many(int32_t count, int32_t type) {
  // Stops at the first fatal error, so a large array does not go on pushing pairs after it.
  for (int32_t i = 0; i < count && compiler_state.fatal_flag == 0; ++i) stack_push_pair(type, 0);
}

// Words of one element in the data area.
int64_t CG__element_words(const CG_array_forms& forms, const CG_dimensions& dims) {
  if (forms.element_kind == 1) return 2;
  if (forms.element_kind == 2) return 1;
  // Characters go four to a word, with two words more per string: length 10 gives 9 / 4 + 3 = 5
  // words.
  return (dims.string_length - 1) / 4 + 3;
}

// The subscripts of an element: n numeric values (or, with a subrange mode, at most one
// subrange among them), the last on top. position: 1 for the last subscript, 0 none.
bool subscripts_pop(int32_t n, int32_t mode, int32_t* position) {
  *position = 0;
  // Looks from the top down and pops only after all n pairs have passed, so an error leaves the
  // stack as it was. k counts from the last subscript: with two subscripts and the subrange first,
  // position becomes 2.
  for (int32_t k = 1; k <= n; ++k) {
    int32_t type = 0;
    int32_t value = 0;
    const bool present = CG__peek(k - 1, &type, &value);
    if (present && type == CG_SUBRANGE && mode != 0) {
      if (*position != 0) {
        compile_error(CG_ERROR_SUBRANGE_BOUNDS);
        return false;
      }
      *position = k;
    } else if (!present || type != CG_NUM_VALUE) {
      compile_error(CG_ERROR_FEW_SUBSCRIPTS);
      return false;
    }
  }
  CG__pop_pairs(n);
  return true;
}

// Constant subscripts: 18, the constants, then 15 address the element directly.
bool CG__constant_element(const CG_array_forms& forms, const CG_dimensions& dims, CG_rule* rule) {
  // The result tells whether the pattern was consumed, not whether it was valid: an out-of-bounds
  // subscript also returns true, with the failure in rule, so that the caller does not try the
  // whole-array forms afterwards.
  int32_t pattern[CG_MAXIMUM_DIMENSIONS + 2] = {IC_OP_MARK};
  std::fill_n(pattern + 1, dims.count, IC_OP_CONSTANT);
  pattern[dims.count + 1] = IC_OP_SUBSCRIPT_END;
  if (!ic_match_next(dims.count + 2, pattern)) return false;
  int32_t subscripts[CG_MAXIMUM_DIMENSIONS] = {};
  for (int32_t i = 0; i < dims.count; ++i) {
    COMPILER_token_record constant{};
    std::copy_n(CG__matched(i + 1), IC_INSTRUCTION_WORDS, constant.word);
    // The fraction is dropped before the bounds test: 2.9 selects element 2, while 0.9 becomes 0
    // and is refused. The negated test below also refuses a NaN.
    const double value = std::trunc(TOKEN_double(&constant));
    if (!(value >= 1.0 && value <= dims.size[i])) {
      *rule = CG__fail(CG_ERROR_SUBSCRIPT_BOUNDS);
      return true;
    }
    subscripts[i] = static_cast<int32_t>(value);
  }
  // The last subscript varies fastest. Sizes 3, 4 with subscripts 2, 3 give (2 - 1) * 4 + (3 - 1)
  // = 6, which puts a numeric element 12 words after the array's address.
  const int64_t offset = array_offset(dims.count, dims.size, subscripts);
  const int32_t address =
      static_cast<int32_t>(CG__symbol_address() + CG__element_words(forms, dims) * offset);
  // The instruction after the subscripts decides the form: a mark asks for the address, an
  // argument end for the address plus its argument type, anything else for the value. Anything
  // else stays unread for the record loop.
  if (ic_match_next(1, &IC_OP_MARK)) {
    code_emit_op_ref(VM_PA, address);
    stack_push_pair(forms.address_type, 0);
  } else if (ic_match_next(1, &IC_OP_ARGUMENT_END)) {
    code_emit_op_ref(VM_PA, address);
    CG__emit_argument_type(forms.argument_code);
    stack_push_pair(forms.address_type, 0);
  } else {
    code_emit_op_ref(forms.value_opcode, address);
    stack_push_pair(forms.value_type, 0);
  }
  *rule = CG_rule::next;
  return true;
}

void CG__push_section(int32_t address, int32_t size, const CG_array_forms& forms) {
  // The size goes both into the code for the VM and into the pair's value word, where later length
  // checks read it.
  code_emit_op_ref(VM_PUSHA, address);
  code_emit(size);
  CG__emit_argument_type(forms.section_argument);
  stack_push_pair(forms.section_type, size);
}

// The whole array in the form the instructions after it ask for.
CG_rule array_reference(const CG_array_forms& forms) {
  const CG_dimensions dims = CG__dimensions();
  CG_rule rule = CG_rule::next;
  // Dummy arguments stay out of this path because their address is an argument number: adding an
  // offset of 12 to -2 would give 10, a data address.
  if (CG__symbol_address() >= 0 && CG__constant_element(forms, dims, &rule)) return rule;
  const int32_t address = CG__symbol_address();
  const int32_t size = array_size(dims.count, dims.size);
  static constexpr int32_t expand_to_address[] = {IC_OP_VECTOR_ARGUMENT, IC_OP_MARK};
  static constexpr int32_t address_argument[] = {IC_OP_MARK, IC_OP_ARGUMENT_END};
  // The two-instruction patterns must be tried before their one-instruction beginnings. Otherwise
  // the lone vector argument or the lone mark would match first and leave the second instruction
  // behind.
  if (ic_match_next(2, expand_to_address)) {
    code_emit_op_ref(forms.elements_address, address);
    code_emit(size);
    CG__push_many(size, forms.address_type);
  } else if (ic_match_next(1, &IC_OP_VECTOR_ARGUMENT)) {
    code_emit_op_ref(forms.elements_value, address);
    code_emit(size);
    CG__push_many(size, forms.value_type);
  } else if (ic_match_next(2, address_argument) || ic_match_next(1, &IC_OP_ARGUMENT_END)) {
    CG__push_section(address, size, forms);
  } else if (ic_match_next(1, &IC_OP_MARK)) {
    // Only the base address is emitted here. The pair keeps the element kind in its type, so the
    // subscript code that follows can find the right forms.
    code_emit_op_ref(VM_PA, address);
    stack_push_pair(forms.whole_type, size);
  } else if (forms.element_kind == 1) {
    code_emit_op_ref(VM_PUSHA, address);
    code_emit(size);
    stack_push_pair(CG_NUM_SECTION, size);
  } else {
    // Without a context that takes it whole, only a numeric array can stand as a value; entity and
    // string arrays are refused.
    return CG__fail(CG_ERROR_ENTITY_ARRAY);
  }
  return CG_rule::next;
}

}  // namespace

CG_rule CG__whole_array(int32_t opcode) {
  CG__fetch_symbol(CG__op(1));
  return array_reference(CG__forms_of_array(opcode));
}

CG_rule CG__array_element() {
  CG__fetch_symbol(CG__op(1));
  const CG_dimensions dims = CG__dimensions();
  int32_t mode = CG__op(3);
  int32_t position = 0;
  // The error has already been reported by subscripts_pop, hence abandon and not a second message
  // through CG__fail.
  if (!subscripts_pop(dims.count, mode, &position)) return CG_rule::abandon;
  // A negative mode stands for a subrange whose length is not known yet. The whole array's size
  // becomes its upper limit: sizes 3, 4 give -12, read later as at most 12.
  if (mode < 0) mode = -array_size(dims.count, dims.size);
  int32_t type = 0;
  int32_t value = 0;
  // With the subscripts popped, the top pair must be the whole array that was pushed before them.
  const CG_array_forms* forms = CG__peek(0, &type, &value) ? CG__forms_of_whole(type) : nullptr;
  if (forms == nullptr) return CG__fail(CG_ERROR_NOT_ARRAY);
  CG__pop_pairs(1);
  const CG_context context = CG__operand_context();
  // A subrange yields a section in every context; only an argument gets the extra type code. The
  // pair carries mode as the length, exact when positive and a limit when negative.
  if (position != 0) {
    code_emit(VM_SSR);
    CG__emit_dimensions(dims);
    code_emit(position);
    code_emit(forms->element_kind);
    if (context == CG_context::argument) CG__emit_argument_type(forms->section_argument);
    stack_push_pair(forms->section_type, mode);
    return CG_rule::next;
  }
  if (context == CG_context::value) {
    code_emit(forms->element_value);
    CG__emit_dimensions(dims);
    stack_push_pair(forms->value_type, 0);
    return CG_rule::next;
  }
  code_emit(forms->element_address);
  CG__emit_dimensions(dims);
  if (context == CG_context::argument) CG__emit_argument_type(forms->argument_code);
  stack_push_pair(forms->address_type, 0);
  return CG_rule::next;
}

CG_rule CG__expand_elements() {
  struct CG_expansion {
    int32_t type;
    int32_t to_address;  // opcode with a following 18
    int32_t address_type;
    int32_t to_value;
    int32_t value_type;
  };
  static constexpr CG_expansion expansions[] = {
      {CG_NUM_VECTOR, VM_PNAA, CG_NUM_TEMP_ADDRESS, VM_POPI, CG_NUM_VALUE},
      {CG_NUM_SECTION, VM_PNAPA, CG_NUM_ADDRESS, VM_PNAPV, CG_NUM_VALUE},
      {CG_ENT_SECTION, VM_PEAPA, CG_ENT_ADDRESS, VM_PEAPV, CG_ENT_VALUE},
      {CG_STR_SECTION, VM_PSAPA, CG_STR_ADDRESS, VM_PSAPV, CG_STR_VALUE},
  };
  // The mark is consumed here, before the operand is checked, and selects addresses instead of
  // values for the whole expansion.
  const bool to_address = ic_match_next(1, &IC_OP_MARK);
  int32_t type = 0;
  int32_t count = 0;
  const CG_expansion* expansion = nullptr;
  if (CG__peek(0, &type, &count)) {
    for (const CG_expansion& candidate : expansions) {
      if (candidate.type == type) expansion = &candidate;
    }
  }
  if (expansion == nullptr) return CG__fail(CG_ERROR_EXPAND);
  // One pair is pushed per element, so the length must be exact; a limit such as -12 cannot be
  // expanded.
  if (count < 1) return CG__fail(CG_ERROR_SUBRANGE);
  CG__pop_pairs(1);
  // A computed vector has no element addresses. It is therefore stored in a new temporary and the
  // addresses of that copy are pushed: a vector of 3 takes 7 words and leaves three
  // temporary-address pairs.
  if (to_address && type == CG_NUM_VECTOR) {
    int32_t address = 0;
    vector_temp_alloc(count, &address);
    code_emit(VM_POPI);
    code_emit_op_ref(VM_VSTO, address);
    code_emit(count);
    code_emit_op_ref(VM_PNAA, address);
    code_emit(count);
  } else {
    code_emit(to_address ? expansion->to_address : expansion->to_value);
  }
  CG__push_many(count, to_address ? expansion->address_type : expansion->value_type);
  return CG_rule::next;
}
