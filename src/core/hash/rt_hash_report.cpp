// Reports of the run-time hash tables: the figures of one table, its chains and
// entries, and the report over every table with the area's storage figures.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/error/error.h"
#include "core/hash/rt_hash_internal.h"
#include "core/mem/sm.h"

namespace {

using Print = int (*)(const char* format, ...);

constexpr const char* kDashes = "-------------------RT_HASH--------------------------";

// Both printers take a printf format, so the routines below work with either. The routine's name
// serves only the message for a bad destination.
Print printer_for(int32_t where, const char* routine) {
  if (where == RT_HASH_PRINT_TO_STDOUT) return std::printf;
  if (where == RT_HASH_PRINT_TO_LOG) return lprintf;
  ERROR_internal(__FILE__, __LINE__, "%s passed bad where %d", routine, static_cast<int>(where));
}

void print_figures(const RT_HASH_table* table, Print print) {
  print("Table resides at 0x" RT_HASH__ADDRESS "\n", reinterpret_cast<uintptr_t>(table));
  print("Key type = %d, key size = %d\n", static_cast<int>(table->key_type),
        static_cast<int>(table->key_size));
  print("Data type = %d, data size = %d\n", static_cast<int>(table->data_type),
        static_cast<int>(table->data_size));
  print("Desired comparisons = %d\n", static_cast<int>(table->desired_comparisons));
  print("Total comparisons = %lld\n", static_cast<long long>(table->total_comparisons));
  print("Total accesses = %lld\n", static_cast<long long>(table->total_accesses));
  // A table that has not been accessed gets no average, which avoids a division by zero.
  if (table->total_accesses != 0) {
    // The division drops the remainder: 7 comparisons over 2 accesses print as 3.
    print("Average comparisons = %lld\n",
          static_cast<long long>(table->total_comparisons / table->total_accesses));
  }
  print("Number of times variance exceeded = %d\n", static_cast<int>(table->variance_exceeded));
  print("Number of slots = %d\n", static_cast<int>(table->n_slots));
  print("Number of active keys = %d\n", static_cast<int>(table->n_active_keys));
  print("Rehashing ? %d\n", table->rehashing ? 1 : 0);
  print("Times rehashed = %d\n", static_cast<int>(table->times_rehashed));
  print("Last slot returned in 'get_next' = %d\n", static_cast<int>(table->last_slot));
  print("Last slot node in 'get_next' = 0x" RT_HASH__ADDRESS "\n",
        reinterpret_cast<uintptr_t>(table->last_node));
}

// Chain lengths are counted by walking the chains, while the average is taken from the table's own
// key count.
void print_chains(const RT_HASH_table* table, Print print) {
  int32_t active_slots = 0;
  int32_t longest = 0;
  for (int32_t slot = 0; slot < table->n_slots; ++slot) {
    int32_t length = 0;
    for (const RT_HASH__entry* entry = table->slots[slot]; entry != nullptr; entry = entry->next) {
      ++length;
    }
    // Empty slots are neither printed nor counted as active.
    if (length == 0) continue;
    print("Slot %d has %d keys\n", static_cast<int>(slot), static_cast<int>(length));
    ++active_slots;
    longest = std::max(longest, length);
  }
  print("Number of slots = %d, Number of active slots = %d\n", static_cast<int>(table->n_slots),
        static_cast<int>(active_slots));
  // Averaged over the slots in use, not over all, and rounded down: 10 keys in 4 active slots give
  // 2. A table without entries gives 0.
  const int32_t average = active_slots != 0 ? table->n_active_keys / active_slots : 0;
  print("Longest chain = %d, Average chain over active slots = %d\n", static_cast<int>(longest),
        static_cast<int>(average));
}

// Values are copied into typed variables before printing, so data may point at bytes of any
// alignment.
void print_data(int32_t data_type, const unsigned char* data, Print print) {
  switch (data_type) {
    case RT_HASH_DATA_INTEGER: {
      int32_t value;
      std::memcpy(&value, data, sizeof value);
      print(" Data = %d", static_cast<int>(value));
      return;
    }
    case RT_HASH_DATA_UNSIGNED: {
      uint32_t value;
      std::memcpy(&value, data, sizeof value);
      print(" Data = %u", static_cast<unsigned>(value));
      return;
    }
    case RT_HASH_DATA_3FLOATS: {
      // Floats are converted to double for printing, as a variadic call would do anyway.
      float v[3];
      std::memcpy(v, data, sizeof v);
      print("Data = (%f,%f,%f)", static_cast<double>(v[0]), static_cast<double>(v[1]),
            static_cast<double>(v[2]));
      return;
    }
    case RT_HASH_DATA_3DOUBLES: {
      double v[3];
      std::memcpy(v, data, sizeof v);
      print("Data = (%g,%g,%g)", v[0], v[1], v[2]);
      return;
    }
    case RT_HASH_DATA_POINTER: {
      void* value;
      std::memcpy(&value, data, sizeof value);
      print("Data = 0x" RT_HASH__ADDRESS, reinterpret_cast<uintptr_t>(value));
      return;
    }
    // An unknown type is reported in the line instead of raised, so the listing goes on to the
    // next entry.
    default: print("Data has INVALID TYPE: %d", static_cast<int>(data_type));
  }
}

// Prints one line for each entry, in the same slot and chain order as RT_HASH_iterate_table,
// without touching the position of RT_HASH_get_next.
void print_entries(const RT_HASH_table* table, Print print) {
  for (int32_t slot = 0; slot < table->n_slots; ++slot) {
    for (RT_HASH__entry* entry = table->slots[slot]; entry != nullptr; entry = entry->next) {
      RT_HASH__copy copy;
      // The copy gives the key an aligned place before it is turned into text.
      RT_HASH__copy_entry(table, entry, &copy);
      char text[512];
      // Tags are asked for as signed here, so a tag with its top bit set prints as a negative
      // number, unlike in error messages. Long string keys are cut at 511 characters.
      if (RT_HASH__format_key(table->key_type, copy.key, false, text, sizeof text)) {
        print("Key = %s, ", text);
      } else {
        print("Key has INVALID TYPE: %d, ", static_cast<int>(table->key_type));
      }
      print_data(table->data_type, copy.data, print);
      print("\n");
    }
  }
}

// The check comes first, so a null or corrupt table raises before any of its figures are printed
// or its chains followed.
int32_t print_table(const RT_HASH_table* table, Print print, int32_t detail) {
  RT_HASH__check_table(table);
  print_figures(table, print);
  // Detail 0 gives the figures alone, 1 adds the chains, and any other value, negative ones
  // included, adds the entries as well.
  if (detail != 0) print_chains(table, print);
  if (detail != 0 && detail != 1) print_entries(table, print);
  return RT_HASH_VALID_TABLE;
}

}  // namespace

