// The two tables' storage, shared by the symbol module's files.
#pragma once

#include <algorithm>
#include <cstring>

#include "compiler/symbols/symtab.h"

// Slots of a table's name index: a power of two well above the table's capacity, so that
// the open addressing stays short even in a full table.
inline constexpr int32_t SYM_INDEX_SLOTS = 8192;
static_assert(SYM_INDEX_SLOTS >= 2 * SYM_TABLE_CAPACITY && SYM_TABLE_CAPACITY <= UINT16_MAX);

struct SYM_table {
  symbol_entry entries[SYM_TABLE_CAPACITY];
  int32_t heads[SYM_BUCKET_COUNT];  // entry number of each bucket's first entry, 0 when empty
  int32_t tails[SYM_BUCKET_COUNT];  // ... and of its last entry
  int32_t next_free;                // 1 up for definitions, -1 down for the program
  // The name index: by the 6 name bytes, the position (1 up, the number without its sign)
  // of the first entry of that name, 0 for an empty slot. The entry a bucket's walk would
  // find first, since the chains hold their entries in insertion order; valid while no
  // entry has been renamed (a renamed entry stays in its old chain).
  uint16_t first_of_name[SYM_INDEX_SLOTS];
  bool index_valid;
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

// The 6 name bytes as one integer.
inline uint64_t SYM__name_key(const char* name) {
  uint32_t low = 0;
  uint16_t high = 0;
  std::memcpy(&low, name, sizeof low);
  std::memcpy(&high, name + sizeof low, sizeof high);
  return uint64_t{high} << 32 | low;
}

// Bucket index 0..418 of a 6-byte name.
inline int32_t SYM__bucket_index(const char* name) {
  // The byte sum: bytes added in pairs into three 16-bit lanes, then the lanes added.
  constexpr uint64_t even_bytes = 0x00FF00FF00FF;
  const uint64_t key = SYM__name_key(name);
  const uint64_t pairs = (key & even_bytes) + (key >> 8 & even_bytes);
  const uint32_t sum = static_cast<uint32_t>((pairs + (pairs >> 16) + (pairs >> 32)) & 0xFFFF);
  return static_cast<int32_t>(sum % SYM_BUCKET_COUNT);
}

// The name index's first slot for a name.
inline uint32_t SYM__index_slot(uint64_t key) {
  constexpr int32_t slot_bits = 13;
  static_assert(SYM_INDEX_SLOTS == 1 << slot_bits);
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15u) >> (64 - slot_bits));
}

// The entry of position `position` (1 up) of a table.
inline const symbol_entry& SYM__at_position(const SYM_table& table, uint32_t position) {
  return table.entries[position - 1];
}

// The index's slot for the name: the one that holds its first entry, or the empty slot
// where that entry belongs.
inline uint32_t SYM__index_find(const SYM_table& table, const char* name) {
  const uint64_t key = SYM__name_key(name);
  for (uint32_t slot = SYM__index_slot(key);; slot = (slot + 1) % SYM_INDEX_SLOTS) {
    const uint16_t position = table.first_of_name[slot];
    if (position == 0 || SYM__name_key(SYM__at_position(table, position).name) == key) return slot;
  }
}
