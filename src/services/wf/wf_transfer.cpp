// Moving words between a caller's buffer and a work file at its current position.
#include <cstring>

#include "services/wf/wf_internal.h"

namespace {

constexpr int32_t WF__WORD_BYTES = 4;
constexpr int32_t WF__DIRECTION_READ = 1;

void WF__transfer(int32_t id, int64_t bytes, bool to_buffer, void* buffer) {
  WF__transfer_bytes(WF__positioned_entry(id), bytes, to_buffer, buffer);
}

void WF__transfer_record(const int32_t* id, const int32_t* record, bool to_buffer, void* integers,
                         void* reals) {
  WF__seek_record(*id, *record);
  WF__entry* entry = &WF__table[*id];
  if (entry->integers_per_record > 0)
    WF__transfer_bytes(entry, int64_t{entry->integers_per_record} * WF__WORD_BYTES, to_buffer, integers);
  if (entry->real_words_per_record > 0)
    WF__transfer_bytes(entry, int64_t{entry->real_words_per_record} * WF__WORD_BYTES, to_buffer, reals);
}

}  // namespace

void WF__transfer_bytes(WF__entry* entry, int64_t bytes, bool to_buffer, void* buffer) {
  auto* cursor = static_cast<char*>(buffer);
  while (bytes > 0) {
    const int64_t room = int64_t{WF_PAGE_WORDS - entry->word_offset} * WF__WORD_BYTES;
    const int64_t chunk = bytes < room ? bytes : room;
    char* data = reinterpret_cast<char*>(entry->current_page->words + entry->word_offset);
    const size_t size = static_cast<size_t>(chunk);
    if (to_buffer) {
      std::memcpy(cursor, data, size);
    } else {
      std::memcpy(data, cursor, size);
      // A last partial word is padded with zero bytes rather than read from beyond the buffer.
      if (const size_t tail = size % WF__WORD_BYTES; tail != 0) std::memset(data + size, 0, WF__WORD_BYTES - tail);
    }
    entry->word_offset += static_cast<int32_t>((chunk + WF__WORD_BYTES - 1) / WF__WORD_BYTES);
    cursor += chunk;
    bytes -= chunk;
    if (entry->word_offset == WF_PAGE_WORDS) WF__next_page(entry);
  }
}

void wf_transfer(const int32_t* id, const int32_t* words, const int32_t* direction, void* buffer) {
  WF__transfer(*id, int64_t{*words} * WF__WORD_BYTES, *direction == WF__DIRECTION_READ, buffer);
}

void wf_read_chars(const int32_t* id, const int32_t* n, char* buffer) { WF__transfer(*id, *n, true, buffer); }
void wf_write_chars(const int32_t* id, const int32_t* n, const char* buffer) {
  WF__transfer(*id, *n, false, const_cast<char*>(buffer));
}
void wf_read_ints(const int32_t* id, const int32_t* n, int32_t* buffer) {
  WF__transfer(*id, int64_t{*n} * WF__WORD_BYTES, true, buffer);
}
void wf_write_ints(const int32_t* id, const int32_t* n, const int32_t* buffer) {
  WF__transfer(*id, int64_t{*n} * WF__WORD_BYTES, false, const_cast<int32_t*>(buffer));
}
void wf_read_words(const int32_t* id, const int32_t* n, int32_t* buffer) { wf_read_ints(id, n, buffer); }
void wf_write_words(const int32_t* id, const int32_t* n, const int32_t* buffer) { wf_write_ints(id, n, buffer); }
void wf_read_reals(const int32_t* id, const int32_t* n, double* buffer) {
  WF__transfer(*id, int64_t{*n} * sizeof(double), true, buffer);
}
void wf_write_reals(const int32_t* id, const int32_t* n, const double* buffer) {
  WF__transfer(*id, int64_t{*n} * sizeof(double), false, const_cast<double*>(buffer));
}

void wf_read_record(const int32_t* id, const int32_t* record, int32_t* integers, double* reals) {
  WF__transfer_record(id, record, true, integers, reals);
}
void wf_write_record(const int32_t* id, const int32_t* record, const int32_t* integers, const double* reals) {
  WF__transfer_record(id, record, false, const_cast<int32_t*>(integers), const_cast<double*>(reals));
}

void wf_write_in_record(const int32_t* id, const int32_t* record, const int32_t* word, const int32_t* n,
                        const int32_t* buffer) {
  WF__seek_record(*id, *record);
  WF__entry* entry = &WF__table[*id];
  if (*word > 1) WF__skip(entry, *word - 1);
  WF__transfer_bytes(entry, int64_t{*n} * WF__WORD_BYTES, false, const_cast<int32_t*>(buffer));
}
