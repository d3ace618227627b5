// The two tables: start-up, insertion, entry access by number and walks by position.
#include <algorithm>
#include <cstring>

#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab_internal.h"
#include "services/state/state.h"

// Storage for both symbol tables, with each entry kept reachable three ways: by number in the
// array, along its bucket's chain, and through the name index. Insertion updates all three
// together, and the lookups rely on that agreement. One body serves both tables, with the
// direction of the numbers (1 up or -1 down) passed in as a step or first number.
SYM_table SYM_definitions{{}, {}, {}, 1, {}, true};
SYM_table SYM_program{{}, {}, {}, -1, {}, true};

namespace {

constexpr int32_t SYM_ERROR_TABLE_FULL = 105;

// Old entries stay in the array, but with next_free back at the start SYM__entry no longer finds
// them, and an insert overwrites every field.
void SYM__clear(SYM_table& table, int32_t first) {
  std::fill(std::begin(table.heads), std::end(table.heads), 0);
  std::fill(std::begin(table.tails), std::end(table.tails), 0);
  std::fill(std::begin(table.first_of_name), std::end(table.first_of_name), 0);
  table.next_free = first;
  table.index_valid = true;
}

void SYM__insert(SYM_table& table, int32_t step, const char* name, const int32_t* attributes,
                 int32_t* number) {
  // Multiplying by the step gives the position in either table: -3640 * -1 = 3640 still fits,
  // -3641 gives 3641 and is refused.
  if (table.next_free * step > SYM_TABLE_CAPACITY) {
    compile_error(SYM_ERROR_TABLE_FULL);
    return;
  }
  const int32_t entry_number = table.next_free;
  // Advanced before the entry is touched, since SYM__entry returns null for a number that
  // next_free has not passed.
  table.next_free += step;
  const int32_t bucket = SYM__bucket_index(name);
  int32_t& head = table.heads[bucket];
  if (head == 0) {
    head = entry_number;
  } else {
    symbol_entry* last = SYM__entry(head);
    while (last->link != 0) last = SYM__entry(last->link);
    last->link = entry_number;
  }
  table.tails[bucket] = entry_number;
  symbol_entry* entry = SYM__entry(entry_number);
  entry->link = 0;
  std::memset(entry->name, ' ', sizeof entry->name);
  std::memcpy(entry->name, name, SYM_NAME_LENGTH);
  std::copy_n(attributes, SYM_ATTRIBUTE_COUNT, entry->attributes);
  // An earlier entry of the name stays the first.
  uint16_t& first = table.first_of_name[SYM__index_find(table, name)];
  // The index holds unsigned positions, so program entry -5 is stored as 5.
  if (first == 0) first = static_cast<uint16_t>(entry_number * step);
  *number = entry_number;
}

void SYM__next(int32_t first, int32_t* cursor, char* name, int32_t* attributes, int32_t* number) {
  const int32_t at = *cursor == 0 ? first : *cursor;
  // The end mark cannot be mistaken for program entry -1: that entry is read at cursor 0, which
  // then moves on to -2. An empty table ends at once, as first equals next_free.
  if (*cursor == SYM_WALK_END || at == SYM__table_of(first).next_free) {
    *cursor = SYM_WALK_END;
    *number = 0;
    return;
  }
  int32_t link = 0;
  symtab_read_entry(at, name, &link, attributes);
  *number = at;
  *cursor = at + first;  // one entry on, in the table's direction
}

}  // namespace

void symtab_init_definitions() {
  SYM__clear(SYM_definitions, 1);
  definitions_loaded = 1;
}

void symtab_init_program() { SYM__clear(SYM_program, -1); }

void symtab_hash(const char* name, int32_t* bucket) { *bucket = SYM__bucket_index(name) + 1; }

void symtab_insert_definition(const char* name, const int32_t* attributes, int32_t* number) {
  SYM__insert(SYM_definitions, 1, name, attributes, number);
}

void symtab_insert_program(const char* name, const int32_t* attributes, int32_t* number) {
  SYM__insert(SYM_program, -1, name, attributes, number);
}

void symtab_read_entry(int32_t number, char* name, int32_t* link, int32_t* attributes) {
  SYM__read_entry(number, name, link, attributes);
}

void symtab_write_entry(int32_t number, const char* name, const int32_t* attributes) {
  symbol_entry* entry = SYM__entry(number);
  if (entry == nullptr) return;
  // Compared before the copy below overwrites the old name. Once the index is invalid, lookups
  // walk the chain from its head until the table is next cleared.
  if (std::memcmp(entry->name, name, SYM_NAME_LENGTH) != 0) SYM__table_of(number).index_valid = false;
  std::memcpy(entry->name, name, SYM_NAME_LENGTH);
  std::copy_n(attributes, SYM_ATTRIBUTE_COUNT, entry->attributes);
}

void symtab_get_link(int32_t number, int32_t* link) {
  const symbol_entry* entry = SYM__entry(number);
  *link = entry == nullptr ? 0 : entry->link;
}

void symtab_next_program(int32_t* cursor, char* name, int32_t* attributes, int32_t* number) {
  SYM__next(-1, cursor, name, attributes, number);
}

void symtab_next_definition(int32_t* cursor, char* name, int32_t* attributes, int32_t* number) {
  SYM__next(1, cursor, name, attributes, number);
}

void SYM__reset_tables() {
  SYM__clear(SYM_definitions, 1);
  SYM__clear(SYM_program, -1);
}
