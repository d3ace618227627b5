// The grammar interpreter's program store and item decoding.
#pragma once

#include <cstdint>

#include "compiler/state/compiler_state.h"

inline constexpr int32_t GRAMMAR_PROGRAM_SLOTS = 200;
inline constexpr int32_t GRAMMAR_AREA_ITEMS = 100;
inline constexpr int32_t GRAMMAR_AREA_JUMPS = 20;
inline constexpr int32_t GRAMMAR_SUB_ENTRIES = GRAMMAR_PROGRAM_SLOTS / 2;

enum class GRAMMAR_area : int32_t { main = 0, sub = 1 };

// One decoded item: code in bits 0-15, then no argument, two 8-bit arguments or one 16-bit
// argument depending on the code.
struct GRAMMAR_item {
  int32_t code;
  int32_t a1;
  int32_t a2;
};
// Codes that take no argument, and codes that take two 8-bit arguments.
inline bool GRAMMAR__takes_no_argument(int32_t code) { return code <= 12 || (code >= 39 && code <= 43); }
inline bool GRAMMAR__takes_two_arguments(int32_t code) {
  return (code >= 22 && code <= 30) || code == 35;
}
// Inline: the interpreter decodes every item it runs.
inline GRAMMAR_item GRAMMAR__decode(int32_t word) {
  const auto bits = static_cast<uint32_t>(word);
  const auto code = static_cast<int32_t>(bits & 0xFFFFu);
  if (GRAMMAR__takes_no_argument(code)) return {code, 0, 0};
  if (GRAMMAR__takes_two_arguments(code)) {
    return {code, static_cast<int32_t>((bits >> 16) & 0xFFu), static_cast<int32_t>(bits >> 24)};
  }
  return {code, static_cast<int32_t>(bits >> 16), 0};
}

// Loads the grammar at `at` into the area unless it is the one held there; false when the
// position is no position of the file, the file ends inside the grammar, or its counts do
// not fit the area (the area then holds nothing).
bool GRAMMAR__load(GRAMMAR_area area, COMPILER_position at);
// Position of sub-grammar k (1..100); false for a k outside the directory.
bool GRAMMAR__sub_position(int32_t k, COMPILER_position* at);
// Item at slot ip (1..200) and jump-table slot (1..40); callers keep the indexes in range.
int32_t GRAMMAR__item_word(int32_t ip);
int32_t GRAMMAR__jump(int32_t slot);
