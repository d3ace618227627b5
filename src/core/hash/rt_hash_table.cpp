// Run-time hash tables: creating and deleting tables, adding, changing, finding and
// removing keys, and the growth of a table whose lookups become slow.
#include <cstring>

#include "core/error/error.h"
#include "core/hash/rt_hash_internal.h"
#include "core/mem/sm.h"

namespace {

// The result of a lookup: the entry (null when missing), the one before it in the
// chain (null at the head) and the key's slot.
struct Lookup {
  RT_HASH__entry* entry;
  RT_HASH__entry* previous;
  int32_t slot;
};

// Walks the key's chain until RT_HASH__keys_equal accepts an entry, counting one access for the
// search and one comparison for each entry tried: a key third in its chain adds 1 and 3.
// check_growth later divides these two counters. After a miss previous holds the chain's last
// entry, so it serves for unlinking only when entry is not null.
Lookup look_up(RT_HASH_table* table, const void* key) {
  RT_HASH__check_key(table, key);
  ++table->total_accesses;
  Lookup found{nullptr, nullptr, RT_HASH__slot_of_key(table, key)};
  for (RT_HASH__entry* entry = table->slots[found.slot]; entry != nullptr; entry = entry->next) {
    ++table->total_comparisons;
    if (RT_HASH__keys_equal(table, RT_HASH__entry_key(table, entry), key)) {
      found.entry = entry;
      return found;
    }
    found.previous = entry;
  }
  return found;
}

// Works in 64 bits so that an oversized array is noticed and does not wrap: with 8-byte pointers
// 268435456 slots need 2147483648 bytes, one more than INT32_MAX, which rehash and RT_HASH__alloc
// both turn down.
int64_t slot_array_bytes(int64_t n_slots) {
  return n_slots * static_cast<int64_t>(sizeof(RT_HASH__entry*));
}

void clear_counters(RT_HASH_table* table) {
  table->total_comparisons = 0;
  table->total_accesses = 0;
  table->variance_exceeded = 0;
}

// Twice the slots, every entry moved to its new chain (in the order re-adding them
// would give). When the larger array cannot be had the table keeps its slots and
// only starts counting afresh.
void rehash(RT_HASH_table* table) {
  const int64_t n_slots = 2 * static_cast<int64_t>(table->n_slots);
  const int64_t bytes = slot_array_bytes(n_slots);
  // Asks SM directly and not through RT_HASH__alloc, which would raise an error: growth is
  // optional, and a table that cannot grow still works with longer chains.
  void* block =
      bytes <= INT32_MAX ? SM_alloc_in_area(RT_HASH__ask_area(), static_cast<int32_t>(bytes)) : nullptr;
  if (block == nullptr) {
    clear_counters(table);
    return;
  }
  table->rehashing = true;
  RT_HASH__entry** old_slots = table->slots;
  const int32_t old_count = table->n_slots;
  // Array and count change together before any key is placed, since RT_HASH__slot_of_key works
  // from the table and target must index the new array.
  table->slots = static_cast<RT_HASH__entry**>(block);
  table->n_slots = static_cast<int32_t>(n_slots);
  std::memset(table->slots, 0, static_cast<std::size_t>(bytes));
  // A walk position taken in the old array has no meaning in the new one, so it is given up here.
  RT_HASH_rewind_table(table);
  for (int32_t slot = 0; slot < old_count; ++slot) {
    RT_HASH__entry* entry = old_slots[slot];
    while (entry != nullptr) {
      RT_HASH__entry* next = entry->next;
      const int32_t target = RT_HASH__slot_of_key(table, RT_HASH__entry_key(table, entry));
      // Entries go in at the head, so A, B, C from one old chain that share a target end up as C,
      // B, A. Only links change: no entry is copied or freed, and pointers to entries stay good.
      entry->next = table->slots[target];
      table->slots[target] = entry;
      entry = next;
    }
  }
  RT_HASH__free(old_slots);
  clear_counters(table);
  table->rehashing = false;
  ++table->times_rehashed;
}

// After every insertion, replacement, removal, presence test and find.
void check_growth(RT_HASH_table* table) {
  if (table->rehashing || table->total_accesses == 0) return;
  // The quotient is cut to a whole number. With desired_comparisons 3 the bound is 6, so 69
  // comparisons in 10 accesses give 6 and pass, while 70 give 7 and count as slow.
  const int64_t average = table->total_comparisons / table->total_accesses;
  if (average <= 2 * static_cast<int64_t>(table->desired_comparisons)) return;
  // Slow checks add up even when good ones come between them, as only clear_counters resets the
  // count; the rehash comes at slow check RT_HASH_VARIANCE_LIMIT + 1.
  ++table->variance_exceeded;
  if (table->variance_exceeded > RT_HASH_VARIANCE_LIMIT) rehash(table);
}

// The slot must come from a look_up that missed, with no rehash since, or the key could be doubled
// or land in the wrong chain. Header, data and key share one block, allocated before the table is
// changed.
void insert(RT_HASH_table* table, int32_t slot, const void* key, const void* data) {
  const int32_t key_bytes = RT_HASH__stored_key_size(table, key);
  auto* entry = static_cast<RT_HASH__entry*>(
      RT_HASH__alloc(static_cast<int64_t>(sizeof(RT_HASH__entry)) + table->data_size + key_bytes,
                     ERROR_INTERNAL_NUMBER, "a hash table entry"));
  std::memcpy(RT_HASH__entry_data(entry), data, static_cast<std::size_t>(table->data_size));
  std::memcpy(RT_HASH__entry_key(table, entry), key, static_cast<std::size_t>(key_bytes));
  entry->next = table->slots[slot];
  table->slots[slot] = entry;
  ++table->n_active_keys;
}

// Hands the callback copies held in a local buffer, so the pointers it gets are good only until it
// returns.
void call_delete_fn(RT_HASH_table* table, RT_HASH__entry* entry) {
  if (table->delete_fn == nullptr) return;
  RT_HASH__copy copy;
  RT_HASH__copy_entry(table, entry, &copy);
  table->delete_fn(table, copy.key, copy.data, table->user_data);
}

// Unlinks and frees a found entry. A get_next position on it moves back to the
// entry before it, or to just before its slot, so the walk goes on unharmed.
void remove(RT_HASH_table* table, const Lookup& found) {
  call_delete_fn(table, found.entry);
  if (table->last_node == found.entry) {
    table->last_node = found.previous;
    if (found.previous == nullptr) table->last_slot = found.slot - 1;
  }
  if (found.previous == nullptr) {
    table->slots[found.slot] = found.entry->next;
  } else {
    found.previous->next = found.entry->next;
  }
  RT_HASH__free(found.entry);
  --table->n_active_keys;
}

void delete_key(RT_HASH_table* table, const void* key, bool quietly) {
  RT_HASH__check_table(table);
  const Lookup found = look_up(table, key);
  if (found.entry == nullptr) {
    if (!quietly) RT_HASH__refuse_key(table, key, RT_HASH_MISSING_KEY, "delete key", "missing key");
  } else {
    remove(table, found);
  }
  // Comes last because a rehash would make found.slot and found.previous stale.
  check_growth(table);
}

void replace_data(const RT_HASH_table* table, RT_HASH__entry* entry, const void* data) {
  std::memcpy(RT_HASH__entry_data(entry), data, static_cast<std::size_t>(table->data_size));
}

}  // namespace

