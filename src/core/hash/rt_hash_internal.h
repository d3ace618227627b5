// Run-time hash tables: the table record, the entries and the routines that the
// module's files share.
#pragma once

#include <cinttypes>
#include <cstddef>
#include <cstdint>

#include "core/hash/rt_hash.h"

// Addresses are printed after a literal "0x", at full width.
#define RT_HASH__ADDRESS "%016" PRIxPTR

// One entry of a chain; the data (data-size bytes) and then the key (key-size
// bytes, or a string key with its NUL) follow the record.
struct RT_HASH__entry {
  RT_HASH__entry* next;
};

struct RT_HASH_table {
  int32_t key_type;
  int32_t key_size;
  int32_t data_type;
  int32_t data_size;
  RT_HASH_comparator_fn comparator;
  RT_HASH_delete_fn delete_fn;
  void* user_data;
  int32_t desired_comparisons;
  // Counted in 64 bits: a table that never needs to grow is never reset.
  int64_t total_comparisons;
  int64_t total_accesses;
  int32_t variance_exceeded;
  int32_t n_slots;
  int32_t n_active_keys;
  RT_HASH__entry** slots;     // one chain head per slot
  RT_HASH__entry* last_node;  // position of RT_HASH_get_next
  int32_t last_slot;
  bool rehashing;
  int32_t times_rehashed;
  RT_HASH_table* next_table;  // the process-wide list, newest first
};

// A copy of an entry's key and data, aligned for every key and data type: what
// callbacks receive, and the record of a sorted iteration.
struct RT_HASH__copy {
  alignas(std::max_align_t) unsigned char key[RT_HASH_STRING_KEY_ROOM];
  alignas(std::max_align_t) unsigned char data[RT_HASH_MAX_DATA_SIZE];
};

// A variance count above this rehashes the table.
inline constexpr int32_t RT_HASH_VARIANCE_LIMIT = 7;

// ---- Table list (rt_hash_module.cpp) ---------------------------------------------
bool RT_HASH__is_started();
RT_HASH_table* RT_HASH__first_table();
void RT_HASH__link_table(RT_HASH_table* table);
// False when the table is not on the list.
bool RT_HASH__unlink_table(RT_HASH_table* table);

// ---- Keys (rt_hash_keys.cpp) -------------------------------------------------------
// Key and data sizes by type; 0 for an unknown type.
int32_t RT_HASH__key_size(int32_t key_type);
int32_t RT_HASH__data_size(int32_t data_type);
// Raises RT_HASH_KEY_TOO_LONG for a string key over RT_HASH_MAX_STRING_KEY characters.
void RT_HASH__check_key(const RT_HASH_table* table, const void* key);
// The unsigned 32-bit hash of a key, and the slot it gives in the table.
uint32_t RT_HASH__hash_key(const RT_HASH_table* table, const void* key);
// Bytes the key takes in an entry.
int32_t RT_HASH__stored_key_size(const RT_HASH_table* table, const void* key);
int32_t RT_HASH__slot_of_key(const RT_HASH_table* table, const void* key);
bool RT_HASH__keys_equal(const RT_HASH_table* table, const void* stored, const void* key);
// The key's value as text: tags unsigned in messages, signed in reports. False for
// an unknown key type.
bool RT_HASH__format_key(int32_t key_type, const void* key, bool unsigned_tags, char* text,
                         std::size_t size);
// Raises number with "Asked to <operation> for <reason> <key>".
[[noreturn]] void RT_HASH__refuse_key(const RT_HASH_table* table, const void* key, int32_t number,
                                      const char* operation, const char* reason);

// ---- Entries (rt_hash_table.cpp) -----------------------------------------------------
inline unsigned char* RT_HASH__entry_data(RT_HASH__entry* entry) {
  return reinterpret_cast<unsigned char*>(entry) + sizeof(RT_HASH__entry);
}
inline unsigned char* RT_HASH__entry_key(const RT_HASH_table* table, RT_HASH__entry* entry) {
  return RT_HASH__entry_data(entry) + table->data_size;
}
// Copies the entry's key and data into copy.
void RT_HASH__copy_entry(const RT_HASH_table* table, RT_HASH__entry* entry, RT_HASH__copy* copy);
// Raises RT_HASH_CORRUPT_TABLE for a null table or one whose sizes or position are
// out of range, so that nothing indexes outside its blocks.
void RT_HASH__check_table(const RT_HASH_table* table);
// A block of bytes (computed in 64 bits) from the area; raises number with the
// message when it does not fit a block or the storage is exhausted.
void* RT_HASH__alloc(int64_t bytes, int32_t number, const char* what);
void RT_HASH__free(void* block);
