// Positions of a slot as (block, word) pairs: a work file's record and word within it, an
// operating-system file's byte position divided into words.
#include <algorithm>
#include <cstdint>

#include "services/cfi/cfi.h"
#include "services/files/cfi_files.h"
#include "services/fm/fm.h"
#include "services/fm/fm_internal.h"
#include "services/wf/wf.h"

namespace {

constexpr int64_t FM__WORD_BYTES = 4;

int32_t FM__clamped(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The word position of a work file counts from its page's place in the record space, so it
// names the same word that seeking the record and skipping into it reaches.
int64_t FM__work_file_word_position(int32_t id) {
  int32_t record_length = 0, page_index = 0, word_offset = 0;
  wf_ask_record_position(&id, &record_length, &page_index, &word_offset);
  return int64_t{page_index} * WF_PAGE_WORDS + word_offset;
}

int64_t FM__os_file_word_position(int32_t channel) {
  int32_t byte_position = 0;
  fm1310a_(&channel, &byte_position, &FM__status);
  return byte_position / FM__WORD_BYTES;
}

// A block beyond the int32 records lies beyond any work file; the work-file module reports
// the memory it cannot have.
void FM__set_work_file_position(int32_t id, int64_t block, int32_t word) {
  const int32_t record = FM__clamped(block + 1);
  wf_seek_record(&id, &record);
  wf_skip_in_record(&id, &word);
}

void FM__set_os_file_position(int32_t channel, int64_t block, int32_t word) {
  const int64_t byte_position = (block * FM__block_words() + word) * FM__WORD_BYTES;
  if (byte_position < INT32_MIN || byte_position > INT32_MAX) {
    FM__status = CFI_PARAMETER_TOO_BIG;
    return;
  }
  const int32_t position = static_cast<int32_t>(byte_position);
  fm1311a_(&channel, &position, &FM__status);
}

void FM__set_position(int32_t slot, int64_t block, int32_t word) {
  if (FM__is_work_file(slot)) FM__set_work_file_position(fm_slot(slot), block, word);
  else FM__set_os_file_position(fm_slot(slot), block, word);
}

}  // namespace

FM_position FM__pair_of(int64_t word_position) {
  const int64_t block_words = FM__block_words();
  return {FM__clamped(word_position / block_words), static_cast<int32_t>(word_position % block_words)};
}

void fm_ftn_ask_position(const int32_t* slot, FM_position* position) {
  const int32_t handle = fm_slot(*slot);
  *position = FM__pair_of(FM__is_work_file(*slot) ? FM__work_file_word_position(handle)
                                                  : FM__os_file_word_position(handle));
}

void fm_ftn_set_position(const int32_t* slot, const FM_position* position) {
  FM__set_position(*slot, position->block, position->word);
}

void fm_ftn_set_record(const int32_t* slot, const int32_t* record_length, const int32_t* record) {
  const FM_position pair = FM__pair_of((int64_t{*record} - 1) * *record_length);
  FM__set_position(*slot, pair.block, pair.word);
}
