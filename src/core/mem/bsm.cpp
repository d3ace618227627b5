// Block storage manager: the block table, pools, allocation and release,
// address lookup, backup copies, the monitor and the statistics report.
#include <cstdlib>
#include <cstring>

#include "core/mach/mach.h"
#include "core/mem/bsm_internal.h"

// Keeps one table of mapped blocks sorted by start address, so lookup, release and insertion find
// a block by binary search. An allocation makes room in the table, maps the memory, inserts a
// descriptor, updates the counters, then runs the backup hook for a backable pool and the monitor.
// Release undoes this in reverse and leaves the entry in place if the system refuses. All of it
// works on the single state BSM__global, whose growth steps must be set by BSM_init_module before
// a table can grow; pool_alloc and BSM_create_pool call it themselves. Table indexes and
// descriptor pointers hold only until the next insertion or removal.
BSM_pool BSM__static_pools[2] = {
    {"BSM default pool", 1, 0, {0, 0, 0, 0, 0, 0, 0}},
    {"BSM undo pool", 1, 0, {0, 0, 0, 0, 0, 0, 0}},
};

// Starts on the two static pools and with no block table. Both growth steps are 0 here, so neither
// table could grow before BSM_init_module has run.
BSM__state BSM__global = {
    .initialised = false,
    .limit = 0,
    .granularity = 0,
    .block_growth = 0,
    .pool_growth = 0,
    .blocks = nullptr,
    .block_capacity = 0,
    .block_count = 0,
    .highest_end = nullptr,
    .pools = BSM__static_pools,
    .pool_count = 2,
    .statistics = {},
    .cache_address = nullptr,
    .cache_size = 0,
    .last_zeroed = false,
    .backup = nullptr,
    .release = nullptr,
    .monitor = nullptr,
};

