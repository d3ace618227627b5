// Lookups by name: a walk along one bucket's chain comparing the first 6 name bytes.
#include <algorithm>
#include <cstring>

#include "compiler/symbols/symtab_internal.h"

namespace {

// Makes an entry the current symbol.
void SYM__make_current(int32_t number, const symbol_entry& entry) {
  COMPILER_symbol_info& current = compiler_state.symbol_info;
  current.number = number;
  std::memcpy(current.name, entry.name, SYM_NAME_BYTES);
  std::copy_n(entry.attributes, SYM_ATTRIBUTE_COUNT, current.attributes);
}

bool SYM__same_name(const symbol_entry& entry, const char* name) {
  return std::memcmp(entry.name, name, SYM_NAME_LENGTH) == 0;
}

bool SYM__is_eda_or_gpa(const symbol_entry& entry) {
  const int32_t type = entry.attributes[SYM_TYPE];
  return entry.attributes[SYM_DIM1] == SYM_CLASS_EDA_GPA &&
         (type == SYM_TYPE_GPA || type == SYM_TYPE_EDA);
}

// The lookup of the program and definitions tables; `skip_eda_gpa` for the latter.
void SYM__lookup(const SYM_table& table, bool skip_eda_gpa, const char* name, int32_t* number,
                 int32_t* attributes) {
  int32_t& interactive = compiler_state.interactive_flag;
  if (interactive != INTERACTIVE_YES) interactive = 0;
  for (int32_t at = table.heads[SYM__bucket_index(name)]; at != 0;) {
    const symbol_entry& entry = *SYM__entry(at);
    SYM__make_current(at, entry);
    if (!(skip_eda_gpa && SYM__is_eda_or_gpa(entry)) && SYM__same_name(entry, name)) {
      *number = at;
      std::copy_n(entry.attributes, SYM_ATTRIBUTE_COUNT, attributes);
      const int32_t value = entry.attributes[SYM_VALUE];
      if (value < 0) {
        // The lowest int32 (only a corrupt definitions file has it) has no positive form.
        attributes[SYM_VALUE] = value == INT32_MIN ? INT32_MAX : -value;
        if (interactive != INTERACTIVE_YES) interactive = INTERACTIVE_PENDING;
      }
      return;
    }
    at = entry.link;
  }
  *number = 0;
}

}  // namespace

void symtab_lookup_program(const char* name, int32_t* number, int32_t* attributes) {
  SYM__lookup(SYM_program, false, name, number, attributes);
}

void symtab_lookup_definitions(const char* name, int32_t* number, int32_t* attributes) {
  SYM__lookup(SYM_definitions, true, name, number, attributes);
}

void symtab_lookup_class(int32_t symbol_class, int32_t type, const char* name, int32_t* number,
                         int32_t* attributes) {
  for (int32_t at = SYM_definitions.heads[SYM__bucket_index(name)]; at != 0;) {
    const symbol_entry& entry = *SYM__entry(at);
    SYM__make_current(at, entry);
    if (entry.attributes[SYM_DIM1] == symbol_class && entry.attributes[SYM_TYPE] == type &&
        SYM__same_name(entry, name)) {
      *number = at;
      std::copy_n(entry.attributes, SYM_ATTRIBUTE_COUNT, attributes);
      return;
    }
    at = entry.link;
  }
  *number = 0;
}
