// The grammar store: the directory, the two program areas and their cached positions, the
// grammars read so far, and the decoding of items.
#include <algorithm>
#include <array>
#include <cstring>

#include "compiler/grammar/grammar.h"
#include "compiler/grammar/grammar_internal.h"
#include "services/fm/fm.h"

namespace {

constexpr int32_t GRAMMAR_BLOCK_WORDS = 512;  // positions are (block, word) of 512-word blocks

struct GRAMMAR_held {
  bool valid;
  COMPILER_position at;
};

// A grammar as read into an area: its jump table and items, zeros after its counts.
struct GRAMMAR_cached {
  bool valid;
  COMPILER_position at;
  std::array<int32_t, GRAMMAR_AREA_JUMPS> jumps;
  std::array<int32_t, GRAMMAR_AREA_ITEMS> items;
};

// Grammars read since the cache was last cleared, by position: an area that must take a
// grammar it does not hold copies it from here rather than reading the file again. The
// definitions file does not change while a program compiles.
constexpr int32_t GRAMMAR_CACHE_BITS = 6;
constexpr size_t GRAMMAR_CACHE_ENTRIES = size_t{1} << GRAMMAR_CACHE_BITS;

struct GRAMMAR_store {
  std::array<int32_t, GRAMMAR_DIRECTORY_WORDS> directory;
  std::array<int32_t, GRAMMAR_PROGRAM_SLOTS> items;  // slot ip is items[ip - 1]
  std::array<int32_t, 2 * GRAMMAR_AREA_JUMPS> jumps;
  std::array<GRAMMAR_held, 2> held;
  std::array<GRAMMAR_cached, GRAMMAR_CACHE_ENTRIES> cache;
};

GRAMMAR_store store{};

// Whether the last transfer on the definitions slot got all it asked for.
bool transfer_good() {
  int32_t status = 0;
  fm_ftn_ask_status(&status);
  return status >= 0;
}

// Reads a count and that many words into `area`, which the count must fit.
bool read_counted(int32_t* area, int32_t capacity) {
  const int32_t one = 1;
  int32_t count = 0;
  fm_ftn_read_words(&COMPILER_DEFINITIONS_SLOT, &one, &count);
  if (!transfer_good() || count < 0 || count > capacity) return false;
  std::fill_n(area, capacity, 0);  // stale items of an earlier grammar never run
  if (count > 0) fm_ftn_read_words(&COMPILER_DEFINITIONS_SLOT, &count, area);
  return transfer_good();
}


bool same_position(COMPILER_position a, COMPILER_position b) {
  return a.block == b.block && a.word == b.word;
}

GRAMMAR_cached& cache_entry(COMPILER_position at) {
  const uint32_t key =
      static_cast<uint32_t>(at.block) * GRAMMAR_BLOCK_WORDS + static_cast<uint32_t>(at.word);
  return store.cache[(key * 2654435761u) >> (32 - GRAMMAR_CACHE_BITS)];
}

// Reads the grammar at the file's position into the area's jump table and items.
bool read_grammar(int32_t* jumps, int32_t* items) {
  return read_counted(jumps, GRAMMAR_AREA_JUMPS) && read_counted(items, GRAMMAR_AREA_ITEMS);
}

}  // namespace

bool GRAMMAR__load(GRAMMAR_area area, COMPILER_position at) {
  GRAMMAR_held& held = store.held[static_cast<size_t>(area)];
  if (held.valid && same_position(held.at, at)) return true;
  held.valid = false;
  if (at.block < 0 || at.word < 0 || at.word >= GRAMMAR_BLOCK_WORDS) return false;
  const auto index = static_cast<size_t>(area);
  int32_t* jumps = store.jumps.data() + index * GRAMMAR_AREA_JUMPS;
  int32_t* items = store.items.data() + index * GRAMMAR_AREA_ITEMS;
  GRAMMAR_cached& cached = cache_entry(at);
  if (cached.valid && same_position(cached.at, at)) {
    std::memcpy(jumps, cached.jumps.data(), sizeof cached.jumps);
    std::memcpy(items, cached.items.data(), sizeof cached.items);
  } else {
    const FM_position position{at.block, at.word};
    fm_ftn_set_position(&COMPILER_DEFINITIONS_SLOT, &position);
    if (!transfer_good() || !read_grammar(jumps, items)) return false;
    cached.valid = true;
    cached.at = at;
    std::memcpy(cached.jumps.data(), jumps, sizeof cached.jumps);
    std::memcpy(cached.items.data(), items, sizeof cached.items);
  }
  held = {true, at};
  return true;
}

bool GRAMMAR__sub_position(int32_t k, COMPILER_position* at) {
  if (k < 1 || k > GRAMMAR_SUB_ENTRIES) return false;
  *at = {store.directory[static_cast<size_t>(2 * k - 2)],
         store.directory[static_cast<size_t>(2 * k - 1)]};
  return true;
}

int32_t GRAMMAR__item_word(int32_t ip) { return store.items[static_cast<size_t>(ip - 1)]; }

int32_t GRAMMAR__jump(int32_t slot) { return store.jumps[static_cast<size_t>(slot - 1)]; }

int32_t* grammar_directory() { return store.directory.data(); }

void grammar_clear_cache() {
  store.held = {};
  for (GRAMMAR_cached& cached : store.cache) cached.valid = false;
}

void GRAMMAR__reset() { store = {}; }
