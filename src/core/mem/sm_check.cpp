// Storage manager: block and heap checks, the chunk walker and block queries.
#include <initializer_list>

#include "core/mem/bsm.h"
#include "core/mach/mach_address.h"
#include "core/mem/sm_internal.h"

namespace {

// Check numbers printed with 914 and 919, so the failed test can be told from the log.
constexpr int32_t check_block_unknown = 1062;
constexpr int32_t check_pool_unowned = 1074;
constexpr int32_t check_in_use_refused = 1088;
constexpr int32_t check_trailer_outside = 1121;
constexpr int32_t check_null_next = 1252;
constexpr int32_t check_list_too_long = 1270;
constexpr int32_t check_null_previous = 1275;
constexpr int32_t check_previous_outside = 1288;
constexpr int32_t check_previous_mismatch = 1294;

// Flag bits for SM__check_block, combined with |. The first two say which chunk states pass; the
// third blames the caller's address instead of the heap when the chunk does not lie within a
// block.
constexpr int32_t accept_free = 1;
constexpr int32_t accept_in_use = 2;
constexpr int32_t outside_is_address_error = 4;

int32_t fail(int32_t number, const void* p, int32_t value) {
  SM__report(number, p, value);
  return number;
}

// The in_use test is needed because a freed area's record keeps its old pool number.
const SM_area* area_of_pool(int32_t pool) {
  for (int32_t id = 0; id < SM__state.area_count; ++id) {
    const SM_area& area = SM__state.areas[id];
    if (area.in_use != 0 && area.pool == pool) return &area;
  }
  return nullptr;
}

int32_t not_started_status() { return SM__state.init_failed ? SM_INIT_FAILED : SM_NOT_INITIALISED; }

bool outside_blocks(const void* p) { return !BSM_valid_address(p); }


// Walks the free lists of one area; 0 or the number reported.
int32_t check_free_lists(const SM_area& area) {
  // Upper limit for the links in all lists of the area together. With 10 allocations, 7 frees and
  // 1 block kept wholly free it is 2 * 3 + 1 = 7, so an eighth link is reported. This also ends
  // the walk when damaged links form a ring that misses the head.
  const int64_t bound = 2 * int64_t{area.n_allocs - area.n_frees} + area.whole_free_kept;
  int64_t count = 0;
  for (int32_t list = 0; list < SM_N_FREE_LISTS; ++list) {
    const SM__free_link* head = &area.heads[list];
    // The lists are circular: the walk ends on returning to the head, and an empty list's head
    // points to itself.
    for (const SM__free_link* link = SM__next_free(head); link != head; link = SM__next_free(link)) {
      if (link == nullptr) return fail(SM_FREE_CHAIN_CORRUPT, nullptr, check_null_next);
      // Must precede reading the back link, since it shows that the link lies in a known block and
      // is a free chunk.
      if (const int32_t r = SM__check_block(link, accept_free)) return r;
      if (++count > bound) return fail(SM_FREE_CHAIN_CORRUPT, nullptr, check_list_too_long);
      const SM__free_link* previous = SM__previous_free(link);
      if (previous == nullptr) return fail(SM_FREE_CHAIN_CORRUPT, nullptr, check_null_previous);
      // The head is no chunk, so it is exempt; another address must lie in a block before its next
      // link is read below.
      if (previous != head && outside_blocks(previous)) {
        return fail(SM_FREE_CHAIN_CORRUPT, nullptr, check_previous_outside);
      }
      if (SM__next_free(previous) != link) {
        return fail(SM_FREE_CHAIN_CORRUPT, nullptr, check_previous_mismatch);
      }
    }
  }
  return 0;
}

// Queries on a block in use: its size word, or 0 after reporting 908.
int32_t in_use_word(const void* p) {
  const int32_t word = SM__size_word(p);
  // The sign of a size word holds the state: negative is in use, positive is free. A zero word is
  // refused here too, which lets 0 serve as the failure result.
  if (word >= 0) {
    SM__report(SM_FREE_BLOCK, p, 0);
    return 0;
  }
  return word;
}

// The size word gives the chunk's length and thus where its trailer lies, so a damaged word leads
// to the wrong place. SM__check_block tests the bounds first; the queries below do not.
int32_t trailer_of(const void* p, int32_t word) {
  return SM__get_word(SM__trailer_at(p, SM__chunk_of_word(word)));
}

// The owning area of a block in use, or -1 after reporting 908 or 906.
int32_t owning_area(const void* p) {
  const int32_t word = in_use_word(p);
  if (word == 0) return -1;
  const int32_t tag = trailer_of(p, word);
  const int32_t area = SM__area_of_tag(tag);
  if (SM__area_in_use(area) == nullptr) {
    SM__report(SM_INVALID_TRAILER, p, tag);
    return -1;
  }
  return area;
}

// Points the walker before the first block of an area; a null chunk makes SM__next_block fetch a
// block first. If the area is not in use, the walker is left as it was.
bool start_area(SM__block_walker* walker, int32_t area) {
  if (SM__area_in_use(area) == nullptr) return false;
  walker->area = area;
  walker->pool = SM__state.areas[area].pool;
  walker->chunk = nullptr;
  BSM_pool_init_iterator(walker->pool, &walker->blocks);
  return true;
}

// Moves to the first chunk of the next block, changing area when one is done.
char* first_chunk_of_next_block(SM__block_walker* walker) {
  for (;;) {
    if (BSM_pool_next_iterator(&walker->blocks)) return walker->blocks.address + SM_BLOCK_LEAD_IN;
    // A walk of one area, or of transient blocks, ends with its pool. Other walks go on to the
    // next higher id in use, and the loop passes over areas whose pool has no blocks.
    if (walker->single_area || walker->type == SM_TYPE_TRANSIENT) return nullptr;
    const int32_t next = SM_next_area(walker->area);
    if (next == SM_ITERATION_START || !start_area(walker, next)) return nullptr;
  }
}

// The chunk after p in its block, or null at the end sentinel or the block's end.
char* next_chunk_in_block(const SM__block_walker* walker, const char* p) {
  const char* next = p + SM__chunk_of_word(SM__size_word(p));
  const char* end = walker->blocks.address + walker->blocks.size;
  // The word before next (its size word, or the end sentinel) must lie in the block.
  if (next > end || SM__get_word(next - 4) == SM_SENTINEL) return nullptr;
  return const_cast<char*>(next);
}

// A zero size word matches neither state, just SM_KIND_ALL, so SM_validate_all gets to see such a
// chunk and report it.
bool kind_matches(int32_t kind, int32_t word) {
  if (kind == SM_KIND_IN_USE) return word < 0;
  if (kind == SM_KIND_FREE) return word > 0;
  return true;
}

}  // namespace

