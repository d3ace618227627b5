// Block storage manager: large blocks of address space from the operating
// system, filed under named pools, kept in one table sorted by address so that
// any address maps back to its block and pool, and counted globally and per pool.
// Its only client is the storage manager (sm.h), which sub-allocates the blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Status codes ---------------------------------------------------------
inline constexpr int32_t BSM_OK = 0;
inline constexpr int32_t BSM_OUT_OF_MEMORY = 101;    // refused, capped, or backup failed
inline constexpr int32_t BSM_RELEASE_REFUSED = 102;  // the system refused a release
inline constexpr int32_t BSM_NO_SUCH_BLOCK = 103;    // no block starts at the address
inline constexpr int32_t BSM_INVALID_POOL = 104;     // out of range, free, or refused
inline constexpr int32_t BSM_NO_BACKUP_FUNCTION = 106;

inline constexpr int32_t BSM_DEFAULT_POOL = 0;
inline constexpr int32_t BSM_UNDO_POOL = 1;
inline constexpr int32_t BSM_ITERATION_START = -2;  // and end, for BSM_next_pool
inline constexpr uint32_t BSM_MEGABYTE = 1048576;
// The largest block the one-block cache holds back.
inline constexpr uint32_t BSM_CACHE_LIMIT = BSM_MEGABYTE;
// A huge page of the system: a block of whole huge pages on their boundary can be backed by
// them, one fault and one resident 2 MiB for each instead of 512 small pages.
inline constexpr uint32_t BSM_HUGE_PAGE = 2 * BSM_MEGABYTE;
static_assert(BSM_CACHE_LIMIT < BSM_HUGE_PAGE, "the cache never holds a block of huge pages");
inline constexpr int32_t BSM_POOL_NAME_SIZE = 32;  // 31 characters and a zero
inline constexpr const char* BSM_LIMIT_VARIABLE = "BSM_PSEUDO_VM_LIMIT";

// ---- Records --------------------------------------------------------------
struct BSM_block {
  char* start;
  char* end;      // start + size, exclusive
  char* backing;  // block holding the backup copy, null when none
  void* user_ptr;
  uint32_t size;
  int32_t pool;
  uint32_t reserved[2];
};
// What the overhead counters charge per block.
inline constexpr uint32_t BSM_BLOCK_DESCRIPTOR_SIZE = sizeof(BSM_block);

struct BSM_pool_statistics {
  uint32_t n_allocs;
  uint32_t n_frees;
  uint32_t n_bytes;
  uint32_t max_bytes;
  uint32_t n_blocks;
  uint32_t max_blocks;
  uint32_t overhead;  // the pool record plus one descriptor per block held
};

struct BSM_pool {
  char name[BSM_POOL_NAME_SIZE];
  uint8_t in_use;
  uint8_t backable;
  BSM_pool_statistics statistics;
};
inline constexpr uint32_t BSM_POOL_RECORD_SIZE = sizeof(BSM_pool);

struct BSM_statistics {
  uint32_t n_allocs;
  uint32_t n_frees;
  uint32_t bytes_in_use;
  uint32_t overhead;  // bytes of the block and pool tables
  uint32_t max_bytes;
  uint32_t watermark;  // maximum since the last BSM_reset_watermark
};

struct BSM_pool_iterator {
  int32_t pool;
  int32_t index;  // -1 before the first block
  char* address;
  uint32_t size;
};

// ---- Hooks ----------------------------------------------------------------
// The backup function may change the copy (its backing among others); false is failure.
using BSM_backup_fn = bool (*)(BSM_block* copy, int32_t flag);
using BSM_release_fn = void (*)(const BSM_block* block);
using BSM_monitor_fn = void (*)(int32_t pool);
using BSM_block_fn = void (*)(const BSM_block* block, void* data);
// A routine of the shape of fprintf.
using BSM_print_fn = int (*)(FILE* stream, const char* format, ...);

// ---- Operating-system layer -------------------------------------------------
void* BSM__virtual_alloc(uint32_t size, bool huge, int32_t* status);
int32_t BSM__virtual_free(void* address, uint32_t size);
// The same with the pseudo memory limit and the one-block cache.
void* BSM_os_alloc(uint32_t size, int32_t* status);
// The same, zero-filled: clears the block only when it is the cached one.
void* BSM_os_alloc_cleared(uint32_t size, int32_t* status);
int32_t BSM_os_free(void* address, uint32_t size);

