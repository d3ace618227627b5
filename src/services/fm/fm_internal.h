// State and helpers shared by the slot file manager's sources.
#pragma once

#include <cstdint>

#include "core/error/error.h"
#include "services/fm/fm.h"
#include "services/state/state.h"

// Set when a slot is opened: whether it holds a work-file id or a file-layer channel.
extern bool FM__slot_is_work_file[FM_SLOT_COUNT];
// The shared status word (fm_ftn_ask_status).
extern int32_t FM__status;

inline bool FM__is_work_file(int32_t slot) { return FM__slot_is_work_file[slot - 1]; }

// Words of a block, from the system parameters that vant_init sets. Positions are
// divided by it, so a run-wide state that was never set is an internal error.
inline int32_t FM__block_words() {
  const int32_t words = sys_parameter(SYS_PARAMETER_BLOCK_WORDS);
  if (words <= 0) {
    ERROR_internal(__FILE__, __LINE__, "Slot files used before the run-wide state was set");
  }
  return words;
}

// The (block, word) pair of a word offset in the file; a block beyond the int32 range is
// held at its limit.
FM_position FM__pair_of(int64_t word_position);