int32_t RT_HASH_print_statistics(RT_HASH_table* table, int32_t where, int32_t detail) {
  // The printer is chosen while the arguments are evaluated, so a bad destination is refused
  // before the table is checked.
  return print_table(table, printer_for(where, "RT_HASH_print_statistics"), detail);
}

// Prints the storage figures of the shared area first and then every table on the list. It can be
// called before start-up: the list is then empty and only the headings and zero figures appear.
int32_t RT_HASH_print_all_statistics(int32_t where, int32_t detail) {
  const Print print = printer_for(where, "RT_HASH_print_all_statistics");
  print("\n\n%s\n", kDashes);
  print("RT_HASH statistics for all currently defined tables.\n");
  print("%s\n", kDashes);
  // Before start-up there is no area, and no table either.
  SM_statistics usage{};
  // Without an area the query is skipped and usage keeps the zeros it was initialised with.
  if (RT_HASH__ask_area() >= 0) SM_ask_area_statistics(RT_HASH__ask_area(), &usage);
  print("\nRT_HASH Storage Manager usage: Maximum bytes in use: %lld, Current bytes in use: %lld",
        static_cast<long long>(usage.persistent_max_bytes),
        static_cast<long long>(usage.persistent_bytes_in_use));
  // Numbers follow the list, where the newest table comes first, so a table's number changes when
  // a newer one is linked.
  int32_t number = 1;
  for (const RT_HASH_table* table = RT_HASH__first_table(); table != nullptr; table = table->next_table) {
    print("\n\nTable number: %d.\n", static_cast<int>(number++));
    const int32_t status = print_table(table, print, detail);
    if (status != RT_HASH_VALID_TABLE) return status;
  }
  return RT_HASH_VALID_TABLE;
}
