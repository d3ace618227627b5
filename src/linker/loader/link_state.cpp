// The linker's run record and position arithmetic.
#include "linker/loader/link_state.h"

#include "services/state/state.h"

LINK_state link_state;

int32_t& link_error_count() { return link_state.error_count; }
int32_t& link_output_type() { return link_state.output_type; }

void link_add_address(const int32_t* count, FM_position* position) {
  const int32_t block_words = sys_parameter(SYS_PARAMETER_BLOCK_WORDS);
  const int64_t word = int64_t{position->word} + *count;
  // Most counts stay inside the block: no division.
  if (word >= 0 && word < block_words) {
    position->word = static_cast<int32_t>(word);
    return;
  }
  position->block = static_cast<int32_t>(position->block + word / block_words);
  position->word = static_cast<int32_t>(word % block_words);
}

int64_t LINK_word_offset(const FM_position& position) {
  return int64_t{position.block} * sys_parameter(SYS_PARAMETER_BLOCK_WORDS) + position.word;
}

void LINK__reset_state() { link_state = LINK_state{}; }