// Raises an error with the caller's number when the size exceeds INT32_MAX, the most the 32-bit
// argument can carry, or when SM gives null. Callers use the block untested, counting on
// ERROR_raise not to return.
void* RT_HASH__alloc(int64_t bytes, int32_t number, const char* what) {
  void* block =
      bytes <= INT32_MAX ? SM_alloc_in_area(RT_HASH__ask_area(), static_cast<int32_t>(bytes)) : nullptr;
  if (block == nullptr) {
    ERROR_raise(__FILE__, __LINE__, number, "Can not get %lld bytes for %s",
                static_cast<long long>(bytes), what);
  }
  return block;
}

void RT_HASH__free(void* block) { SM_free_in_area(RT_HASH__ask_area(), block); }

void RT_HASH__check_table(const RT_HASH_table* table) {
  if (table == nullptr) {
    ERROR_raise(__FILE__, __LINE__, RT_HASH_CORRUPT_TABLE, "Null hash table");
  }
  // The sizes are worked out again from the type codes and must match the stored ones; 0, which
  // stands for an unknown type, is refused. last_slot may be -1, as remove can leave it after
  // deleting at the head of slot 0.
  const bool sound = table->n_slots >= 1 && table->slots != nullptr && table->key_size != 0 &&
                     table->key_size == RT_HASH__key_size(table->key_type) && table->data_size != 0 &&
                     table->data_size == RT_HASH__data_size(table->data_type) && table->last_slot >= -1 &&
                     table->last_slot < table->n_slots;
  if (!sound) {
    ERROR_raise(__FILE__, __LINE__, RT_HASH_CORRUPT_TABLE,
                "Hash table at 0x" RT_HASH__ADDRESS " is corrupt", reinterpret_cast<uintptr_t>(table));
  }
}

