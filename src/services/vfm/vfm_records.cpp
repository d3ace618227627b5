// Record tables: writing, reading and rewriting records field by field.
#include <algorithm>
#include <cstring>

#include "services/cfi/cfi.h"
#include "services/cfi/cfi_channel.h"
#include "services/vfm/vfm_internal.h"

namespace {

int32_t first_word(const void* buffer) {
  int32_t word;
  std::memcpy(&word, buffer, sizeof word);
  return word;
}

// Bytes of a variable field holding n characters (C) or n words (V), with its
// length or count word.
int64_t variable_bytes(const VFM__field& field, int64_t n) {
  return field.code == VFM_TYPE_C ? 4 + n : 4 + 4 * n;
}

// Words the field takes when written from buffer; -1 for a length or count that is
// out of range.
int64_t words_to_write(const VFM__field& field, const void* buffer) {
  if (field.words != 0) return field.words;
  const int32_t n = first_word(buffer);
  if (n < 0 || (field.code == VFM_TYPE_C && n > L_SPEC)) return -1;
  return (variable_bytes(field, n) + 3) / 4;
}

// The length word of the record the buffers make, or a status. words receives each
// field's words.
int32_t record_length(const vfmTable& table, std::initializer_list<const void*> buffers, int64_t* words) {
  if (buffers.size() != static_cast<size_t>(table.field_count)) return CFI_BAD_PARAMETER;
  int64_t length = 1;
  const void* const* buffer = buffers.begin();
  for (int32_t f = 0; f < table.field_count; ++f) {
    if (buffer[f] == nullptr) return CFI_BAD_PARAMETER;
    words[f] = words_to_write(table.fields[f], buffer[f]);
    if (words[f] < 0) return CFI_BAD_PARAMETER;
    length += words[f];
  }
  return length > VFM_MAX_RECORD_WORDS ? CFI_PARAMETER_TOO_BIG : static_cast<int32_t>(length);
}

// Fields are copied by their bytes; the rest of their last word is zero.
void store_record(const vfmTable& table, std::initializer_list<const void*> buffers, const int64_t* words,
                  int32_t length, int32_t* target) {
  target[0] = length;
  int32_t* cursor = target + 1;
  const void* const* buffer = buffers.begin();
  for (int32_t f = 0; f < table.field_count; ++f) {
    const VFM__field& field = table.fields[f];
    const int64_t bytes = field.words != 0 ? field.bytes : variable_bytes(field, first_word(buffer[f]));
    std::memset(cursor, 0, static_cast<size_t>(words[f]) * 4);
    std::memcpy(cursor, buffer[f], static_cast<size_t>(bytes));
    cursor += words[f];
  }
}

// Copies a stored field to its buffer; returns the words it takes in the record.
int32_t load_field(const VFM__field& field, const int32_t* stored, void* buffer) {
  if (field.words != 0) {
    std::memcpy(buffer, stored, static_cast<size_t>(field.bytes));
    return field.words;
  }
  const int64_t bytes = variable_bytes(field, stored[0]);
  std::memcpy(buffer, stored, static_cast<size_t>(bytes));
  return static_cast<int32_t>((bytes + 3) / 4);
}

// Room for a record of length words and the closing zero after it at the end of
// the last chunk, taking a new chunk when needed.
bool make_room(vfmTable* table, int32_t length) {
  if (table->last_chunk != nullptr) {
    const int32_t* end = VFM__chunk_words(table->last_chunk) + table->last_chunk->capacity;
    if (end - table->end_word >= length + 1) return true;
  }
  const int32_t bytes = std::max(VFM_CHUNK_BYTES, VFM_CHUNK_HEADER_BYTES + 4 * (length + 1));
  void* block = nullptr;
  const int32_t got = udAlcBuf(bytes, &block);
  if (block == nullptr) return false;
  auto* chunk = static_cast<VFM__chunk*>(block);
  chunk->next = nullptr;
  chunk->capacity = static_cast<int16_t>((got - VFM_CHUNK_HEADER_BYTES) / 4);
  VFM__chunk_words(chunk)[0] = 0;
  if (table->last_chunk != nullptr) {
    table->last_chunk->next = chunk;
  } else {
    table->first_chunk = chunk;
  }
  table->last_chunk = chunk;
  table->end_word = VFM__chunk_words(chunk);
  return true;
}

// Appending always goes after the last record, wherever an indexed seek left the
// current place.
int32_t append_record(vfmTable* table, std::initializer_list<const void*> buffers, const int64_t* words,
                      int32_t length) {
  int32_t** entry = nullptr;
  if (table->index != nullptr) {
    int32_t status = 0;
    entry = VFM__reserve_index_entry(table, &status);
    if (entry == nullptr) return status;
  }
  if (!make_room(table, length)) return CFI_OUT_OF_MEMORY;
  int32_t* target = table->end_word;
  store_record(*table, buffers, words, length, target);
  target[length] = 0;
  table->end_word = target + length;
  ++table->count;
  if (entry != nullptr) *entry = target;
  table->current_chunk = table->last_chunk;
  table->current_word = table->end_word;
  return 0;
}

// Overwrites the current record, which must have the same length.
int32_t overwrite_record(vfmTable* table, std::initializer_list<const void*> buffers,
                         const int64_t* words, int32_t length) {
  VFM__chunk* chunk = table->current_chunk;
  int32_t* target = table->index != nullptr ? VFM__indexed_place(table, table->current)
                                            : VFM__record_at(&chunk, table->current_word);
  if (target[0] != length) return CFI_BAD_PARAMETER;
  store_record(*table, buffers, words, length, target);
  table->current_chunk = chunk;
  table->current_word = target + length;
  return 0;
}

int32_t put_record(vfmTable* table, std::initializer_list<const void*> buffers) {
  int64_t words[VFM_MAX_FIELDS];
  const int32_t length = record_length(*table, buffers, words);
  if (length < 0) return length;
  const int32_t status = table->current < table->count ? overwrite_record(table, buffers, words, length)
                                                       : append_record(table, buffers, words, length);
  if (status != 0) return status;
  ++table->current;
  table->last_read = nullptr;
  return 0;
}

}  // namespace

