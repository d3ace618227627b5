// Shared by the intermediate-code writers: reading back the current statement's instructions.
#pragma once

#include <cstdint>

#include "compiler/icode/icode.h"

inline constexpr int32_t IC__SLOT = COMPILER_INTERMEDIATE_SLOT;

// Moves to instruction `index` (0-based) of the current statement.
void IC__seek_instruction(int32_t index);
// Reads the instruction at the current position, moving past its name trailer if it has one.
void IC__read_instruction(ic_instruction* instruction);
// Writes five words at the current position; counts nothing.
void IC__write_words(const int32_t* words);
