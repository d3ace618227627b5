// Run-time hash tables: tables keyed by strings, integers, pointers, tags or 3-D
// points, carrying small fixed-size data, kept in a storage-manager area of their
// own. Tables grow themselves when lookups become slow.
//
// Keys and data travel by address: a key argument is the address of the key's
// value (for a string key the string itself), a data argument the address of
// data-size bytes. Keys and data handed to callbacks are copies, suitably aligned
// for their type. A string key has at most RT_HASH_MAX_STRING_KEY characters; a
// longer one raises RT_HASH_KEY_TOO_LONG in every routine that takes a key.
//
// Faults are raised through the error module (the raise does not return).
#pragma once

#include <cstdint>

// ---- Error numbers (block 1470000, 5000 numbers) --------------------------
inline constexpr int32_t RT_HASH_ERROR_BASE = 1470000;
inline constexpr int32_t RT_HASH_ERROR_COUNT = 5000;
inline constexpr int32_t RT_HASH_CANNOT_CREATE = 1470001;
inline constexpr int32_t RT_HASH_CANNOT_DELETE = 1470002;
inline constexpr int32_t RT_HASH_EXISTING_KEY = 1470003;
inline constexpr int32_t RT_HASH_MISSING_KEY = 1470004;
inline constexpr int32_t RT_HASH_CORRUPT_TABLE = 1470005;
inline constexpr int32_t RT_HASH_VALID_TABLE = 1470006;
inline constexpr int32_t RT_HASH_KEY_TOO_LONG = 1470007;
inline constexpr int32_t RT_HASH_NO_COMPARATOR = 1470008;
inline constexpr int32_t RT_HASH_NOT_INITIALIZED = 1470009;
inline constexpr int32_t RT_HASH_NOT_3DVEC = 1470010;

// Name and chunk size of the storage-manager area that holds every table.
inline constexpr const char* RT_HASH_AREA_NAME = "RT_HASH_AREA";
inline constexpr int32_t RT_HASH_AREA_CHUNK_SIZE = 1024;

// ---- Key and data types ------------------------------------------------------
inline constexpr int32_t RT_HASH_KEY_STRING = 0;   // NUL-terminated characters
inline constexpr int32_t RT_HASH_KEY_INTEGER = 1;  // int32_t
inline constexpr int32_t RT_HASH_KEY_3FLOATS = 2;  // float[3]
inline constexpr int32_t RT_HASH_KEY_3DVEC = 3;    // double[3], a 3-D point
inline constexpr int32_t RT_HASH_KEY_POINTER = 4;  // void*
inline constexpr int32_t RT_HASH_KEY_TAG = 5;      // uint32_t
inline constexpr int32_t RT_HASH_KEY_4TAGS = 6;    // uint32_t[4]

inline constexpr int32_t RT_HASH_DATA_INTEGER = 0;   // int32_t
inline constexpr int32_t RT_HASH_DATA_UNSIGNED = 1;  // uint32_t
inline constexpr int32_t RT_HASH_DATA_3FLOATS = 2;   // float[3]
inline constexpr int32_t RT_HASH_DATA_3DOUBLES = 3;  // double[3]
inline constexpr int32_t RT_HASH_DATA_POINTER = 4;   // void*

// Room of a string key with its NUL; also the room a string key's output needs.
inline constexpr int32_t RT_HASH_STRING_KEY_ROOM = 256;
inline constexpr int32_t RT_HASH_MAX_STRING_KEY = RT_HASH_STRING_KEY_ROOM - 1;
// The largest data size (three doubles).
inline constexpr int32_t RT_HASH_MAX_DATA_SIZE = 24;

// Where the reports go.
inline constexpr int32_t RT_HASH_PRINT_TO_STDOUT = 0;
inline constexpr int32_t RT_HASH_PRINT_TO_LOG = 1;

struct RT_HASH_table;  // opaque; see rt_hash_internal.h