int32_t* VFM__record_at(VFM__chunk** chunk, int32_t* word) {
  if (*word != 0 || (*chunk)->next == nullptr) return word;
  *chunk = (*chunk)->next;
  return VFM__chunk_words(*chunk);
}

void vfmPutRec(const int32_t* table, int32_t* status, std::initializer_list<const void*> buffers) {
  vfmTable* record = VFM__table(table);
  *status = record == nullptr ? CFI_NOT_OPEN : put_record(record, buffers);
}

void vfmGetRec(const int32_t* table, int32_t* status, std::initializer_list<void*> buffers) {
  vfmTable* record = VFM__table(table);
  if (record == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  if (buffers.size() != static_cast<size_t>(record->field_count) ||
      std::find(buffers.begin(), buffers.end(), nullptr) != buffers.end()) {
    *status = CFI_BAD_PARAMETER;
    return;
  }
  if (record->current >= record->count) {
    *status = CFI_END_OF_FILE;
    return;
  }
  VFM__chunk* chunk = record->current_chunk;
  int32_t* place = record->index != nullptr ? VFM__indexed_place(record, record->current)
                                            : VFM__record_at(&chunk, record->current_word);
  const int32_t* cursor = place + 1;
  void* const* buffer = buffers.begin();
  for (int32_t f = 0; f < record->field_count; ++f) {
    cursor += load_field(record->fields[f], cursor, buffer[f]);
  }
  record->last_read = place;
  ++record->current;
  record->current_chunk = chunk;
  record->current_word = place + place[0];
  *status = 0;
}

void vfmRewrite(const int32_t* table, int32_t* status, std::initializer_list<const void*> buffers) {
  vfmTable* record = VFM__table(table);
  if (record == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  if (record->last_read == nullptr) {
    *status = CFI_INVALID_REQUEST;
    return;
  }
  // A refused rewrite leaves the position after the record read.
  int32_t* const after_read = record->current_word;
  --record->current;
  record->current_word = record->last_read;
  *status = put_record(record, buffers);
  if (*status != 0) {
    ++record->current;
    record->current_word = after_read;
  }
}
