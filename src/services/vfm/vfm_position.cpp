// Record tables: positioning before the first record, after the last, and at a
// record number.
#include "services/cfi/cfi.h"
#include "services/vfm/vfm_internal.h"

namespace {

// Moves a table's reading position, which is a record number together with the chunk and word
// where that record lies. Rewinding and going to the end set all three directly; seeking in a
// table without an index walks the length words, while an indexed one needs only the number. Each
// move clears last_read, so a rewrite cannot hit a record read before it.
constexpr int64_t kPositionUnit = 65536;

}  // namespace

void VFM__rewind(vfmTable* table) {
  table->current = 0;
  table->current_chunk = table->first_chunk;
  table->current_word = table->first_chunk != nullptr ? VFM__chunk_words(table->first_chunk) : nullptr;
  table->last_read = nullptr;
}

void vfmRewind(const int32_t* table, int32_t* status) {
  vfmTable* record = VFM__table(table);
  if (record == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  VFM__rewind(record);
  *status = 0;
}

void vfmToEnd(const int32_t* table, int32_t* status) {
  vfmTable* record = VFM__table(table);
  if (record == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  record->current = record->count;
  record->current_chunk = record->last_chunk;
  record->current_word = record->end_word;
  record->last_read = nullptr;
  *status = 0;
}

void vfmTell(const int32_t* table, int32_t position[2], int32_t* status) {
  const vfmTable* record = VFM__table(table);
  if (record == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  position[0] = static_cast<int32_t>(record->current / kPositionUnit);
  position[1] = static_cast<int32_t>(record->current % kPositionUnit);
  *status = 0;
}

void vfmSeek(const int32_t* table, const int32_t position[2], int32_t* status) {
  vfmTable* record = VFM__table(table);
  if (record == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  // The constant is 64 bits wide, so the product cannot overflow: position (1, 5) gives 65541.
  const int64_t target = position[0] * kPositionUnit + position[1];
  // A target equal to the count is allowed and means the end, after the last record.
  if (target < 0 || target > record->count) {
    *status = CFI_END_OF_FILE;
    return;
  }
  *status = 0;
  if (record->index == nullptr && record->count != 0) {
    // Step over records by their length words, from the current record when the
    // target is not before it.
    if (target < record->current) VFM__rewind(record);
    VFM__chunk* chunk = record->current_chunk;
    int32_t* word = record->current_word;
    for (int64_t n = record->current; n < target; ++n) {
      // The previous step may have landed on a chunk's closing zero, which has to be resolved
      // before its length is used.
      word = VFM__record_at(&chunk, word);
      word += word[0];
    }
    // At the end there is no record to resolve, so word stays on the closing zero.
    if (target < record->count) word = VFM__record_at(&chunk, word);
    record->current_chunk = chunk;
    record->current_word = word;
  } else if (record->count == 0) {
    VFM__rewind(record);
  }
  record->current = static_cast<int32_t>(target);
  record->last_read = nullptr;
}
