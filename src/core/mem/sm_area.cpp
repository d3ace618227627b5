// Storage manager: user areas and the area queries.
#include <cstring>

#include "core/mach/mach.h"
#include "core/mem/bsm.h"
#include "core/mem/sm_internal.h"

namespace {

// List heads for new areas are carved from shared blocks of this size.
constexpr int64_t spare_heads_block = 16384;

// Expects a value of zero or more and a positive step: with a step of 4096, 5000 becomes 8192,
// while 0 stays 0.
int64_t round_up(int64_t value, int64_t step) { return (value + step - 1) / step * step; }

int64_t granularity() { return MACH_ask_allocation_size(); }

// Replaces the area table by one of twice the records; the old one is kept
// until the caller is done (it may still have to be released).
SM_area* grow_area_table() {
  // Rounding up usually yields more than double. With 300 records of 128 bytes and a step of
  // 65536, 76800 bytes become 131072, so the new table holds 1024 records.
  const int64_t bytes = round_up(int64_t{SM__state.area_count} * 2 * sizeof(SM_area), granularity());
  if (bytes > UINT32_MAX) return nullptr;
  int32_t status = BSM_OK;
  // Cleared memory matters: the added records must read as not in use and without heads, which
  // SM_create_area tests.
  auto* table = static_cast<SM_area*>(BSM_alloc_cleared(static_cast<uint32_t>(bytes), &status));
  if (table == nullptr) return nullptr;
  std::memcpy(table, SM__state.areas, sizeof(SM_area) * SM__state.area_count);
  SM_area* old = SM__state.areas;
  // Record pointers fetched before this switch still refer to the old table, so callers must fetch
  // them again by id.
  SM__state.areas = table;
  SM__state.area_count = static_cast<int32_t>(bytes / static_cast<int64_t>(sizeof(SM_area)));
  return old;
}

// Hands out one set of list heads, SM_HEADS_SIZE bytes, from the current shared block and starts
// another block when none are left. Null means that block could not be had; the spare state is
// then unchanged.
SM__free_link* take_heads() {
  if (SM__state.spare_heads_left == 0) {
    const int64_t bytes = round_up(spare_heads_block, granularity());
    int32_t status = BSM_OK;
    auto* block = static_cast<char*>(BSM_alloc(static_cast<uint32_t>(bytes), &status));
    if (block == nullptr) return nullptr;
    SM__state.spare_heads = block;
    SM__state.spare_heads_left = static_cast<int32_t>(bytes / SM_HEADS_SIZE);
  }
  auto* heads = reinterpret_cast<SM__free_link*>(SM__state.spare_heads);
  SM__state.spare_heads += SM_HEADS_SIZE;
  --SM__state.spare_heads_left;
  return heads;
}

// The first table is static storage and did not come from BSM_alloc, so it must not reach
// BSM_free.
void release_old_table(SM_area* old) {
  if (old != nullptr && old != SM__static_areas) BSM_free(old);
}

}  // namespace

// Filter for calls that change or empty an area: unknown ids and the two system areas are reported
// and give null.
SM_area* SM__user_area(int32_t area) {
  SM_area* record = SM__any_area(area);
  if (record != nullptr && (area == SM_TRANSIENT_AREA || area == SM_PERSISTENT_AREA)) {
    SM__report(SM_SYSTEM_AREA, nullptr, area);
    return nullptr;
  }
  return record;
}

SM_area* SM__any_area(int32_t area) {
  SM_area* record = SM__area_in_use(area);
  if (record == nullptr) SM__report(SM_INVALID_AREA, nullptr, area);
  return record;
}

