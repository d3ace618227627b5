// Storage manager: statistics, the usage histogram and the allocator-tracking
// queries (nothing is tracked, so their tables come back empty).
#include <algorithm>
#include <iterator>

#include "core/mem/bsm.h"
#include "core/mem/sm_internal.h"

namespace {

// The seven counters of one storage type, in record order.
struct counter_fields {
  uint32_t SM_statistics::*persistent;
  uint32_t SM_statistics::*transient;
};
// The order must match the values array in add_area, which is paired with this table by index.
constexpr counter_fields fields[] = {
    {&SM_statistics::persistent_bytes_in_use, &SM_statistics::transient_bytes_in_use},
    {&SM_statistics::persistent_bytes_with_overhead, &SM_statistics::transient_bytes_with_overhead},
    {&SM_statistics::persistent_bytes_from_bsm, &SM_statistics::transient_bytes_from_bsm},
    {&SM_statistics::persistent_allocs, &SM_statistics::transient_allocs},
    {&SM_statistics::persistent_frees, &SM_statistics::transient_frees},
    {&SM_statistics::persistent_max_bytes, &SM_statistics::transient_max_bytes},
    {&SM_statistics::persistent_max_bytes_from_bsm, &SM_statistics::transient_max_bytes_from_bsm},
};

// Adds an area's counters to the persistent or the transient half of out.
void add_area(SM_statistics* out, const SM_area& area, bool persistent) {
  BSM_pool_statistics pool{};
  BSM_ask_pool_statistics(area.pool, &pool);
  const uint32_t values[] = {area.bytes_in_use, area.bytes_with_overhead, pool.n_bytes,  area.n_allocs,
                             area.n_frees,      area.max_bytes,           pool.max_bytes};
  // Checks that the two lists are equally long, but not that they are in the same order; that has
  // to be kept by hand.
  static_assert(std::size(values) == std::size(fields));
  for (size_t i = 0; i < std::size(fields); ++i) {
    // Adds instead of assigning, so the caller must start from a zeroed record. Maxima are summed
    // too: areas that peaked at 100 and 50 bytes show 150, even if the peaks came at different
    // times.
    out->*(persistent ? fields[i].persistent : fields[i].transient) += values[i];
  }
}

// Size of a chunk as the histogram sees it: what the caller asked for, or the payload.
int32_t usage_size(const void* p) {
  // A positive size word belongs to a free chunk and is its payload. A negative one belongs to a
  // chunk in use and holds the size asked for, negated.
  const int32_t word = SM__size_word(p);
  if (word > 0) return word;
  // Only the trailer tells which area a chunk in use belongs to. For the transient area the chain
  // links were added to the request, so they are taken off again.
  const int32_t tag = SM__get_word(SM__trailer_at(p, SM__chunk_of_word(word)));
  return -word -
         (tag == SM_area_tag(SM_TRANSIENT_AREA) ? static_cast<int32_t>(SM_TRANSIENT_LINKS_SIZE) : 0);
}

// Last bucket i with bounds[i] <= size; the caller has checked size >= bounds[0].
int32_t bucket_of(int32_t n, const int32_t* bounds, int32_t size) {
  // Halves the range while keeping bounds[lo] <= size, and size < bounds[hi] unless hi is n. With
  // bounds 0, 4, 8, 16 and size 9, mid 2 moves lo to 2, mid 3 moves hi to 3, and the answer is 2.
  // It needs n of at least 1 and ascending bounds.
  int32_t lo = 0;
  int32_t hi = n;
  while (lo + 1 != hi) {
    const int32_t mid = (lo + hi) / 2;
    if (size < bounds[mid]) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return lo;
}

void usage(int32_t area, int32_t n, const int32_t* bounds, int32_t* counts, int32_t* maximum,
           int32_t type, int32_t kind) {
  // The results are set before the walk can fail, so the caller never reads leftovers. A maximum
  // of -1 means that the walk did not start, and 0 that it found no chunk.
  std::fill(counts, counts + std::max(n, 0), 0);
  *maximum = -1;
  SM__block_walker walker;
  // The type narrows the walk only when no single area is named.
  if (!SM__init_walk(&walker, area == SM_ANY_AREA ? type : SM_TYPE_ALL, kind, area)) return;
  int32_t largest = 0;
  while (const void* p = SM__next_block(&walker)) {
    const int32_t size = usage_size(p);
    largest = std::max(largest, size);
    // A size below the first bound falls in no bucket, but it has already counted towards the
    // maximum. The test on n also keeps bucket_of from running without buckets.
    if (n > 0 && size >= bounds[0]) ++counts[bucket_of(n, bounds, size)];
  }
  *maximum = largest;
}

void zero_table(int32_t n, void** callers, int32_t* counts, int32_t* bytes) {
  if (n <= 0) return;
  // The product is taken in 64 bits, so a large n cannot overflow it.
  std::fill(callers, callers + int64_t{n} * SM_CALLERS_PER_ENTRY, nullptr);
  std::fill(counts, counts + n, 0);
  std::fill(bytes, bytes + n, 0);
}

}  // namespace

void SM_ask_statistics(SM_statistics* statistics) {
  *statistics = SM_statistics{};
  // Every area in use from the persistent one upwards counts as persistent, and the transient area
  // is added separately below. This relies on the transient area having the lower id.
  for (int32_t id = SM_PERSISTENT_AREA; id < SM__state.area_count; ++id) {
    if (SM__state.areas[id].in_use != 0) add_area(statistics, SM__state.areas[id], true);
  }
  add_area(statistics, SM__state.areas[SM_TRANSIENT_AREA], false);
}

void SM_ask_area_statistics(int32_t area, SM_statistics* statistics) {
  *statistics = SM_statistics{};
  // A bad area number is reported by SM__any_area, and the caller gets a record of zeros.
  const SM_area* record = SM__any_area(area);
  if (record != nullptr) add_area(statistics, *record, area != SM_TRANSIENT_AREA);
}

void SM_ask_current_usage(int32_t n, const int32_t* bounds, int32_t* counts, int32_t* maximum,
                          int32_t type, int32_t kind) {
  usage(SM_ANY_AREA, n, bounds, counts, maximum, type, kind);
}

void SM_ask_area_current_usage(int32_t area, int32_t n, const int32_t* bounds, int32_t* counts,
                               int32_t* maximum, int32_t kind) {
  // Checked here so that a bad area is reported. The outputs are still filled in, with empty
  // buckets and a maximum of -1.
  if (SM__any_area(area) == nullptr) {
    std::fill(counts, counts + std::max(n, 0), 0);
    *maximum = -1;
    return;
  }
  usage(area, n, bounds, counts, maximum, SM_TYPE_ALL, kind);
}

// The last parameter is unnamed because the storage type makes no difference to an empty table.
void SM_ask_top_allocators(int32_t n, void** callers, int32_t* counts, int32_t* bytes, int32_t) {
  zero_table(n, callers, counts, bytes);
}

void SM_ask_top_allocators_in_area(int32_t n, void** callers, int32_t* counts, int32_t* bytes, int32_t) {
  zero_table(n, callers, counts, bytes);
}

void SM_ask_top_size_allocators(int32_t n, int32_t, void** callers, int32_t* counts, int32_t* bytes) {
  zero_table(n, callers, counts, bytes);
}

void SM_zero_allocators() {}

void SM_reset_allocator() {}
