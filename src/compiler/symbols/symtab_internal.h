// The two tables' storage, shared by the symbol module's files.
#pragma once

#include <algorithm>
#include <cstring>

#include "compiler/symbols/symtab.h"

struct SYM_table {
  symbol_entry entries[SYM_TABLE_CAPACITY];
  int32_t heads[SYM_BUCKET_COUNT];  // entry number of each bucket's first entry, 0 when empty
  int32_t next_free;                // 1 up for definitions, -1 down for the program
};

extern SYM_table SYM_definitions;
extern SYM_table SYM_program;

// The table of an entry number by its sign.
inline SYM_table& SYM__table_of(int32_t number) { return number > 0 ? SYM_definitions : SYM_program; }

// The entry of a number, or null when the number names no entry of its table.
inline symbol_entry* SYM__entry(int32_t number) {
  SYM_table& table = SYM__table_of(number);
  // Unsigned, so that 0 (which wraps round) and the lowest int32 fall outside every table.
  const uint32_t magnitude =
      number > 0 ? static_cast<uint32_t>(number) : 0u - static_cast<uint32_t>(number);
  const int32_t used = number > 0 ? table.next_free - 1 : -table.next_free - 1;
  return magnitude - 1 < static_cast<uint32_t>(used) ? &table.entries[magnitude - 1] : nullptr;
}

// Copies the five attribute words between records that never overlap (std::copy_n, which
// must allow for overlap, would call memmove).
inline void SYM__copy_attributes(const int32_t* from, int32_t* to) {
  std::memcpy(to, from, SYM_ATTRIBUTE_COUNT * sizeof(int32_t));
}

// symtab_read_entry, inline for the current-symbol routines.
inline void SYM__read_entry(int32_t number, char* name, int32_t* link, int32_t* attributes) {
  const symbol_entry* entry = SYM__entry(number);
  if (entry == nullptr) {
    std::memset(name, ' ', SYM_NAME_BYTES);
    *link = 0;
    std::fill_n(attributes, SYM_ATTRIBUTE_COUNT, 0);
    return;
  }
  std::memcpy(name, entry->name, SYM_NAME_BYTES);
  *link = entry->link;
  SYM__copy_attributes(entry->attributes, attributes);
}

// Bucket index 0..418 of a 6-byte name.
inline int32_t SYM__bucket_index(const char* name) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < SYM_NAME_LENGTH; ++i) sum += static_cast<unsigned char>(name[i]);
  return static_cast<int32_t>(sum % SYM_BUCKET_COUNT);
}
