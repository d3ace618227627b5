// Storage manager: the heap of every service. Boundary-tagged blocks are
// sub-allocated inside operating-system blocks of the block storage manager
// (bsm.h) and kept in areas: the transient area 0 (blocks that can also be
// released in bulk, newest first, back to a mark), the persistent area 1 (kept
// until freed) and named user areas.
//
// Sizes are signed 32-bit: a negative size reports 902 and gives null; 0 gives
// null without a report; exhaustion reports 903 and gives null. Freeing null
// does nothing. Faults go to the installed error handler (SM__raise_error after
// SM_init_module, which raises them through the error module).
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/mem/bsm.h"

// ---- Areas, storage types and walk kinds ----------------------------------
inline constexpr int32_t SM_TRANSIENT_AREA = 0;
inline constexpr int32_t SM_PERSISTENT_AREA = 1;
inline constexpr int32_t SM_ANY_AREA = -2;         // SM_free_in_area: any general-free area
inline constexpr int32_t SM_ITERATION_START = -2;  // and end, for SM_next_area

inline constexpr int32_t SM_TYPE_PERSISTENT = 1;
inline constexpr int32_t SM_TYPE_TRANSIENT = 2;
inline constexpr int32_t SM_TYPE_NULL = 3;
inline constexpr int32_t SM_TYPE_ALL = 4;  // walker and usage queries only

inline constexpr int32_t SM_KIND_IN_USE = 1;
inline constexpr int32_t SM_KIND_FREE = 2;
inline constexpr int32_t SM_KIND_ALL = 3;

// ---- Error numbers (block 900, 50 numbers) ---------------------------------
inline constexpr int32_t SM_ERROR_BASE = 900;
inline constexpr int32_t SM_ERROR_COUNT = 50;
inline constexpr int32_t SM_INVALID_ADDRESS = 901;
inline constexpr int32_t SM_BAD_SIZE = 902;
inline constexpr int32_t SM_OUT_OF_MEMORY = 903;
inline constexpr int32_t SM_ALREADY_FREE = 904;
inline constexpr int32_t SM_INVALID_MARK = 905;
inline constexpr int32_t SM_INVALID_TRAILER = 906;
inline constexpr int32_t SM_OVERWRITTEN = 907;
inline constexpr int32_t SM_FREE_BLOCK = 908;
inline constexpr int32_t SM_BAD_TYPE = 909;
inline constexpr int32_t SM_PERSISTENT_BLOCK = 910;
inline constexpr int32_t SM_TRANSIENT_BLOCK = 911;
inline constexpr int32_t SM_BAD_STATE = 912;
inline constexpr int32_t SM_ZERO_SIZE_BLOCK = 913;
inline constexpr int32_t SM_CORRUPTED = 914;
inline constexpr int32_t SM_NOT_INITIALISED = 915;
inline constexpr int32_t SM_INIT_FAILED = 916;
inline constexpr int32_t SM_EXTRA_TRANSIENT = 917;
inline constexpr int32_t SM_EXTRA_PERSISTENT = 918;
inline constexpr int32_t SM_FREE_CHAIN_CORRUPT = 919;
inline constexpr int32_t SM_INVALID_AREA = 920;
inline constexpr int32_t SM_SYSTEM_AREA = 921;
inline constexpr int32_t SM_WRONG_AREA = 922;
inline constexpr int32_t SM_BAD_OPTION = 923;
inline constexpr int32_t SM_ASSERTION = 924;
inline constexpr int32_t SM_FREE_DISABLED = 925;
inline constexpr int32_t SM_INCONSISTENT_AREA = 926;

// Options (letters C, P and F of SM_OPTIONS).
inline constexpr int32_t SM_N_OPTIONS = 3;
inline constexpr const char* SM_OPTIONS_VARIABLE = "SM_OPTIONS";

// The error handler gets (error number, address or null, value).
using SM_error_handler_fn = void (*)(int32_t number, const void* address, int32_t value);
// A routine of the shape of fprintf.
using SM_print_fn = int (*)(FILE* stream, const char* format, ...);

// ---- Records ----------------------------------------------------------------
struct SM__free_link {
  SM__free_link* next;
  SM__free_link* previous;
};

