// Storage manager: transient blocks, their chain (newest first) and marks.
#include <cstring>

#include "core/mem/sm_internal.h"

namespace {

constexpr int32_t check_free_to_mark = 3901;
constexpr int32_t check_free_all = 3938;

// The links of a transient block in use: newer at +0, older at +8.
char* links_of(const void* p) { return SM__links_at(p, SM__chunk_of_word(SM__size_word(p))); }
char* newer_of(const void* p) { return static_cast<char*>(SM__get_pointer(links_of(p))); }
char* older_of(const void* p) { return static_cast<char*>(SM__get_pointer(links_of(p) + sizeof(void*))); }
void set_newer(void* p, void* to) { SM__set_pointer(links_of(p), to); }
void set_older(void* p, void* to) { SM__set_pointer(links_of(p) + sizeof(void*), to); }

// True for a transient block in use: a free chunk's trailer is its positive size.
bool is_transient_in_use(const void* p) {
  const int32_t word = SM__size_word(p);
  return SM__get_word(SM__trailer_at(p, SM__chunk_of_word(word))) == SM_area_tag(SM_TRANSIENT_AREA);
}

// A mark record freed on its own may be poisoned or hold free-list links by
// now: records are read through the accessors, and the walk stops at one that
// is no longer a transient block in use, or after as many as were ever made.
SM_mark* older_mark(const SM_mark* mark) { return static_cast<SM_mark*>(SM__get_pointer(&mark->older)); }

SM_mark* find_mark(int32_t id, int32_t* visited) {
  int32_t count = 0;
  for (SM_mark* mark = SM__state.newest_mark; mark != nullptr; mark = older_mark(mark)) {
    if (++count > SM__state.mark_counter || !is_transient_in_use(mark)) {
      SM__report(SM_CORRUPTED, nullptr, check_free_to_mark);
      return nullptr;
    }
    if (SM__get_word(&mark->id) == id) {
      if (visited != nullptr) *visited = count;
      return mark;
    }
  }
  SM__report(SM_INVALID_MARK, nullptr, id);
  return nullptr;
}

int32_t count_marks() {
  int32_t count = 0;
  for (SM_mark* mark = SM__state.newest_mark; mark != nullptr && count < SM__state.mark_counter;
       mark = older_mark(mark)) {
    ++count;
  }
  return count;
}

// Marks never count as transient usage: their frees subtract what is added here.
void credit_marks(int32_t count) {
  SM__state.areas[SM_TRANSIENT_AREA].bytes_in_use += static_cast<uint32_t>(count * SM_MARK_SIZE);
}

// Frees the newest block; false (after 914) when that did not take it off the chain.
bool free_newest(int32_t check_number) {
  char* newest = SM__state.newest;
  SM_free_in_area(SM_TRANSIENT_AREA, newest);
  if (SM__state.newest != newest) return true;
  SM__report(SM_CORRUPTED, nullptr, check_number);
  return false;
}

// Reports 908 or 910 for p unless it is a transient block in use.
bool check_movable(const void* p) {
  if (SM__size_word(p) >= 0) {
    SM__report(SM_FREE_BLOCK, p, 0);
    return false;
  }
  if (!is_transient_in_use(p)) {
    SM__report(SM_PERSISTENT_BLOCK, p, 0);
    return false;
  }
  return true;
}

// A transient request with its links must still fit a size word.
bool links_fit(int32_t n) {
  if (n <= INT32_MAX - SM_TRANSIENT_LINKS_SIZE) return true;
  SM__report(SM_OUT_OF_MEMORY, nullptr, INT32_MAX);
  return false;
}

// Puts block between two neighbours of the chain (null at either end).
void insert_between(char* block, void* newer, void* older) {
  set_newer(block, newer);
  set_older(block, older);
  if (older != nullptr) set_newer(older, block);
  if (newer != nullptr) {
    set_older(newer, block);
  } else {
    SM__state.newest = block;
  }
}

}  // namespace

// ---- The chain -----------------------------------------------------------------------

void SM__chain_push_newest(char* p) { insert_between(p, nullptr, SM__state.newest); }

void SM__chain_unlink(char* p) {
  char* newer = newer_of(p);
  char* older = older_of(p);
  if (newer != nullptr) {
    set_older(newer, older);
  } else {
    SM__state.newest = older;
  }
  if (older != nullptr) set_newer(older, newer);
}

