// The object records of the module: the object work file copied word for word.
#include <algorithm>
#include <array>

#include "compiler/module/module_internal.h"
#include "services/fm/fm.h"
#include "services/state/state.h"

// Copies the object work file into the module in chunks, from its start to the recorded end
// position, stopping early once a write has failed.
void module_write_code(MODULE_output* output) {
  const COMPILER_position end = compiler_state.object_end;
  // Blocks before the end count in full, plus the words used in the last one.
  int64_t left = int64_t{end.block} * sys_parameter(SYS_PARAMETER_BLOCK_WORDS) + end.word;
  const FM_position start{0, 0};
  fm_ftn_set_position(&COMPILER_OBJECT_SLOT, &start);
  std::array<int32_t, MODULE_CODE_CHUNK_WORDS> chunk;
  while (left > 0 && output->status >= 0) {
    // The last chunk may be short: 2500 words go as 1024, 1024 and 452.
    const auto words = static_cast<int32_t>(std::min<int64_t>(left, MODULE_CODE_CHUNK_WORDS));
    fm_ftn_read_words(&COMPILER_OBJECT_SLOT, &words, chunk.data());
    MODULE__put_words(output, chunk.data(), words);
    left -= words;
  }
}