// ---- Checks -------------------------------------------------------------------------------

int32_t SM__check_block(const void* p, int32_t flags) {
  // The tests run in a fixed order, each making the next read possible: alignment, block, owning
  // area, size word, trailer position, trailer content, links. The first failure is reported and
  // its number returned; 0 means the chunk passed.
  if (!MACH_test_alignment(p, SM_GRANULE)) return fail(SM_INVALID_ADDRESS, p, 0);
  // The lead-in before p must lie in the block as well; for a block's first chunk this gives the
  // block's own address. Integer arithmetic is used because p may be an arbitrary value.
  const auto* lead = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) - SM_BLOCK_LEAD_IN);
  const BSM_block* block = BSM__pool_locate_block_p(lead);
  if (block == nullptr) {
    return (flags & outside_is_address_error) != 0 ? fail(SM_INVALID_ADDRESS, p, 0)
                                                   : fail(SM_CORRUPTED, nullptr, check_block_unknown);
  }
  const SM_area* area = area_of_pool(block->pool);
  if (area == nullptr) return fail(SM_CORRUPTED, nullptr, check_pool_unowned);
  const int32_t word = SM__size_word(p);
  if (word == 0) return fail(SM_ZERO_SIZE_BLOCK, p, 0);
  if (word < 0 && (flags & accept_in_use) == 0) {
    return fail(SM_CORRUPTED, nullptr, check_in_use_refused);
  }
  if (word > 0 && (flags & accept_free) == 0) return fail(SM_FREE_BLOCK, p, 0);
  const int64_t chunk = SM__chunk_of_word(word);
  const char* trailer = SM__trailer_at(p, chunk);
  // The whole 4-byte trailer must fit; it may end exactly at the block's end.
  if (trailer + 4 > block->end) {
    return (flags & outside_is_address_error) != 0 ? fail(SM_INVALID_ADDRESS, p, 0)
                                                   : fail(SM_CORRUPTED, nullptr, check_trailer_outside);
  }
  const int32_t tag = SM__get_word(trailer);
  // A chunk in use ends with its area's tag, a free one with a copy of its size word: a free chunk
  // with word 64 must end in 64.
  if (tag != (word < 0 ? SM_area_tag(area->id) : word)) return fail(SM_INVALID_TRAILER, p, tag);
  // Transient chunks in use also hold two pointers, one after the other. Each must be null or lie
  // in a block; whether the neighbours point back is not tested here.
  if (word < 0 && area->transient != 0) {
    const char* links = SM__links_at(p, chunk);
    for (const char* at : {links, links + sizeof(void*)}) {
      const void* link = SM__get_pointer(at);
      if (link != nullptr && outside_blocks(link)) return fail(SM_INVALID_TRAILER, p, 0);
    }
  }
  return 0;
}

