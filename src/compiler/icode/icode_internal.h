// Shared by the intermediate-code writers: reading back the current statement's instructions.
#pragma once

#include <cstdint>

#include "compiler/icode/icode.h"
#include "services/fm/fm_word_run.h"

inline constexpr int32_t IC__SLOT = COMPILER_INTERMEDIATE_SLOT;

// What pass 2 has written and the file does not have yet: the current statement, handed to
// the file in one transfer when its end instruction is written (ic_flush). Whatever reads or
// moves the file writes it out first.
extern FM_word_run IC__pending;

// Moves to instruction `index` (0-based) of the current statement.
void IC__seek_instruction(int32_t index);
// Reads the instruction at the current position, moving past its name trailer if it has one.
void IC__read_instruction(ic_instruction* instruction);
// Writes five words after those already written; counts nothing.
inline void IC__write_words(const int32_t* words) { IC__pending.append(words, IC_INSTRUCTION_WORDS); }
// Hands the statement's instructions that ic_emit still gathers to IC__pending, for
// whatever is to follow them in the file.
void IC__hand_over();
// Forgets the statement's instructions kept for folding (IC__reset_state).
void IC__reset_written();