void RT_HASH__copy_entry(const RT_HASH_table* table, RT_HASH__entry* entry, RT_HASH__copy* copy) {
  const unsigned char* key = RT_HASH__entry_key(table, entry);
  std::memcpy(copy->key, key, static_cast<std::size_t>(RT_HASH__stored_key_size(table, key)));
  std::memcpy(copy->data, RT_HASH__entry_data(entry), static_cast<std::size_t>(table->data_size));
}

RT_HASH_table* RT_HASH_create_table(int32_t key_type, int32_t data_type, RT_HASH_comparator_fn comparator,
                                    RT_HASH_delete_fn delete_fn, void* user_data, int32_t number_of_keys,
                                    int32_t desired_comparisons) {
  if (!RT_HASH__is_started()) {
    ERROR_raise(__FILE__, __LINE__, RT_HASH_NOT_INITIALIZED,
                "RT_HASH has not been initialized. Need to call RT_HASH_init_module");
  }
  const int32_t key_size = RT_HASH__key_size(key_type);
  if (key_size == 0) ERROR_internal(__FILE__, __LINE__, "Bad key type %d", static_cast<int>(key_type));
  const int32_t data_size = RT_HASH__data_size(data_type);
  if (data_size == 0) ERROR_internal(__FILE__, __LINE__, "Bad data type %d", static_cast<int>(data_type));
  if (number_of_keys < 1 || desired_comparisons < 1) {
    ERROR_raise(__FILE__, __LINE__, RT_HASH_CANNOT_CREATE,
                "Number of keys %d and desired comparisons %d must both be at least 1",
                static_cast<int>(number_of_keys), static_cast<int>(desired_comparisons));
  }
  // Rounds up, so that 100 keys at 3 comparisons give (100 + 3 - 1) / 3 = 34 slots, and cannot
  // give 0 because both numbers are at least 1. The 64-bit sum cannot overflow.
  const int64_t n_slots =
      (static_cast<int64_t>(number_of_keys) + desired_comparisons - 1) / desired_comparisons;
  const int64_t slot_bytes = slot_array_bytes(n_slots);
  auto* slots = static_cast<RT_HASH__entry**>(
      RT_HASH__alloc(slot_bytes, RT_HASH_CANNOT_CREATE, "the slots of a hash table"));
  std::memset(slots, 0, static_cast<std::size_t>(slot_bytes));
  auto* table = static_cast<RT_HASH_table*>(
      RT_HASH__alloc(static_cast<int64_t>(sizeof(RT_HASH_table)), RT_HASH_CANNOT_CREATE, "a hash table"));
  *table = RT_HASH_table{};
  table->key_type = key_type;
  table->key_size = key_size;
  table->data_type = data_type;
  table->data_size = data_size;
  table->comparator = comparator;
  table->delete_fn = delete_fn;
  table->user_data = user_data;
  table->desired_comparisons = desired_comparisons;
  table->n_slots = static_cast<int32_t>(n_slots);
  table->slots = slots;
  RT_HASH_rewind_table(table);
  // Linked last, when the fields are set. RT_HASH_delete_table refuses a table that is not linked.
  RT_HASH__link_table(table);
  return table;
}