// Takes the lowest unused id, so the id of a freed area can come back for a new one. Returns -1
// after reporting a failure.
int32_t SM_create_area(const char* name, int32_t chunk_size) {
  if (chunk_size < 0) {
    SM__report(SM_BAD_SIZE, nullptr, chunk_size);
    return -1;
  }
  int32_t id = 0;
  while (id < SM__state.area_count && SM__state.areas[id].in_use != 0) ++id;
  SM_area* old_table = nullptr;
  if (id == SM__state.area_count) {
    old_table = grow_area_table();
    if (old_table == nullptr) {
      SM__report(SM_OUT_OF_MEMORY, nullptr, 0);
      return -1;
    }
  }
  SM_area* area = &SM__state.areas[id];
  // A reused record still has its heads from before. They stay in the record even if creating the
  // pool fails below, ready for the next attempt.
  if (area->heads == nullptr) area->heads = take_heads();
  const int32_t pool = area->heads != nullptr ? BSM_create_pool(name) : -1;
  if (pool < 0) {
    // The grown table stays in place after a failure; just the old one goes.
    release_old_table(old_table);
    SM__report(SM_OUT_OF_MEMORY, nullptr, 0);
    return -1;
  }
  SM__free_link* heads = area->heads;
  // Capped so that every growth step stays a block the storage manager may ask for.
  int64_t rounded = round_up(chunk_size, granularity());
  if (rounded > SM_MAX_BLOCK_SIZE) rounded = SM_MAX_BLOCK_SIZE;
  *area = SM_area{};
  // The reset above wiped the heads pointer; it has to be back before the lists can be emptied.
  area->heads = heads;
  SM__empty_lists(area);
  area->pool = pool;
  area->id = id;
  area->initial_chunk_size = static_cast<int32_t>(rounded);
  area->chunk_size = static_cast<int32_t>(rounded);
  area->in_use = 1;
  area->general_free = 1;
  release_old_table(old_table);
  return id;
}

void SM_free_area(int32_t area) {
  SM_area* record = SM__user_area(area);
  if (record == nullptr) return;
  BSM_free_pool(record->pool, true);
  // Pool number and heads stay in the record, so in_use alone tells whether the area exists.
  record->in_use = 0;
}

void SM_free_all_in_area(int32_t area) {
  SM_area* record = SM__user_area(area);
  if (record == nullptr) return;
  SM__empty_lists(record);
  // Makes the live count, allocations minus frees, zero without losing the allocation total.
  // SM_validate_all compares that difference with the blocks it finds.
  record->n_frees = record->n_allocs;
  record->bytes_in_use = 0;
  record->bytes_with_overhead = 0;
  record->whole_free_kept = 0;
  if (BSM_is_pool_backable(record->pool)) {
    BSM_pool_iterator blocks;
    BSM_pool_init_iterator(record->pool, &blocks);
    while (BSM_pool_next_iterator(&blocks)) {
      SM__format_block(record, blocks.address, blocks.size);
      // Each block is now one that is wholly free; check_free_lists adds this count to its limit.
      ++record->whole_free_kept;
    }
  } else {
    BSM_free_pool(record->pool, false);
    // With its blocks given up, the area starts growing from its first chunk size again.
    record->chunk_size = record->initial_chunk_size;
  }
}

void SM_enable_general_free(int32_t area, bool flag) {
  SM_area* record = SM__user_area(area);
  if (record != nullptr) record->general_free = flag ? 1 : 0;
}

const char* SM_ask_area_name(int32_t area) {
  SM_area* record = SM__any_area(area);
  return record != nullptr ? BSM_ask_pool_name(record->pool) : nullptr;
}

int32_t SM_ask_bsm_pool(int32_t area) {
  SM_area* record = SM__any_area(area);
  return record != nullptr ? record->pool : -1;
}

int32_t SM_next_area(int32_t area) {
  // A negative argument starts at id 0; otherwise the search begins just after the given id, which
  // need not be in use itself.
  for (int32_t id = area < 0 ? 0 : area + 1; id < SM__state.area_count; ++id) {
    if (SM__state.areas[id].in_use != 0) return id;
  }
  return SM_ITERATION_START;
}

SM_area* SM__ask_area_internal_data(int32_t area, int32_t* record_size, SM__free_link** heads,
                                    int32_t* heads_size) {
  *record_size = sizeof(SM_area);
  SM_area* record = SM__any_area(area);
  if (record == nullptr) return nullptr;
  *heads = record->heads;
  *heads_size = SM_HEADS_SIZE;
  return record;
}