// ---- Start and end ----------------------------------------------------------
void BSM_init_module();
int32_t BSM_exit_module();

// ---- Allocation: the block's start, null on failure with the status set -----
void* BSM_alloc(uint32_t size, int32_t* status);
// The same, zero-filled.
void* BSM_alloc_cleared(uint32_t size, int32_t* status);
// size rounded up to whole megabytes (0 becomes 1 MB), stored in granted first.
void* BSM_alloc_block(uint32_t size, uint32_t* granted, int32_t* status);
void* BSM_pool_alloc(int32_t pool, uint32_t size, int32_t* status);
void* BSM_pool_alloc_block(int32_t pool, uint32_t size, uint32_t* granted, int32_t* status);
// The same in whole huge pages (0 becomes one), on a huge-page boundary and backed by huge
// pages where the system gives them: the first touch of each makes all of it resident.
void* BSM_pool_alloc_huge_block(int32_t pool, uint32_t size, uint32_t* granted, int32_t* status);
// True when the block last handed out came new from the operating system and so holds
// only zero bytes; a block from the one-block cache holds what it held before.
bool BSM_ask_last_block_zeroed();
void* BSM__pool_alloc_block_core(int32_t pool, uint32_t size, int32_t* status);

// ---- Release ----------------------------------------------------------------
int32_t BSM_free(void* address);
int32_t BSM__free_block(int32_t index);
int32_t BSM_free_pool(int32_t pool, bool release_record);

// ---- Pools ------------------------------------------------------------------
// Returns the pool id, or -1 when the pool table could not grow.
int32_t BSM_create_pool(const char* name);
// The pool's name (the first field of its record), null for an invalid or free pool.
const char* BSM_ask_pool_name(int32_t pool);
int32_t BSM_next_pool(int32_t pool);
int32_t BSM_ask_pool_statistics(int32_t pool, BSM_pool_statistics* statistics);
void BSM_ask_statistics(BSM_statistics* statistics);
uint32_t BSM_reset_watermark();

// ---- Addresses and blocks ----------------------------------------------------
// Pool id of the block containing address and its table index; -1 and -1 when none.
int32_t BSM_pool_locate(const void* address, int32_t* index);
BSM_block* BSM__pool_locate_block_p(const void* address);
bool BSM_valid_address(const void* address);
void BSM_pool_init_iterator(int32_t pool, BSM_pool_iterator* iterator);
bool BSM_pool_next_iterator(BSM_pool_iterator* iterator);
int32_t BSM__for_all_blocks(BSM_block_fn fn, void* data);
// The first argument is not used; index comes from BSM_pool_locate.
void* BSM_ask_block_user_ptr(const void* ignored, int32_t index);
void BSM_set_block_user_ptr(const void* ignored, int32_t index, void* value);

// ---- Backup and monitoring ---------------------------------------------------
void BSM__register_undo_functions(BSM_backup_fn backup, BSM_release_fn release);
int32_t BSM__backup_block(int32_t index, int32_t flag);
int32_t BSM_set_pool_backable(int32_t pool);
bool BSM_is_pool_backable(int32_t pool);
BSM_monitor_fn BSM_register_monitor(BSM_monitor_fn fn);

// ---- Report -------------------------------------------------------------------
void BSM_custom_print_statistics(FILE* stream, BSM_print_fn print);
void BSM_print_statistics();

// ---- Test support ---------------------------------------------------------------
// The calls that map and unmap address space; tests install counting or failing ones.
struct BSM_os_layer {
  // Zero-filled, as a new anonymous mapping is; null on refusal. huge: size is whole huge
  // pages, and the mapping starts on a huge-page boundary and asks for huge pages.
  void* (*map)(size_t size, bool huge);
  bool (*unmap)(void* address, size_t size);
};
// Installs layer (null restores the system's) and returns the previous one.
BSM_os_layer BSM__set_os_layer(const BSM_os_layer* layer);
// Releases everything, empties the cache and lets BSM_init_module run again.
void BSM__reset_module();