// Accepts only a block in use: a free one gives SM_FREE_BLOCK, and an address outside the blocks
// gives SM_INVALID_ADDRESS. Before start-up, or after it failed, the status is returned without a
// report.
int32_t SM_validate(const void* p) {
  if (!SM__state.initialised || SM__state.init_failed) return not_started_status();
  return SM__check_block(p, accept_in_use | outside_is_address_error);
}

// Checks the free lists of each area, then walks all chunks in address order within their blocks,
// and last compares the blocks in use with the areas' counters. Damage to a list or chunk ends the
// run at once, as later steps would follow bad sizes or links.
int32_t SM_validate_all() {
  if (!SM__state.initialised || SM__state.init_failed) return not_started_status();
  for (int32_t id = 0; id < SM__state.area_count; ++id) {
    const SM_area& area = SM__state.areas[id];
    if (area.in_use == 0) continue;
    if (const int32_t r = check_free_lists(area)) return r;
  }
  SM__block_walker walker;
  if (!SM__init_walk(&walker, SM_TYPE_ALL, SM_KIND_ALL, SM_ANY_AREA)) return SM_BAD_TYPE;
  int64_t transient = 0;
  int64_t others = 0;
  while (const void* p = SM__next_block(&walker)) {
    // Comes before the walker moves on, because its next step is computed from this chunk's size
    // word.
    if (const int32_t r = SM__check_block(p, accept_free | accept_in_use)) return r;
    const int32_t word = SM__size_word(p);
    if (word >= 0) continue;
    if (trailer_of(p, word) == SM_area_tag(SM_TRANSIENT_AREA)) {
      ++transient;
    } else {
      ++others;
    }
  }
  // Wrong counts do not stop the run, so both can be reported; if both differ, the persistent one
  // is returned.
  int32_t noted = 0;
  const SM_area& transient_area = SM__state.areas[SM_TRANSIENT_AREA];
  const int64_t transient_live = int64_t{transient_area.n_allocs} - transient_area.n_frees;
  if (transient != transient_live) {
    // Positive when more blocks were found than the counters say: 5 found with 3 live gives 2, and
    // 3 found with 5 live gives -2.
    noted = fail(SM_EXTRA_TRANSIENT, nullptr, static_cast<int32_t>(transient - transient_live));
  }
  int64_t others_live = 0;
  // User areas count as persistent here, matching the walk above, which puts each block without
  // the transient tag in others.
  for (int32_t id = SM_PERSISTENT_AREA; id < SM__state.area_count; ++id) {
    const SM_area& area = SM__state.areas[id];
    if (area.in_use != 0) others_live += int64_t{area.n_allocs} - area.n_frees;
  }
  if (others != others_live) {
    noted = fail(SM_EXTRA_PERSISTENT, nullptr, static_cast<int32_t>(others - others_live));
  }
  return noted;
}