// Unlinking comes first and doubles as the test that the pointer is a known table, before its
// fields are used here. Each entry is shown to the delete function before it is freed, and the
// slot array goes before the table that points to it.
void RT_HASH_delete_table(RT_HASH_table* table) {
  if (table == nullptr || !RT_HASH__unlink_table(table)) {
    ERROR_raise(__FILE__, __LINE__, RT_HASH_CANNOT_DELETE, "No hash table at 0x" RT_HASH__ADDRESS,
                reinterpret_cast<uintptr_t>(table));
  }
  for (int32_t slot = 0; slot < table->n_slots; ++slot) {
    RT_HASH__entry* entry = table->slots[slot];
    while (entry != nullptr) {
      RT_HASH__entry* next = entry->next;
      call_delete_fn(table, entry);
      RT_HASH__free(entry);
      entry = next;
    }
  }
  RT_HASH__free(table->slots);
  RT_HASH__free(table);
}

void RT_HASH_add_key(RT_HASH_table* table, const void* key, const void* data) {
  RT_HASH__check_table(table);
  const Lookup found = look_up(table, key);
  if (found.entry != nullptr) {
    RT_HASH__refuse_key(table, key, RT_HASH_EXISTING_KEY, "add key", "existing key");
  }
  // found.slot is still right here because check_growth, which may change the number of slots,
  // runs only afterwards.
  insert(table, found.slot, key, data);
  check_growth(table);
}

void RT_HASH_add_key_quietly(RT_HASH_table* table, const void* key, const void* data) {
  RT_HASH__check_table(table);
  const Lookup found = look_up(table, key);
  if (found.entry != nullptr) {
    // Overwrites the old data in place: the delete function is not called for it, and key, chain
    // position and n_active_keys stay as they were.
    replace_data(table, found.entry, data);
  } else {
    insert(table, found.slot, key, data);
  }
  check_growth(table);
}

void RT_HASH_change_data(RT_HASH_table* table, const void* key, const void* data) {
  RT_HASH__check_table(table);
  const Lookup found = look_up(table, key);
  if (found.entry == nullptr) {
    RT_HASH__refuse_key(table, key, RT_HASH_MISSING_KEY, "change data", "missing key");
  }
  replace_data(table, found.entry, data);
  check_growth(table);
}

void RT_HASH_delete_key(RT_HASH_table* table, const void* key) { delete_key(table, key, false); }

void RT_HASH_delete_key_quietly(RT_HASH_table* table, const void* key) { delete_key(table, key, true); }

bool RT_HASH_is_key_present(RT_HASH_table* table, const void* key) {
  RT_HASH__check_table(table);
  const bool present = look_up(table, key).entry != nullptr;
  check_growth(table);
  return present;
}

// Copies data_size bytes out to the caller, who must provide that much room; when the key is
// missing, data is left untouched.
bool RT_HASH_find_key(RT_HASH_table* table, const void* key, void* data) {
  RT_HASH__check_table(table);
  RT_HASH__entry* entry = look_up(table, key).entry;
  if (entry != nullptr) {
    std::memcpy(data, RT_HASH__entry_data(entry), static_cast<std::size_t>(table->data_size));
  }
  check_growth(table);
  // Still valid after a rehash, which relinks entries without moving them.
  return entry != nullptr;
}

int32_t RT_HASH_ask_key_type(const RT_HASH_table* table) {
  RT_HASH__check_table(table);
  return table->key_type;
}

int32_t RT_HASH_ask_data_type(const RT_HASH_table* table) {
  RT_HASH__check_table(table);
  return table->data_type;
}

int32_t RT_HASH_ask_number_of_keys(const RT_HASH_table* table) {
  RT_HASH__check_table(table);
  return table->n_active_keys;
}
