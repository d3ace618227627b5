// Storage manager: free lists, allocation, growth, freeing and resizing.
#include <cstring>

#include "core/mem/bsm.h"
#include "core/mem/sm_internal.h"

namespace {

// ---- Free lists ----------------------------------------------------------------

void set_next(SM__free_link* link, SM__free_link* to) { SM__set_pointer(&link->next, to); }
void set_previous(SM__free_link* link, SM__free_link* to) { SM__set_pointer(&link->previous, to); }

SM__free_link* as_link(void* p) { return static_cast<SM__free_link*>(p); }

void insert_after(SM__free_link* where, SM__free_link* link) {
  SM__free_link* after = SM__next_free(where);
  set_next(link, after);
  set_previous(link, where);
  set_previous(after, link);
  set_next(where, link);
}

int32_t payload_of(const void* p) { return SM__size_word(p); }

int32_t list_of_payload(int64_t payload) {
  const int64_t k = payload / SM_GRANULE;
  return k < SM_LARGE_LIST ? static_cast<int32_t>(k) : SM_LARGE_LIST;
}

void insert_in_list(SM_area* area, int32_t list, SM__free_link* where, SM__free_link* link) {
  insert_after(where, link);
  area->nonempty_lists |= uint64_t{1} << list;
}

// Takes the free chunk p (its size word still its payload) off its list.
void unlink_free(SM_area* area, void* p) {
  SM__free_link* link = as_link(p);
  SM__free_link* next = SM__next_free(link);
  SM__free_link* previous = SM__previous_free(link);
  set_next(previous, next);
  set_previous(next, previous);
  if (next == previous) {  // only the head is left
    area->nonempty_lists &= ~(uint64_t{1} << list_of_payload(payload_of(p)));
  }
}

// Writes the tags of a free chunk and poisons its payload.
void mark_free(char* p, int64_t payload) {
  SM__set_size_word(p, static_cast<int32_t>(payload));
  SM__set_word(p + payload, static_cast<int32_t>(payload));
  SM__poison(p, payload);
}

// Pushes a free chunk at the head of its list. A large chunk goes behind the
// large list's first chunk when that one is smaller, so a big remainder does not
// push a better fit down the list.
void push_free(SM_area* area, char* p, int64_t payload, bool behind_smaller_first) {
  mark_free(p, payload);
  const int32_t list = list_of_payload(payload);
  SM__free_link* head = &area->heads[list];
  SM__free_link* first = SM__next_free(head);
  const bool behind =
      behind_smaller_first && first != head && list == SM_LARGE_LIST && payload_of(first) < payload;
  insert_in_list(area, list, behind ? first : head, as_link(p));
}

// Splits the free chunk p of payload b after its first c bytes.
void split_tail(SM_area* area, char* p, int64_t b, int64_t c, bool behind_smaller_first) {
  if (b == c - SM_TAG_OVERHEAD) return;
  push_free(area, p + c, b - c, behind_smaller_first);
}

// Chunk p of size c is taken into use: the untouched part of its area starts after it.
void cover(SM_area* area, char* p, int64_t c) {
  SM__state.last_chunk_untouched = p >= area->untouched_begin && p + c <= area->untouched_end;
  if (p < area->untouched_end && p + c > area->untouched_begin) area->untouched_begin = p + c;
}

// Writes the tags of a chunk in use and counts it.
void mark_in_use(SM_area* area, char* p, int32_t n, int64_t c) {
  cover(area, p, c);
  SM__set_size_word(p, -n);
  SM__set_word(SM__trailer_at(p, c), SM_area_tag(area->id));
  SM__unpoison(p, n - area->link_overhead);
  ++area->n_allocs;
  area->bytes_in_use += static_cast<uint32_t>(n - area->link_overhead);
  if (area->max_bytes < area->bytes_in_use) area->max_bytes = area->bytes_in_use;
  area->bytes_with_overhead += static_cast<uint32_t>(c);
}

char* take_first(SM_area* area, int32_t list) {
  SM__free_link* first = SM__next_free(&area->heads[list]);
  unlink_free(area, first);
  return reinterpret_cast<char*>(first);
}

// A chunk of payload b serves a payload of s when nothing is left over or the
// rest can stand as a free chunk of its own.
bool fits(int64_t b, int64_t s) { return b == s || b >= s + SM_MIN_CHUNK; }

char* first_fit(SM_area* area, int64_t s) {
  SM__free_link* head = &area->heads[SM_LARGE_LIST];
  for (SM__free_link* link = SM__next_free(head); link != head; link = SM__next_free(link)) {
    if (fits(payload_of(link), s)) return reinterpret_cast<char*>(link);
  }
  return nullptr;
}

char* exact_fit(SM_area* area, int64_t s) {
  SM__free_link* head = &area->heads[SM_LARGE_LIST];
  SM__free_link* link = SM__next_free(head);
  for (int32_t i = 0; i < SM_EXACT_FIT_SEARCH && link != head; ++i, link = SM__next_free(link)) {
    if (payload_of(link) == s) return reinterpret_cast<char*>(link);
  }
  return nullptr;
}

// Before start-up the areas have no lists and no pools: 915, or 916 after a failed start.
bool started() {
  if (SM__state.initialised && !SM__state.init_failed) return true;
  SM__report(SM__state.init_failed ? SM_INIT_FAILED : SM_NOT_INITIALISED, nullptr, 0);
  return false;
}

// An area that grows in whole megabytes and holds this much already grows by huge pages
// for the requests a megabyte would hold: the first touch of a huge page makes all of it
// resident, and beside what such an area holds that rounding is small, while the faults
// it saves are most of the cost of a growing area's memory.
constexpr uint32_t SM_HUGE_GROWTH_MINIMUM = 2 * BSM_HUGE_PAGE;

bool grows_by_huge_pages(const SM_area* area, int64_t wanted) {
  if (wanted > BSM_MEGABYTE) return false;
  BSM_pool_statistics pool{};
  BSM_ask_pool_statistics(area->pool, &pool);
  return pool.n_bytes >= SM_HUGE_GROWTH_MINIMUM;
}

// Gets a new operating-system block for a payload of s bytes; nothing changes on refusal.
// The block's one free chunk holds s and a whole chunk more, so that it fits s
// even when the block is exactly the size wanted.
void grow_area(SM_area* area, int64_t s) {
  const int64_t wanted = s + SM_MIN_CHUNK + SM_BLOCK_OVERHEAD;
  int64_t size = wanted;
  int32_t status = BSM_OK;
  char* block = nullptr;
  if (area->chunk_size == 0) {
    if (wanted > SM_MAX_BLOCK_SIZE) return;
    uint32_t granted = 0;
    const auto asked = static_cast<uint32_t>(wanted);
    block = static_cast<char*>(grows_by_huge_pages(area, wanted)
                                   ? BSM_pool_alloc_huge_block(area->pool, asked, &granted, &status)
                                   : BSM_pool_alloc_block(area->pool, asked, &granted, &status));
    size = granted;
  } else {
    BSM_pool_statistics pool{};
    BSM_ask_pool_statistics(area->pool, &pool);
    if (area->chunk_size < static_cast<int32_t>(BSM_MEGABYTE) &&
        16 * int64_t{area->chunk_size} < pool.n_bytes) {
      area->chunk_size *= 2;
    }
    size = (wanted + area->chunk_size - 1) / area->chunk_size * area->chunk_size;
    if (size > SM_MAX_BLOCK_SIZE) return;
    block = static_cast<char*>(BSM_pool_alloc(area->pool, static_cast<uint32_t>(size), &status));
  }
  if (block == nullptr) return;
  const bool zeroed = BSM_ask_last_block_zeroed();
  SM__format_block(area, block, static_cast<uint32_t>(size));
  if (zeroed && area->id == SM_PERSISTENT_AREA) {
    // The block's one free chunk; its trailer and the end sentinel lie beyond any payload.
    const int64_t payload = (size - SM_BLOCK_OVERHEAD) / SM_GRANULE * SM_GRANULE;
    area->untouched_begin = block + SM_BLOCK_LEAD_IN;
    area->untouched_end = area->untouched_begin + payload + SM_TAG_OVERHEAD;
  }
}

bool whole_block_free(const char* p, int64_t c) {
  return SM__get_word(p - SM_BLOCK_LEAD_IN) == SM_SENTINEL && SM__get_word(p + c - 4) == SM_SENTINEL;
}

bool keep_whole_block(const SM_area* area) {
  if (BSM_is_pool_backable(area->pool)) return true;
  if (area->transient == 0) return false;
  BSM_pool_statistics pool{};
  BSM_ask_pool_statistics(area->pool, &pool);
  return pool.n_blocks == 1;
}

// Steps of freeing once the block is known to be in use in area.
void release_chunk(SM_area* area, char* p, int32_t n, int64_t c) {
  if (area->transient != 0) SM__chain_unlink(p);
  ++area->n_frees;
  area->bytes_in_use -= static_cast<uint32_t>(n - area->link_overhead);
  area->bytes_with_overhead -= static_cast<uint32_t>(c);

  char* start = p;
  int64_t merged = c;
  const int32_t before = SM__get_word(p - SM_TAG_OVERHEAD);
  if (before > 0) {
    start = p - before - SM_TAG_OVERHEAD;
    unlink_free(area, start);
    merged += before + SM_TAG_OVERHEAD;
  }
  const int32_t after = SM__get_word(p + c - 4);
  if (after > 0) {
    unlink_free(area, p + c);
    merged += after + SM_TAG_OVERHEAD;
  }
  if (whole_block_free(start, merged)) {
    if (!keep_whole_block(area)) {
      mark_free(start, merged - SM_TAG_OVERHEAD);  // a cached block still shows it free
      // The block may come back from the cache, holding what it held.
      area->untouched_begin = area->untouched_end = nullptr;
      // A block the system refused to release stays in the area, free for reuse.
      if (BSM_free(start - SM_BLOCK_LEAD_IN) == BSM_OK) return;
    }
    ++area->whole_free_kept;
  }
  push_free(area, start, merged - SM_TAG_OVERHEAD, true);
}

// The area of block p in use, from its trailer; null after a report.
SM_area* owner_of(const void* p, int64_t c) {
  const int32_t tag = SM__get_word(SM__trailer_at(p, c));
  SM_area* owner = SM__area_in_use(SM__area_of_tag(tag));
  if (owner == nullptr) SM__report(SM_INVALID_TRAILER, p, tag);
  return owner;
}

char* memalign_fit(SM_area* area, int64_t alignment, int64_t s, int64_t* lead) {
  SM__free_link* head = &area->heads[SM_LARGE_LIST];
  for (SM__free_link* link = SM__next_free(head); link != head; link = SM__next_free(link)) {
    const auto at = reinterpret_cast<uintptr_t>(link);
    const int64_t b = payload_of(link);
    const int64_t misfit = static_cast<int64_t>(at & static_cast<uintptr_t>(alignment - 1));
    if (misfit == 0) {
      *lead = 0;
      if (fits(b, s)) return reinterpret_cast<char*>(link);
      continue;
    }
    int64_t l = alignment - misfit;
    while (l < SM_MIN_CHUNK) l += alignment;
    *lead = l;
    if (l + s + SM_MIN_CHUNK <= b || l + s == b) return reinterpret_cast<char*>(link);
  }
  return nullptr;
}

// Copies into a new block of the same area and frees p.
void* move_block(void* p, int32_t n, int32_t area) {
  void* moved = SM_alloc_in_area(area, n);
  if (moved == nullptr) return nullptr;
  const int32_t old = -SM__size_word(p);
  std::memcpy(moved, p, static_cast<size_t>(old < n ? old : n));
  SM_free_in_area(area, p);
  return moved;
}

}  // namespace