// ---- Walker ---------------------------------------------------------------------------------

bool SM__init_walk(SM__block_walker* walker, int32_t type, int32_t kind, int32_t area) {
  if (type != SM_TYPE_PERSISTENT && type != SM_TYPE_TRANSIENT && type != SM_TYPE_ALL) {
    SM__report(SM_BAD_TYPE, nullptr, type);
    return false;
  }
  if (kind != SM_KIND_IN_USE && kind != SM_KIND_FREE && kind != SM_KIND_ALL) {
    SM__report(SM_BAD_STATE, nullptr, kind);
    return false;
  }
  *walker = SM__block_walker{};
  walker->area = area;
  walker->type = type;
  walker->kind = kind;
  // With a single area the type no longer selects anything; that area is walked whatever its type.
  walker->single_area = area != SM_ANY_AREA;
  return true;
}

// Returns the next chunk of the wanted kind, or null at the end; once ended, the walker keeps
// returning null. The current chunk's size word must still be intact on the next call, since the
// step starts from it.
void* SM__next_block(SM__block_walker* walker) {
  if (walker->finished) return nullptr;
  if (!walker->started) {
    walker->started = true;
    // A persistent walk starts past the transient area and then takes in the user areas; a walk of
    // all types starts with the transient one.
    const int32_t first = walker->single_area                  ? walker->area
                          : walker->type == SM_TYPE_PERSISTENT ? SM_PERSISTENT_AREA
                                                               : SM_TRANSIENT_AREA;
    if (!start_area(walker, first)) {
      walker->finished = true;
      return nullptr;
    }
  }
  for (;;) {
    char* p = walker->chunk != nullptr ? next_chunk_in_block(walker, walker->chunk) : nullptr;
    if (p == nullptr) p = first_chunk_of_next_block(walker);
    if (p == nullptr) {
      walker->finished = true;
      return nullptr;
    }
    // Stored before the kind test, so that chunks passed over still move the walk forward.
    walker->chunk = p;
    if (kind_matches(walker->kind, SM__size_word(p))) return p;
  }
}

// ---- Block queries ----------------------------------------------------------------------------

int32_t SM_length(const void* p) {
  if (p == nullptr) return 0;
  const int32_t word = in_use_word(p);
  if (word == 0) return -1;
  const bool transient = trailer_of(p, word) == SM_area_tag(SM_TRANSIENT_AREA);
  // The size word of a transient block includes its links, which the caller cannot use: word -48
  // with 16 bytes of links gives a length of 32.
  return -word - (transient ? static_cast<int32_t>(SM_TRANSIENT_LINKS_SIZE) : 0);
}

// Returns 0 after a reported error, which append in the string helpers tests for. Blocks in user
// areas also give SM_TYPE_PERSISTENT; SM_ask_area tells them apart.
int32_t SM_ask_type(const void* p) {
  if (p == nullptr) return SM_TYPE_NULL;
  const int32_t area = owning_area(p);
  if (area < 0) return 0;
  return area == SM_TRANSIENT_AREA ? SM_TYPE_TRANSIENT : SM_TYPE_PERSISTENT;
}

int32_t SM_ask_area(const void* p) {
  if (p == nullptr) return SM_ANY_AREA;
  return owning_area(p);
}

// Decides by address alone, without reading the size word or trailer and without a report. A free
// chunk in the transient pool therefore also gives true.
bool SM_is_transient(const void* p) {
  const auto* lead = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) - SM_BLOCK_LEAD_IN);
  int32_t index = -1;
  const int32_t pool = BSM_pool_locate(lead, &index);
  return pool >= 0 && pool == SM__state.areas[SM_TRANSIENT_AREA].pool;
}
