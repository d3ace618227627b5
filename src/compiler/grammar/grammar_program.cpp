// The grammar store: the directory, the two program areas and their cached positions, and
// the decoding of items.
#include <algorithm>
#include <array>

#include "compiler/grammar/grammar.h"
#include "compiler/grammar/grammar_internal.h"
#include "services/fm/fm.h"

namespace {

constexpr int32_t GRAMMAR_BLOCK_WORDS = 512;  // positions are (block, word) of 512-word blocks

struct GRAMMAR_held {
  bool valid;
  COMPILER_position at;
};

struct GRAMMAR_store {
  std::array<int32_t, GRAMMAR_DIRECTORY_WORDS> directory;
  std::array<int32_t, GRAMMAR_PROGRAM_SLOTS> items;  // slot ip is items[ip - 1]
  std::array<int32_t, 2 * GRAMMAR_AREA_JUMPS> jumps;
  std::array<GRAMMAR_held, 2> held;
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

// Codes that take no argument, and codes that take two 8-bit arguments.
bool takes_no_argument(int32_t code) { return code <= 12 || (code >= 39 && code <= 43); }
bool takes_two_arguments(int32_t code) { return (code >= 22 && code <= 30) || code == 35; }

}  // namespace

GRAMMAR_item GRAMMAR__decode(int32_t word) {
  const auto bits = static_cast<uint32_t>(word);
  const auto code = static_cast<int32_t>(bits & 0xFFFFu);
  if (takes_no_argument(code)) return {code, 0, 0};
  if (takes_two_arguments(code)) {
    return {code, static_cast<int32_t>((bits >> 16) & 0xFFu), static_cast<int32_t>(bits >> 24)};
  }
  return {code, static_cast<int32_t>(bits >> 16), 0};
}

bool GRAMMAR__load(GRAMMAR_area area, COMPILER_position at) {
  GRAMMAR_held& held = store.held[static_cast<size_t>(area)];
  if (held.valid && held.at.block == at.block && held.at.word == at.word) return true;
  held.valid = false;
  if (at.block < 0 || at.word < 0 || at.word >= GRAMMAR_BLOCK_WORDS) return false;
  const FM_position position{at.block, at.word};
  fm_ftn_set_position(&COMPILER_DEFINITIONS_SLOT, &position);
  if (!transfer_good()) return false;
  const auto index = static_cast<size_t>(area);
  if (!read_counted(store.jumps.data() + index * GRAMMAR_AREA_JUMPS, GRAMMAR_AREA_JUMPS)) return false;
  if (!read_counted(store.items.data() + index * GRAMMAR_AREA_ITEMS, GRAMMAR_AREA_ITEMS)) return false;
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

void grammar_clear_cache() { store.held = {}; }

void GRAMMAR__reset() { store = {}; }