namespace {

BSM__state& g = BSM__global;

// Checks the range before reading the record, so any integer may be passed as a pool id.
bool pool_in_use(int32_t pool) { return pool >= 0 && pool < g.pool_count && g.pools[pool].in_use != 0; }

// Excludes pools 0 and 1, which BSM_free_pool and BSM_set_pool_backable therefore refuse.
bool user_pool(int32_t pool) {
  return pool != BSM_DEFAULT_POOL && pool != BSM_UNDO_POOL && pool_in_use(pool);
}

void raise_to(uint32_t& maximum, uint32_t value) {
  if (maximum < value) maximum = value;
}

void call_monitor(int32_t pool) {
  if (g.monitor != nullptr) g.monitor(pool);
}

// First index whose block does not start below address.
int32_t lower_bound(const char* address) {
  int32_t lo = 0;
  int32_t hi = g.block_count;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (g.blocks[mid].start < address) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Replaces a table by a larger copy. The new table is installed before the old
// one is released, so a refused release cannot lose the table.
template <typename Record>
bool grow_table(Record*& table, int32_t count, uint64_t new_capacity, bool release_old,
                uint64_t old_capacity) {
  const uint64_t bytes = new_capacity * sizeof(Record);
  int32_t status = BSM_OK;
  // The system layer takes 32-bit sizes, so a larger table is refused here instead of being cut by
  // the cast below.
  if (bytes > UINT32_MAX) return false;
  // The entries past count must be zero: a new pool record counts as free because its in_use is 0.
  auto* grown = static_cast<Record*>(BSM_os_alloc_cleared(static_cast<uint32_t>(bytes), &status));
  if (grown == nullptr) return false;
  if (count > 0) std::memcpy(grown, table, sizeof(Record) * count);
  Record* old = table;
  table = grown;
  if (release_old && old != nullptr) {
    BSM_os_free(old, static_cast<uint32_t>(old_capacity * sizeof(Record)));
  }
  return true;
}

// Adds one granularity's worth of descriptors. With 8-byte pointers a descriptor takes 48 bytes,
// so a granularity of 65536 would add 1365 entries. On failure the old table and capacity stay as
// they were.
int32_t grow_block_table(int32_t* status) {
  const uint64_t capacity = uint64_t{static_cast<uint32_t>(g.block_capacity)} + g.block_growth;
  if (capacity > INT32_MAX || !grow_table(g.blocks, g.block_count, capacity, true, g.block_capacity)) {
    *status = BSM_OUT_OF_MEMORY;
    return -1;
  }
  g.block_capacity = static_cast<int32_t>(capacity);
  g.statistics.overhead += g.block_growth * BSM_BLOCK_DESCRIPTOR_SIZE;
  return 0;
}

// The first growth copies the two static records into a mapped table and must not release the
// static array; later growths release the table they replace. A pool record takes 64 bytes, so a
// granularity of 65536 would turn 2 pools into 1024, then 2048.
bool grow_pool_table() {
  const bool is_static = g.pools == BSM__static_pools;
  const uint64_t capacity =
      is_static ? g.pool_growth : uint64_t{static_cast<uint32_t>(g.pool_count)} + g.pool_growth;
  const int32_t old_count = g.pool_count;
  // A capacity no larger than the old count would leave no free record for BSM_create_pool, and
  // the copy would not fit if it were smaller.
  if (capacity > INT32_MAX || capacity <= static_cast<uint64_t>(old_count) ||
      !grow_table(g.pools, old_count, capacity, !is_static, old_count)) {
    return false;
  }
  g.pool_count = static_cast<int32_t>(capacity);
  g.statistics.overhead += g.pool_growth * BSM_POOL_RECORD_SIZE;
  return true;
}

// Needs a free entry at the end of the table, which pool_alloc makes sure of first. The index must
// come from lower_bound, or the order that the binary searches rely on is lost.
void insert_descriptor(int32_t index, const BSM_block& block) {
  std::memmove(g.blocks + index + 1, g.blocks + index, sizeof(BSM_block) * (g.block_count - index));
  g.blocks[index] = block;
  ++g.block_count;
  // Blocks are sorted and do not overlap, so the last one has the highest end. BSM_pool_locate
  // uses it to reject addresses early.
  g.highest_end = g.blocks[g.block_count - 1].end;
}

void remove_descriptor(int32_t index) {
  std::memmove(g.blocks + index, g.blocks + index + 1, sizeof(BSM_block) * (g.block_count - index - 1));
  --g.block_count;
  g.highest_end = g.block_count > 0 ? g.blocks[g.block_count - 1].end : nullptr;
}

// The global overhead is not touched here, because it is charged for whole tables as they grow;
// the pool's overhead is charged per descriptor.
void count_allocation(int32_t pool, uint32_t size) {
  BSM_statistics& s = g.statistics;
  ++s.n_allocs;
  s.bytes_in_use += size;
  raise_to(s.max_bytes, s.bytes_in_use);
  // Moves together with max_bytes until BSM_reset_watermark lowers it.
  raise_to(s.watermark, s.bytes_in_use);
  BSM_pool_statistics& p = g.pools[pool].statistics;
  ++p.n_allocs;
  ++p.n_blocks;
  raise_to(p.max_blocks, p.n_blocks);
  p.n_bytes += size;
  raise_to(p.max_bytes, p.n_bytes);
  p.overhead += BSM_BLOCK_DESCRIPTOR_SIZE;
}

// Takes back exactly what count_allocation added, so size and pool must be those of the
// descriptor. The maxima stay.
void count_free(int32_t pool, uint32_t size) {
  ++g.statistics.n_frees;
  g.statistics.bytes_in_use -= size;
  BSM_pool_statistics& p = g.pools[pool].statistics;
  ++p.n_frees;
  --p.n_blocks;
  p.n_bytes -= size;
  p.overhead -= BSM_BLOCK_DESCRIPTOR_SIZE;
}

}  // namespace

// ---- Start and end ------------------------------------------------------------

void BSM_init_module() {
  if (g.initialised) return;
  g.initialised = true;
  const char* limit = std::getenv(BSM_LIMIT_VARIABLE);
  // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0. An unset variable or text
  // without a number gives 0.
  g.limit = limit != nullptr ? std::strtoul(limit, nullptr, 0) : 0;
  g.granularity = static_cast<uint32_t>(MACH_ask_allocation_size());
  g.block_growth = g.granularity / BSM_BLOCK_DESCRIPTOR_SIZE;
  g.pool_growth = g.granularity / BSM_POOL_RECORD_SIZE;
}

// Gives back every block and both tables, but keeps the hooks, the limit and the growth steps, so
// allocation can go on afterwards from an empty state.
int32_t BSM_exit_module() {
  // The release hook runs for all backed blocks before any memory is unmapped, so no hook sees a
  // block whose backing is already gone through this loop.
  for (int32_t i = 0; i < g.block_count; ++i) {
    if (g.blocks[i].backing != nullptr && g.release != nullptr) g.release(&g.blocks[i]);
  }
  for (int32_t i = 0; i < g.block_count; ++i) BSM_os_free(g.blocks[i].start, g.blocks[i].size);
  if (g.blocks != nullptr) BSM_os_free(g.blocks, g.block_capacity * BSM_BLOCK_DESCRIPTOR_SIZE);
  // Must come before pools and pool_count are reset, since both the address and the size are read
  // from them.
  if (g.pools != BSM__static_pools) BSM_os_free(g.pools, g.pool_count * BSM_POOL_RECORD_SIZE);
  for (BSM_pool& pool : BSM__static_pools) pool.statistics = BSM_pool_statistics{};
  g.pools = BSM__static_pools;
  g.pool_count = 2;
  g.blocks = nullptr;
  g.block_capacity = 0;
  g.block_count = 0;
  g.highest_end = nullptr;
  g.statistics = BSM_statistics{};
  return BSM_OK;
}

void BSM__reset_module() {
  // Comes first because it still needs the release hook cleared below, and because the blocks it
  // frees may end up in the cache that is emptied next.
  BSM_exit_module();
  BSM__drop_cache();
  for (BSM_pool& pool : BSM__static_pools) pool.backable = 0;
  // Lets the next BSM_init_module read the limit variable and the granularity again.
  g.initialised = false;
  g.limit = 0;
  g.backup = nullptr;
  g.release = nullptr;
  g.monitor = nullptr;
}

// ---- Allocation ------------------------------------------------------------------

namespace {

// How a block is mapped: as the system's zero-filled mapping or the cached block, the same
// cleared, or in huge pages (BSM__os_alloc_huge).
enum class mapping { plain, cleared, huge };

void* os_alloc(uint32_t size, mapping kind, int32_t* status) {
  switch (kind) {
    case mapping::cleared: return BSM_os_alloc_cleared(size, status);
    case mapping::huge: return BSM__os_alloc_huge(size, status);
    case mapping::plain: break;
  }
  return BSM_os_alloc(size, status);
}

// The common path of all block allocations. Returns null with the status set when the pool is
// invalid, the table cannot grow, the system refuses or the backup fails.
void* pool_alloc(int32_t pool, uint32_t size, mapping kind, int32_t* status) {
  BSM_init_module();
  *status = BSM_OK;
  if (!pool_in_use(pool)) {
    *status = BSM_INVALID_POOL;
    return nullptr;
  }
  // Done before mapping, so a table that cannot grow leaves no mapped block without a descriptor.
  if (g.block_count == g.block_capacity && grow_block_table(status) != 0) return nullptr;
  auto* start = static_cast<char*>(os_alloc(size, kind, status));
  if (start == nullptr) return nullptr;
  int32_t index = lower_bound(start);
  insert_descriptor(index, BSM_block{start, start + size, nullptr, nullptr, size, pool, {0, 0}});
  count_allocation(pool, size);
  // The block must already be in the table, since BSM__backup_block works on a table index.
  if (g.pools[pool].backable != 0 && BSM__backup_block(index, 1) < 0) {
    // The backup function may have allocated blocks and shifted the table, so the index is looked
    // up again from the start address.
    BSM__free_block(lower_bound(start));
    *status = BSM_OUT_OF_MEMORY;
    start = nullptr;
  }
  call_monitor(pool);
  return start;
}

// Rounds up to whole units (a power of two) in 64 bits; a result beyond 32 bits is refused.
void* alloc_whole_units(int32_t pool, uint32_t size, uint32_t unit, mapping kind, uint32_t* granted,
                        int32_t* status) {
  // Adding unit - 1 and clearing the low bits rounds up: with 1 MB units, 1 becomes 1048576 and
  // 1048577 becomes 2097152. Sizes above 4293918720 round to 2^32 and are refused below.
  uint64_t rounded = (uint64_t{size} + (unit - 1)) & ~uint64_t{unit - 1};
  // A size of 0 rounds to 0, and still gets one unit.
  if (rounded == 0) rounded = unit;
  if (rounded > UINT32_MAX) {
    *granted = 0;
    *status = BSM_OUT_OF_MEMORY;
    return nullptr;
  }
  *granted = static_cast<uint32_t>(rounded);
  return pool_alloc(pool, *granted, kind, status);
}

}  // namespace

void* BSM__pool_alloc_block_core(int32_t pool, uint32_t size, int32_t* status) {
  return pool_alloc(pool, size, mapping::plain, status);
}

void* BSM_alloc(uint32_t size, int32_t* status) {
  return BSM__pool_alloc_block_core(BSM_DEFAULT_POOL, size, status);
}

void* BSM_alloc_cleared(uint32_t size, int32_t* status) {
  return pool_alloc(BSM_DEFAULT_POOL, size, mapping::cleared, status);
}

void* BSM_pool_alloc(int32_t pool, uint32_t size, int32_t* status) {
  return BSM__pool_alloc_block_core(pool, size, status);
}

void* BSM_alloc_block(uint32_t size, uint32_t* granted, int32_t* status) {
  return alloc_whole_units(BSM_DEFAULT_POOL, size, BSM_MEGABYTE, mapping::plain, granted, status);
}

void* BSM_pool_alloc_block(int32_t pool, uint32_t size, uint32_t* granted, int32_t* status) {
  return alloc_whole_units(pool, size, BSM_MEGABYTE, mapping::plain, granted, status);
}

void* BSM_pool_alloc_huge_block(int32_t pool, uint32_t size, uint32_t* granted, int32_t* status) {
  return alloc_whole_units(pool, size, BSM_HUGE_PAGE, mapping::huge, granted, status);
}

// ---- Release -----------------------------------------------------------------------

// Counters and table change only once the block is really released.
int32_t BSM__free_block(int32_t index) {
  // A copy, because remove_descriptor moves the next entry over this slot while the pool, size and
  // backing are still needed.
  const BSM_block block = g.blocks[index];
  if (block.backing != nullptr && g.release != nullptr) g.release(&g.blocks[index]);
  int32_t status = BSM_os_free(block.start, block.size);
  if (status != BSM_OK) return status;
  count_free(block.pool, block.size);
  remove_descriptor(index);
  // The backing is a block of its own, found by address because the removal has shifted indexes.
  // Its status is returned even though the main block is already gone.
  if (block.backing != nullptr) status = BSM_free(block.backing);
  call_monitor(block.pool);
  return status;
}

// Accepts only the exact start of a block; an address inside one, or null, gives
// BSM_NO_SUCH_BLOCK.
int32_t BSM_free(void* address) {
  const int32_t index = lower_bound(static_cast<char*>(address));
  if (index == g.block_count || g.blocks[index].start != address) return BSM_NO_SUCH_BLOCK;
  return BSM__free_block(index);
}

int32_t BSM_free_pool(int32_t pool, bool release_record) {
  if (!user_pool(pool)) return BSM_INVALID_POOL;
  // Runs backwards, so a removal shifts down only entries already visited.
  for (int32_t i = g.block_count - 1; i >= 0; --i) {
    // Releasing a block can also remove its backing block, so the table may have shrunk below i.
    if (i < g.block_count && g.blocks[i].pool == pool) BSM__free_block(i);
  }
  if (release_record) g.pools[pool].in_use = 0;
  return BSM_OK;
}

// ---- Pools ------------------------------------------------------------------------------

int32_t BSM_create_pool(const char* name) {
  BSM_init_module();
  // Takes the lowest free id, so the id of a released pool is used again. When none is free, id
  // equals the old pool count, which is the first new record after growth.
  int32_t id = 0;
  while (id < g.pool_count && g.pools[id].in_use != 0) ++id;
  if (id == g.pool_count && !grow_pool_table()) return -1;
  BSM_pool& pool = g.pools[id];
  pool.in_use = 1;
  pool.backable = 0;
  // Clearing all 32 bytes and copying at most 31 keeps the name zero-terminated, also for longer
  // names.
  std::memset(pool.name, 0, sizeof pool.name);
  if (name != nullptr) std::strncpy(pool.name, name, BSM_POOL_NAME_SIZE - 1);
  pool.statistics = BSM_pool_statistics{};
  pool.statistics.overhead = BSM_POOL_RECORD_SIZE;
  return id;
}

const char* BSM_ask_pool_name(int32_t pool) { return pool_in_use(pool) ? g.pools[pool].name : nullptr; }

// With only the two static pools, -2 gives 0, 0 gives 1 and 1 gives -2 again.
int32_t BSM_next_pool(int32_t pool) {
  for (int32_t id = pool < 0 ? 0 : pool + 1; id < g.pool_count; ++id) {
    if (g.pools[id].in_use != 0) return id;
  }
  return BSM_ITERATION_START;
}

int32_t BSM_ask_pool_statistics(int32_t pool, BSM_pool_statistics* statistics) {
  if (!pool_in_use(pool)) return BSM_INVALID_POOL;
  *statistics = g.pools[pool].statistics;
  return BSM_OK;
}

void BSM_ask_statistics(BSM_statistics* statistics) { *statistics = g.statistics; }

uint32_t BSM_reset_watermark() {
  const uint32_t watermark = g.statistics.watermark;
  // Restarts from the bytes now in use, not from 0, as the maximum of the new period cannot be
  // lower.
  g.statistics.watermark = g.statistics.bytes_in_use;
  return watermark;
}

// ---- Addresses and blocks ------------------------------------------------------------------

int32_t BSM_pool_locate(const void* address, int32_t* index) {
  *index = -1;
  const char* at = static_cast<const char*>(address);
  if (g.block_count == 0 || at >= g.highest_end) return -1;
  int32_t lo = 0;
  int32_t hi = g.block_count;
  // Narrows to the last block starting at or below the address. With blocks 0x1000-0x2000 and
  // 0x5000-0x6000, address 0x3000 moves hi to 1 and leaves lo at 0.
  while (lo + 1 < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (at < g.blocks[mid].start) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  // The address may lie before the first block or in a gap: 0x3000 in the example is past the end
  // 0x2000 of block 0.
  if (g.blocks[lo].start > at || g.blocks[lo].end <= at) return -1;
  *index = lo;
  return g.blocks[lo].pool;
}

// The pointer leads into the table itself, so it must not be kept across an allocation or release.
BSM_block* BSM__pool_locate_block_p(const void* address) {
  int32_t index;
  return BSM_pool_locate(address, &index) >= 0 ? &g.blocks[index] : nullptr;
}

bool BSM_valid_address(const void* address) { return BSM__pool_locate_block_p(address) != nullptr; }

void BSM_pool_init_iterator(int32_t pool, BSM_pool_iterator* iterator) {
  *iterator = BSM_pool_iterator{pool, -1, nullptr, 0};
}

// The position is a table index, so blocks inserted or removed between calls shift what comes
// next.
bool BSM_pool_next_iterator(BSM_pool_iterator* iterator) {
  for (int32_t i = iterator->index + 1; i < g.block_count; ++i) {
    if (g.blocks[i].pool == iterator->pool) {
      iterator->index = i;
      iterator->address = g.blocks[i].start;
      iterator->size = g.blocks[i].size;
      return true;
    }
  }
  // Further calls keep returning false as long as no block is added.
  iterator->index = g.block_count;
  return false;
}

int32_t BSM__for_all_blocks(BSM_block_fn fn, void* data) {
  // The count is read again on each pass, and the function gets a pointer into the live table.
  for (int32_t i = 0; i < g.block_count; ++i) fn(&g.blocks[i], data);
  return g.block_count;
}

// The index is not checked; it must be one that BSM_pool_locate has just returned for a block.
void* BSM_ask_block_user_ptr(const void*, int32_t index) { return g.blocks[index].user_ptr; }

void BSM_set_block_user_ptr(const void*, int32_t index, void* value) { g.blocks[index].user_ptr = value; }

// ---- Backup and monitoring -------------------------------------------------------------------

void BSM__register_undo_functions(BSM_backup_fn backup, BSM_release_fn release) {
  g.backup = backup;
  g.release = release;
}

// The backup function may allocate blocks itself, which moves descriptors: the
// copy goes back over the first descriptor from index on with the same start.
int32_t BSM__backup_block(int32_t index, int32_t flag) {
  // With no function registered, an allocation from a backable pool fails and is undone.
  if (g.backup == nullptr) return -1;
  BSM_block copy = g.blocks[index];
  if (!g.backup(&copy, flag)) return -1;
  for (int32_t i = index; i < g.block_count; ++i) {
    if (g.blocks[i].start == copy.start) {
      g.blocks[i] = copy;
      return i;
    }
  }
  return -1;
}

// Backs up the blocks the pool already holds, then marks it so that pool_alloc does the same for
// new ones. Existing blocks pass flag 0, new ones 1.
int32_t BSM_set_pool_backable(int32_t pool) {
  if (!user_pool(pool) || std::strcmp(g.pools[pool].name, "SM system persistent area") == 0) {
    return BSM_INVALID_POOL;
  }
  if (g.backup == nullptr) return BSM_NO_BACKUP_FUNCTION;
  if (g.pools[pool].backable != 0) return BSM_OK;
  for (int32_t i = 0; i < g.block_count; ++i) {
    if (g.blocks[i].pool != pool || g.blocks[i].backing != nullptr) continue;
    const int32_t found = BSM__backup_block(i, 0);
    // The pool stays unmarked, but blocks backed so far keep their backing, and a repeated call
    // skips them.
    if (found < 0) return BSM_OUT_OF_MEMORY;
    // Backup blocks inserted lower in the table push this one up, so the scan goes on from its new
    // index.
    i = found;
  }
  g.pools[pool].backable = 1;
  return BSM_OK;
}

bool BSM_is_pool_backable(int32_t pool) { return user_pool(pool) && g.pools[pool].backable != 0; }

// Returns the previous monitor so that a caller can restore it; null turns monitoring off.
BSM_monitor_fn BSM_register_monitor(BSM_monitor_fn fn) {
  const BSM_monitor_fn previous = g.monitor;
  g.monitor = fn;
  return previous;
}

// ---- Report ------------------------------------------------------------------------------------

void BSM_custom_print_statistics(FILE* stream, BSM_print_fn print) {
  const BSM_statistics& s = g.statistics;
  print(stream, "Basic Storage Manager statistics\n");
  print(stream, "================================\n");
  // The counters are uint32_t, so each is cast to match %lu in the variable argument list.
  print(stream, "bytes in use: %lu (max %lu), ", static_cast<unsigned long>(s.bytes_in_use),
        static_cast<unsigned long>(s.max_bytes));
  print(stream, "n_allocs: %lu, ", static_cast<unsigned long>(s.n_allocs));
  print(stream, "n_frees: %lu, ", static_cast<unsigned long>(s.n_frees));
  print(stream, "overhead: %lu\n\n", static_cast<unsigned long>(s.overhead));
  for (int32_t id = BSM_next_pool(BSM_ITERATION_START); id != BSM_ITERATION_START;
       id = BSM_next_pool(id)) {
    const BSM_pool_statistics& p = g.pools[id].statistics;
    print(stream, "Pool %s, id %d\n", g.pools[id].name, id);
    print(stream, "============================\n");
    print(stream, "n_allocs: %lu, ", static_cast<unsigned long>(p.n_allocs));
    print(stream, "n_frees: %lu, ", static_cast<unsigned long>(p.n_frees));
    print(stream, "n_bytes: %lu (max %lu), ", static_cast<unsigned long>(p.n_bytes),
          static_cast<unsigned long>(p.max_bytes));
    print(stream, "n_blocks: %lu (max %lu), ", static_cast<unsigned long>(p.n_blocks),
          static_cast<unsigned long>(p.max_blocks));
    print(stream, "overhead: %lu\n\n", static_cast<unsigned long>(p.overhead));
  }
}

void BSM_print_statistics() { BSM_custom_print_statistics(stdout, std::fprintf); }