// ---- Shared with the other source files ----------------------------------------------

void SM__empty_lists(SM_area* area) {
  area->nonempty_lists = 0;
  for (int32_t i = 0; i < SM_N_FREE_LISTS; ++i) {
    area->heads[i].next = &area->heads[i];
    area->heads[i].previous = &area->heads[i];
  }
}

void SM__format_block(SM_area* area, char* block, uint32_t size) {
  const int64_t payload = (int64_t{size} - SM_BLOCK_OVERHEAD) / SM_GRANULE * SM_GRANULE;
  SM__poison(block, size);
  char* p = block + SM_BLOCK_LEAD_IN;
  SM__set_word(block, SM_SENTINEL);
  SM__set_word(p + payload + 4, SM_SENTINEL);
  mark_free(p, payload);
  const int32_t list = list_of_payload(payload);
  insert_in_list(area, list, &area->heads[list], as_link(p));
}

void* SM__alloc_chunk(int32_t n, int32_t area_id) {
  if (!started()) return nullptr;
  SM_area* area = &SM__state.areas[area_id];
  const int64_t c = SM_chunk_size(n);
  const int64_t s = c - SM_TAG_OVERHEAD;
  int32_t k = list_of_payload(s);
  char* p = nullptr;
  if (k < SM_LARGE_LIST && (area->nonempty_lists & (uint64_t{1} << k)) != 0) {
    p = take_first(area, k);
    mark_in_use(area, p, n, c);
    return p;
  }
  // A smaller list would leave a remainder too small to stand as a chunk.
  k += SM_MIN_CHUNK / SM_GRANULE;
  const uint64_t small_lists = (uint64_t{1} << SM_LARGE_LIST) - 1;
  const uint64_t candidates =
      k < SM_LARGE_LIST ? area->nonempty_lists & small_lists & (~uint64_t{0} << k) : 0;
  if (candidates != 0) {
    p = take_first(area, __builtin_ctzll(candidates));
  } else {
    p = exact_fit(area, s);
    if (p == nullptr) p = first_fit(area, s);
    if (p == nullptr) {
      grow_area(area, s);
      area = &SM__state.areas[area_id];
      p = first_fit(area, s);
    }
    if (p == nullptr) {
      SM__report(SM_OUT_OF_MEMORY, nullptr, n);
      return nullptr;
    }
    unlink_free(area, p);
  }
  split_tail(area, p, payload_of(p), c, true);
  mark_in_use(area, p, n, c);
  return p;
}