struct SM_area {
  SM__free_link* heads;  // SM_N_FREE_LISTS circular lists, each headed by its own link
  uint32_t max_bytes;
  uint32_t bytes_in_use;         // sizes asked for by callers, without the transient links
  uint32_t bytes_with_overhead;  // chunk sizes of the blocks in use
  uint32_t n_allocs;
  uint32_t n_frees;
  int32_t pool;
  int32_t link_overhead;
  int32_t id;  // selects the trailer tag
  int32_t initial_chunk_size;
  int32_t chunk_size;        // growth step; 0 for growth in whole megabytes
  uint32_t whole_free_kept;  // entirely free blocks that were kept
  uint64_t nonempty_lists;   // bit k set while free list k holds a chunk
  uint8_t in_use;
  uint8_t transient;
  uint8_t general_free;
  // Persistent area: the part of its newest block, when that came zero-filled from the
  // system, that no chunk has covered yet. It holds zero bytes but for the free-list
  // links at its start, so a cleared block taken from there needs no clearing beyond
  // them. Empty (both null) otherwise.
  char* untouched_begin;
  char* untouched_end;
};

struct SM_statistics {
  uint32_t persistent_bytes_in_use;
  uint32_t persistent_bytes_with_overhead;
  uint32_t persistent_bytes_from_bsm;
  uint32_t persistent_allocs;
  uint32_t persistent_frees;
  uint32_t persistent_max_bytes;
  uint32_t persistent_max_bytes_from_bsm;
  uint32_t transient_bytes_in_use;
  uint32_t transient_bytes_with_overhead;
  uint32_t transient_bytes_from_bsm;
  uint32_t transient_allocs;
  uint32_t transient_frees;
  uint32_t transient_max_bytes;
  uint32_t transient_max_bytes_from_bsm;
};

// A mark of the transient order; itself a transient block.
struct SM_mark {
  int32_t id;
  SM_mark* older;
  void* unused;  // always null
};

// Walker over the chunks of chosen areas.
struct SM__block_walker {
  int32_t pool;  // of the area being walked
  BSM_pool_iterator blocks;
  char* chunk;  // null before the first chunk of a block
  int32_t area;
  int32_t type;
  int32_t kind;
  bool single_area;
  bool started;
  bool finished;
};

// ---- Start-up and handler ---------------------------------------------------
void SM_init_module();
// True when it started the storage manager.
bool SM_init(SM_error_handler_fn handler);
SM_error_handler_fn SM_change_error_handler(SM_error_handler_fn handler);
// The handler SM_init_module installs: raises through the error module.
void SM__raise_error(int32_t number, const void* address, int32_t value);

// ---- Allocation -------------------------------------------------------------------
void* SM_alloc_persistent(int32_t n);
void* SM_alloc_in_area(int32_t area, int32_t n);
void* SM_memalign(int32_t area, int32_t alignment, int32_t n);
void* SM_alloc(int32_t n);  // transient

// ---- Freeing and resizing ---------------------------------------------------------
void SM_free(void* p);
void SM_free_in_area(int32_t area, void* p);
void* SM_realloc_persistent(void* p, int32_t n);
void* SM_realloc_in_area(int32_t area, void* p, int32_t n);
void* SM_realloc(void* p, int32_t n);  // transient

// ---- Areas --------------------------------------------------------------------------
// Returns the area id, or -1 after reporting 903.
int32_t SM_create_area(const char* name, int32_t chunk_size);
void SM_free_area(int32_t area);
void SM_free_all_in_area(int32_t area);
void SM_enable_general_free(int32_t area, bool flag);
const char* SM_ask_area_name(int32_t area);
int32_t SM_ask_bsm_pool(int32_t area);
int32_t SM_next_area(int32_t area);
SM_area* SM__ask_area_internal_data(int32_t area, int32_t* record_size, SM__free_link** heads,
                                    int32_t* heads_size);

// ---- Options and flags --------------------------------------------------------------
void SM_set_option(int32_t option, bool flag);
bool SM_ask_option(int32_t option);
bool SM_ask_check_on_free();
void SM_set_check_on_free();  // clears the flag