// Returns 0 for equal keys; for sorting, negative when the first key comes first.
using RT_HASH_comparator_fn = int (*)(const void* key1, const void* key2);
using RT_HASH_delete_fn = void (*)(RT_HASH_table* table, const void* key, const void* data,
                                   void* user_data);
// Iteration goes on while it returns 1.
using RT_HASH_iterate_fn = int (*)(RT_HASH_table* table, const void* key, const void* data,
                                   void* user_value);

// ---- Start-up ------------------------------------------------------------------
// Once per run: creates the area and registers the error texts.
void RT_HASH_init_module();
// The area's id; -1 before start-up.
int32_t RT_HASH__ask_area();
// Test support: forgets the area and every table (their storage goes with the
// storage manager's own reset) and lets RT_HASH_init_module run again.
void RT_HASH__reset_module();

// ---- Tables --------------------------------------------------------------------
// The table has ceil(number_of_keys / desired_comparisons) slots; both must be at
// least 1. comparator, delete_fn and user_data may be null.
RT_HASH_table* RT_HASH_create_table(int32_t key_type, int32_t data_type, RT_HASH_comparator_fn comparator,
                                    RT_HASH_delete_fn delete_fn, void* user_data, int32_t number_of_keys,
                                    int32_t desired_comparisons);
// Calls the delete callback for every entry, then frees the table.
void RT_HASH_delete_table(RT_HASH_table* table);

// ---- Keys ------------------------------------------------------------------------
void RT_HASH_add_key(RT_HASH_table* table, const void* key, const void* data);
// Adds the key or replaces the data of an existing one.
void RT_HASH_add_key_quietly(RT_HASH_table* table, const void* key, const void* data);
void RT_HASH_change_data(RT_HASH_table* table, const void* key, const void* data);
void RT_HASH_delete_key(RT_HASH_table* table, const void* key);
// Does nothing for a missing key.
void RT_HASH_delete_key_quietly(RT_HASH_table* table, const void* key);
bool RT_HASH_is_key_present(RT_HASH_table* table, const void* key);
// Copies the key's data to data when found.
bool RT_HASH_find_key(RT_HASH_table* table, const void* key, void* data);

// ---- Iteration -------------------------------------------------------------------
void RT_HASH_iterate_table(RT_HASH_table* table, RT_HASH_iterate_fn fn, void* user_value);
// In the order of the table's comparator.
void RT_HASH_iterate_sorted_table(RT_HASH_table* table, RT_HASH_iterate_fn fn, void* user_value);
void RT_HASH_rewind_table(RT_HASH_table* table);
// Copies the next entry's key (a string key needs RT_HASH_STRING_KEY_ROOM bytes) and
// data and sets *end to 0; with no entry left sets *end to 1 and copies nothing.
void RT_HASH_get_next(RT_HASH_table* table, void* key, void* data, int32_t* end);

// ---- Queries and reports ---------------------------------------------------------
int32_t RT_HASH_ask_key_type(const RT_HASH_table* table);
int32_t RT_HASH_ask_data_type(const RT_HASH_table* table);
int32_t RT_HASH_ask_number_of_keys(const RT_HASH_table* table);
// where: RT_HASH_PRINT_TO_STDOUT or RT_HASH_PRINT_TO_LOG; detail 0 the figures, 1
// also the chains, anything else also every entry. Both return RT_HASH_VALID_TABLE.
int32_t RT_HASH_print_statistics(RT_HASH_table* table, int32_t where, int32_t detail);
int32_t RT_HASH_print_all_statistics(int32_t where, int32_t detail);

// The keys of a RT_HASH_KEY_3DVEC table within radius of centre: *count points
// as x, y, z triples in *points, a block of the area that the caller frees
// (SM_free); null when there are none.
void RT_HASH_ask_3d_ball(RT_HASH_table* table, double radius, const double centre[3], int32_t* count,
                         double** points);