int32_t SM__resize_in_place(void* block, int32_t n, int32_t area_id) {
  char* p = static_cast<char*>(block);
  SM_area* area = &SM__state.areas[area_id];
  if (n < 0) {
    SM__report(SM_BAD_SIZE, nullptr, n);
    return 2;
  }
  const int32_t word = SM__size_word(p);
  if (word >= 0) {
    SM__report(SM_FREE_BLOCK, p, 0);
    return 2;
  }
  const int32_t o = -word;
  const int64_t c = SM_chunk_size(o);
  if (SM__get_word(SM__trailer_at(p, c)) != SM_area_tag(area_id)) {
    SM__report(SM_WRONG_AREA, p, area_id);
    return 2;
  }
  const int64_t c2 = SM_chunk_size(n);
  void* links[2] = {nullptr, nullptr};
  if (area->transient != 0) {
    links[0] = SM__get_pointer(SM__links_at(p, c));
    links[1] = SM__get_pointer(SM__links_at(p, c) + sizeof(void*));
  }
  if (c2 != c) {
    const int32_t next_payload = SM__get_word(p + c - 4);
    int64_t tail = 0;  // chunk bytes beyond c2 to give back
    if (next_payload > 0) {
      const int64_t merged = c + next_payload + SM_TAG_OVERHEAD;
      if (merged != c2 && merged < c2 + SM_MIN_CHUNK) return 0;
      unlink_free(area, p + c);
      tail = merged - c2;
    } else {
      if (c < c2 + SM_MIN_CHUNK) return 0;
      tail = c - c2;
    }
    if (tail > 0) push_free(area, p + c2, tail - SM_TAG_OVERHEAD, true);
    SM__set_word(SM__trailer_at(p, c2), SM_area_tag(area_id));
  }
  SM__set_size_word(p, -n);
  cover(area, p, c2);
  SM__unpoison(p, n - area->link_overhead);
  SM__poison(p + n - area->link_overhead, c2 - SM_TAG_OVERHEAD - (n - area->link_overhead));
  if (area->transient != 0) {
    SM__set_pointer(SM__links_at(p, c2), links[0]);
    SM__set_pointer(SM__links_at(p, c2) + sizeof(void*), links[1]);
  }
  area->bytes_in_use += static_cast<uint32_t>(n - o);
  area->bytes_with_overhead += static_cast<uint32_t>(c2 - c);
  if (area->max_bytes < area->bytes_in_use) area->max_bytes = area->bytes_in_use;
  return 1;
}