void SM__reset_transient() {
  SM__state.newest = nullptr;
  SM__state.newest_mark = nullptr;
  SM__state.mark_counter = 0;
}

// ---- Allocation and resizing -------------------------------------------------------------

void* SM_alloc(int32_t n) {
  if (n <= 0) {
    if (n < 0) SM__report(SM_BAD_SIZE, nullptr, n);
    return nullptr;
  }
  if (!links_fit(n)) return nullptr;
  auto* p = static_cast<char*>(
      SM__alloc_chunk(n + static_cast<int32_t>(SM_TRANSIENT_LINKS_SIZE), SM_TRANSIENT_AREA));
  if (p != nullptr) SM__chain_push_newest(p);
  return p;
}

void* SM_realloc(void* p, int32_t n) {
  if (p == nullptr) return SM_alloc(n);
  if (n == 0) {
    SM_free(p);
    return nullptr;
  }
  if (n < 0) {
    SM__report(SM_BAD_SIZE, nullptr, n);
    return nullptr;
  }
  if (!links_fit(n)) return nullptr;
  return SM__resize_or_move(p, n, SM_TRANSIENT_AREA);
}

// The new block takes p's place in the chain.
void* SM__move_transient(void* p, int32_t n) {
  void* moved = SM_alloc(n);
  if (moved == nullptr) return nullptr;
  SM_attach_to_same_mark(moved, p);
  const int32_t old = -SM__size_word(p) - static_cast<int32_t>(SM_TRANSIENT_LINKS_SIZE);
  std::memcpy(moved, p, static_cast<size_t>(old < n ? old : n));
  SM_free(p);
  return moved;
}

// ---- Marks -----------------------------------------------------------------------------

int32_t SM_set_mark() {
  SM_area& transient = SM__state.areas[SM_TRANSIENT_AREA];
  const uint32_t max_bytes = transient.max_bytes;
  auto* mark = static_cast<SM_mark*>(SM_alloc(SM_MARK_SIZE));
  if (mark == nullptr) return -1;
  transient.bytes_in_use -= SM_MARK_SIZE;
  transient.max_bytes = max_bytes;
  mark->id = ++SM__state.mark_counter;
  mark->older = SM__state.newest_mark;
  mark->unused = nullptr;
  SM__state.newest_mark = mark;
  return mark->id;
}

void SM_free_to_mark(int32_t id) {
  int32_t count = 0;
  SM_mark* mark = find_mark(id, &count);
  if (mark == nullptr) return;
  SM_mark* older = older_mark(mark);
  SM__state.newest_mark = older;
  if (older != nullptr) SM__set_pointer(&older->unused, nullptr);
  credit_marks(count);
  const char* own_block = reinterpret_cast<char*>(mark);
  for (;;) {
    // The mark's own block may have been freed on its own: the chain then runs out.
    if (SM__state.newest == nullptr) {
      SM__report(SM_CORRUPTED, nullptr, check_free_to_mark);
      return;
    }
    const char* freed = SM__state.newest;
    if (!free_newest(check_free_to_mark) || freed == own_block) return;
  }
}

void SM_free_all_transient() {
  credit_marks(count_marks());
  SM__state.newest_mark = nullptr;
  while (SM__state.newest != nullptr) {
    if (!free_newest(check_free_all)) return;
  }
}

// ---- Moving blocks in the order -------------------------------------------------------------

void SM_attach_to_same_mark(void* p, void* q) {
  if (p == nullptr || p == q) return;
  if (!check_movable(p)) return;
  if (q == nullptr || !is_transient_in_use(q)) {
    SM__report(SM_PERSISTENT_BLOCK, q, 0);
    return;
  }
  char* block = static_cast<char*>(p);
  SM__chain_unlink(block);
  insert_between(block, newer_of(q), q);
}

void SM_attach_to_mark(void* p, int32_t id) {
  SM_mark* mark = find_mark(id, nullptr);
  if (mark != nullptr) SM_attach_to_same_mark(p, mark);
}

void SM_attach_to_previous_mark(void* p, int32_t id) {
  if (p == nullptr) return;
  SM_mark* mark = find_mark(id, nullptr);
  if (mark == nullptr || p == mark || !check_movable(p)) return;
  char* block = static_cast<char*>(p);
  SM__chain_unlink(block);
  insert_between(block, mark, older_of(mark));
}
