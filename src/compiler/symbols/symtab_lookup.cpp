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

// The walk along a chain from entry `at` on: the first entry with the name that `wanted`
// accepts, 0 when there is none. The entry the walk ends on becomes the current symbol:
// the state that every visited entry becoming current in turn leaves behind.
template <class Wanted>
int32_t SYM__walk_chain(const SYM_table& table, int32_t at, const char* name, Wanted wanted) {
  // The chain's entries are the table's own (numbered with the sign of its next_free): they
  // are indexed directly, any other number as SYM__entry finds it.
  const bool positive = table.next_free > 0;
  const uint32_t used = positive ? static_cast<uint32_t>(table.next_free) - 1
                                 : 0u - static_cast<uint32_t>(table.next_free) - 1;
  for (;;) {
    const uint32_t index = (positive ? static_cast<uint32_t>(at) : 0u - static_cast<uint32_t>(at)) - 1;
    const symbol_entry& entry = index < used ? table.entries[index] : *SYM__entry(at);
    const bool found = SYM__same_name(entry, name) && wanted(entry);
    if (found || entry.link == 0) {
      SYM__make_current(at, entry);
      return found ? at : 0;
    }
    at = entry.link;
  }
}

// The first entry of the name's bucket with the name that `wanted` accepts, 0 when there is
// none, with the current symbol that the walk along the bucket's chain leaves. The entries
// before the name's first are of other names, so the name index lets the walk start at its
// first entry; when the name has none, the walk ends on the bucket's last entry.
template <class Wanted>
int32_t SYM__walk_bucket(const SYM_table& table, const char* name, Wanted wanted) {
  if (!table.index_valid) {
    const int32_t head = table.heads[SYM__bucket_index(name)];
    return head == 0 ? 0 : SYM__walk_chain(table, head, name, wanted);
  }
  const uint16_t first = table.first_of_name[SYM__index_find(table, name)];
  if (first == 0) {
    const int32_t last = table.tails[SYM__bucket_index(name)];
    if (last != 0) SYM__make_current(last, *SYM__entry(last));
    return 0;
  }
  const int32_t at = table.next_free > 0 ? first : -int32_t{first};
  const symbol_entry& entry = SYM__at_position(table, first);
  if (wanted(entry) || entry.link == 0) {
    SYM__make_current(at, entry);
    return wanted(entry) ? at : 0;
  }
  return SYM__walk_chain(table, entry.link, name, wanted);
}

// The lookup of the program and definitions tables; `skip_eda_gpa` for the latter.
void SYM__lookup(const SYM_table& table, bool skip_eda_gpa, const char* name, int32_t* number,
                 int32_t* attributes) {
  int32_t& interactive = compiler_state.interactive_flag;
  if (interactive != INTERACTIVE_YES) interactive = 0;
  *number = SYM__walk_bucket(table, name, [skip_eda_gpa](const symbol_entry& entry) {
    return !(skip_eda_gpa && SYM__is_eda_or_gpa(entry));
  });
  if (*number == 0) return;
  SYM__copy_attributes(compiler_state.symbol_info.attributes, attributes);
  const int32_t value = attributes[SYM_VALUE];
  if (value < 0) {
    // The lowest int32 (only a corrupt definitions file has it) has no positive form.
    attributes[SYM_VALUE] = value == INT32_MIN ? INT32_MAX : -value;
    if (interactive != INTERACTIVE_YES) interactive = INTERACTIVE_PENDING;
  }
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
  *number = SYM__walk_bucket(SYM_definitions, name, [symbol_class, type](const symbol_entry& entry) {
    return entry.attributes[SYM_DIM1] == symbol_class && entry.attributes[SYM_TYPE] == type;
  });
  if (*number != 0) SYM__copy_attributes(compiler_state.symbol_info.attributes, attributes);
}