// ---- Transient marks -----------------------------------------------------------------
// Returns the new mark's id, or -1.
int32_t SM_set_mark();
void SM_free_to_mark(int32_t id);
void SM_free_all_transient();
void SM_attach_to_same_mark(void* p, void* q);
void SM_attach_to_mark(void* p, int32_t id);
void SM_attach_to_previous_mark(void* p, int32_t id);

// ---- Checks and block queries ----------------------------------------------------------
// Both return 0 or the error number reported.
int32_t SM_validate(const void* p);
int32_t SM_validate_all();
int32_t SM_length(const void* p);
int32_t SM_ask_type(const void* p);
int32_t SM_ask_area(const void* p);
bool SM_is_transient(const void* p);

// ---- Statistics and usage ----------------------------------------------------------------
void SM_ask_statistics(SM_statistics* statistics);
void SM_ask_area_statistics(int32_t area, SM_statistics* statistics);
void SM_ask_current_usage(int32_t n, const int32_t* bounds, int32_t* counts, int32_t* maximum,
                          int32_t type, int32_t kind);
void SM_ask_area_current_usage(int32_t area, int32_t n, const int32_t* bounds, int32_t* counts,
                               int32_t* maximum, int32_t kind);

// ---- Allocator tracking (nothing is recorded: the tables come back empty) -----------------
inline constexpr int32_t SM_CALLERS_PER_ENTRY = 6;
void SM_ask_top_allocators(int32_t n, void** callers, int32_t* counts, int32_t* bytes, int32_t type);
void SM_ask_top_allocators_in_area(int32_t n, void** callers, int32_t* counts, int32_t* bytes,
                                   int32_t area);
void SM_ask_top_size_allocators(int32_t n, int32_t type, void** callers, int32_t* counts, int32_t* bytes);
void SM_zero_allocators();
void SM_reset_allocator();

// ---- Helpers: new or resized blocks that the caller frees ------------------------------------
void* SM_calloc(uint32_t count, uint32_t size);
void* SM_calloc_persistent(uint32_t count, uint32_t size);
void* SM_crealloc(void* p, uint32_t count, uint32_t size);
void* SM_crealloc_persistent(void* p, uint32_t count, uint32_t size);
char* SM_string_copy(const char* s);
char* SM_string_copy_persistent(const char* s);
char* SM_string_copy_in_area(int32_t area, const char* s);
char* SM_string_ncopy(const char* s, int32_t n);
char* SM_string_ncopy_persistent(const char* s, int32_t n);
char* SM_string_append(char* s, const char* t);
char* SM_string_nappend(char* s, const char* t, int32_t n);

// ---- Internal routines of the module family ----------------------------------------------------
// Block check; flags: 1 a free chunk is acceptable, 2 a chunk in use is, 4 an
// address outside every block is reported as 901.
int32_t SM__check_block(const void* p, int32_t flags);
bool SM__init_walk(SM__block_walker* walker, int32_t type, int32_t kind, int32_t area);
void* SM__next_block(SM__block_walker* walker);

// ---- Reports ------------------------------------------------------------------------------------
// The full report: the whole-heap and per-area counters and the four size
// histograms of persistent storage, through print (any routine of fprintf's shape).
void SM_custom_print_statistics(FILE* stream, SM_print_fn print);
void SM_print_statistics();  // the full report on the standard output
// The four size histograms (in use and free, linear and doubling buckets) of one area.
void SM_custom_print_area_statistics(FILE* stream, SM_print_fn print, int32_t area);
// These write every line through SM__report_printf.
void SM_print_terse_statistics();
void SM_print_top_allocators(int32_t type);
void SM_print_top_allocators_in_area(int32_t area);
inline constexpr int32_t SM_REPORT_MAX_ENTRIES = 200;  // the allocator tables' length
void SM_print_top_transient_users(int32_t n);          // n is capped at SM_REPORT_MAX_ENTRIES
// Writes the text on the standard output and then into the system log (the
// error stream while no system log is open).
void SM__report_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Test support ----------------------------------------------------------------------------------
// Releases every block, forgets all areas and marks and lets SM_init run again.
void SM__reset_module();
