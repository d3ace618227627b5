// State of the block storage manager, shared by its source files.
#pragma once

#include <cstdint>

#include "core/mem/bsm.h"

struct BSM__state {
  bool initialised;
  uint64_t limit;  // pseudo memory limit; 0 means none
  uint32_t granularity;
  uint32_t block_growth;  // descriptors added when the block table grows
  uint32_t pool_growth;   // records added when the pool table grows

  BSM_block* blocks;  // sorted by start address
  int32_t block_capacity;
  int32_t block_count;
  char* highest_end;

  BSM_pool* pools;
  int32_t pool_count;

  BSM_statistics statistics;

  void* cache_address;  // one released block of at most BSM_CACHE_LIMIT bytes
  uint32_t cache_size;  // 0 when the cache is empty
  bool last_zeroed;     // the block BSM_os_alloc handed out last came new from the system

  BSM_backup_fn backup;
  BSM_release_fn release;
  BSM_monitor_fn monitor;
};

extern BSM__state BSM__global;
// The table of pools 0 and 1 that the module starts with; never released.
extern BSM_pool BSM__static_pools[2];

// Empties the one-block cache, releasing its block.
void BSM__drop_cache();
// BSM_os_alloc for a block of whole huge pages (see BSM_os_layer); the cache never holds one.
void* BSM__os_alloc_huge(uint32_t size, int32_t* status);