void* SM__resize_or_move(void* p, int32_t n, int32_t area) {
  switch (SM__resize_in_place(p, n + SM__state.areas[area].link_overhead, area)) {
    case 1: return p;
    case 2: return nullptr;
    default: return area == SM_TRANSIENT_AREA ? SM__move_transient(p, n) : move_block(p, n, area);
  }
}

// ---- Allocation --------------------------------------------------------------------------

void* SM_alloc_persistent(int32_t n) {
  if (n <= 0) {
    if (n < 0) SM__report(SM_BAD_SIZE, nullptr, n);
    return nullptr;
  }
  return SM__alloc_chunk(n, SM_PERSISTENT_AREA);
}

void* SM_alloc_in_area(int32_t area, int32_t n) {
  if (area == SM_PERSISTENT_AREA) return SM_alloc_persistent(n);
  if (SM__user_area(area) == nullptr) return nullptr;
  if (n <= 0) {
    if (n < 0) SM__report(SM_BAD_SIZE, nullptr, n);
    return nullptr;
  }
  return SM__alloc_chunk(n, area);
}

void* SM_memalign(int32_t area_id, int32_t alignment, int32_t n) {
  SM_area* area = SM__user_area(area_id);
  if (area == nullptr) return nullptr;
  // Only a power of two keeps the chunks on the granule.
  if (alignment <= 0 || (alignment & (alignment - 1)) != 0) {
    SM__report(SM_BAD_SIZE, nullptr, alignment);
    return nullptr;
  }
  if (n <= 0) {
    if (n < 0) SM__report(SM_BAD_SIZE, nullptr, n);
    return nullptr;
  }
  const int64_t c = SM_chunk_size(n);
  const int64_t s = c - SM_TAG_OVERHEAD;
  int64_t lead = 0;
  char* p = memalign_fit(area, alignment, s, &lead);
  if (p == nullptr) {
    int64_t g = alignment;
    while (g < SM_MIN_CHUNK) g *= 2;
    grow_area(area, s + 2 * g);
    area = &SM__state.areas[area_id];
    p = memalign_fit(area, alignment, s, &lead);
  }
  if (p == nullptr) {
    SM__report(SM_OUT_OF_MEMORY, nullptr, n);
    return nullptr;
  }
  unlink_free(area, p);
  int64_t b = payload_of(p);
  if (lead > 0) {
    push_free(area, p, lead - SM_TAG_OVERHEAD, false);
    p += lead;
    b -= lead;
  }
  split_tail(area, p, b, c, false);
  mark_in_use(area, p, n, c);
  return p;
}

// ---- Freeing --------------------------------------------------------------------------------

void SM_free(void* p) { SM_free_in_area(SM_ANY_AREA, p); }

void SM_free_in_area(int32_t area, void* block) {
  if (block == nullptr) return;
  char* p = static_cast<char*>(block);
  const int32_t word = SM__size_word(p);
  if (word >= 0) {
    SM__report(SM_ALREADY_FREE, p, 0);
    return;
  }
  const int64_t c = SM_chunk_size(-static_cast<int64_t>(word));
  SM_area* owner = owner_of(p, c);
  if (owner == nullptr) return;
  if (area == SM_ANY_AREA && owner->general_free == 0) {
    SM__report(SM_FREE_DISABLED, p, owner->id);
    return;
  }
  if (area != SM_ANY_AREA && area != owner->id) {
    SM__report(SM_INCONSISTENT_AREA, p, area);
    return;
  }
  release_chunk(owner, p, -word, c);
}

// ---- Resizing ---------------------------------------------------------------------------------

void* SM_realloc_persistent(void* p, int32_t n) {
  if (p == nullptr) return SM_alloc_persistent(n);
  if (n == 0) {
    SM_free(p);
    return nullptr;
  }
  return SM__resize_or_move(p, n, SM_PERSISTENT_AREA);
}

void* SM_realloc_in_area(int32_t area, void* p, int32_t n) {
  if (p == nullptr) return SM_alloc_in_area(area, n);
  if (n == 0) {
    SM_free_in_area(area, p);
    return nullptr;
  }
  if (SM__user_area(area) == nullptr) return nullptr;
  return SM__resize_or_move(p, n, area);
}
