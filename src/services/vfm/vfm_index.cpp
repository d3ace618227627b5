// Record tables: the index of record places, built, completed and grown as records
// are appended after it.
#include <cstring>

#include "services/cfi/cfi.h"
#include "services/vfm/vfm_internal.h"

namespace {

// Keeps an array of pointers to records so that a record number leads straight to its place.
// vfmIndex fills it by walking the chunks in storage order; places of later appends go to spare
// index entries, then to an overflow array, and when both are full the two are merged into a
// larger index. Overflow entries continue the numbering where the index's capacity ends, so the
// index must be full before an overflow exists.
constexpr int64_t kPlaceBytes = sizeof(int32_t*);

// A length word counts itself, so zero can only be a chunk's closing word; the loop then moves on,
// passing over chunks without records.
int32_t* stored_from(VFM__chunk** chunk, int32_t* word) {
  while (*chunk != nullptr) {
    if (*word != 0) return word;
    *chunk = (*chunk)->next;
    if (*chunk != nullptr) word = VFM__chunk_words(*chunk);
  }
  return nullptr;
}

// A new array of capacity places holding the index's and the overflow's entries
// (the first `used` entries in all); null when it cannot be had.
int32_t** merged_places(const vfmTable* table, int64_t capacity, int32_t used) {
  auto** places = static_cast<int32_t**>(VFM__alloc(capacity * kPlaceBytes));
  if (places == nullptr) return nullptr;
  for (int32_t n = 0; n < used; ++n) places[n] = VFM__indexed_place(table, n);
  return places;
}

void replace_index(vfmTable* table, int32_t** places, int32_t capacity) {
  // The old arrays are the source of a merge, so callers must have copied their entries before
  // coming here.
  VFM__free(table->index);
  VFM__free(table->overflow);
  table->index = places;
  table->index_capacity = capacity;
  table->overflow = nullptr;
  table->overflow_capacity = 0;
}

}  // namespace

int32_t* VFM__first_stored(const vfmTable* table, VFM__chunk** chunk) {
  *chunk = table->first_chunk;
  return *chunk != nullptr ? stored_from(chunk, VFM__chunk_words(*chunk)) : nullptr;
}

int32_t* VFM__next_stored(VFM__chunk** chunk, int32_t* place) {
  return stored_from(chunk, place + place[0]);
}

int32_t* VFM__indexed_place(const vfmTable* table, int32_t n) {
  // With an index capacity of 100, record 130 is found at overflow[30].
  return n < table->index_capacity ? table->index[n] : table->overflow[n - table->index_capacity];
}

int32_t** VFM__reserve_index_entry(vfmTable* table, int32_t* status) {
  const int32_t n = table->count;
  if (table->overflow == nullptr && n < table->index_capacity) return &table->index[n];
  if (table->overflow == nullptr) {
    table->overflow = static_cast<int32_t**>(VFM__alloc(VFM_OVERFLOW_BYTES));
    if (table->overflow == nullptr) {
      *status = CFI_OUT_OF_MEMORY;
      return nullptr;
    }
    table->overflow_capacity = static_cast<int32_t>(VFM_OVERFLOW_BYTES / kPlaceBytes);
  }
  const int32_t spill = n - table->index_capacity;
  if (spill < table->overflow_capacity) return &table->overflow[spill];
  // Both full: one array with room to spare takes the index's place.
  const int64_t bytes =
      (static_cast<int64_t>(table->index_capacity) + table->overflow_capacity) * kPlaceBytes +
      VFM_OVERFLOW_BYTES;
  // With 8-byte pointers, an index of 100 and an overflow of 512 give 1124 entries, of which 612
  // are in use. On failure the old arrays stay as they were.
  int32_t** places = merged_places(table, bytes / kPlaceBytes, n);
  if (places == nullptr) {
    *status = CFI_OUT_OF_MEMORY;
    return nullptr;
  }
  replace_index(table, places, static_cast<int32_t>(bytes / kPlaceBytes));
  return &table->index[n];
}

void vfmIndex(const int32_t* table, int32_t* status) {
  vfmTable* record = VFM__table(table);
  if (record == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  *status = 0;
  // An index without an overflow already covers the whole table, even when it has spare entries.
  if (record->count == 0 || (record->index != nullptr && record->overflow == nullptr)) return;
  int32_t** places = nullptr;
  if (record->index == nullptr) {
    places = static_cast<int32_t**>(VFM__alloc(record->count * kPlaceBytes));
    if (places != nullptr) {
      int32_t n = 0;
      VFM__chunk* chunk = nullptr;
      for (int32_t* place = VFM__first_stored(record, &chunk); place != nullptr && n < record->count;
           place = VFM__next_stored(&chunk, place)) {
        places[n++] = place;
      }
    }
  } else {
    // Merging keeps the existing reading order, with appended records after it; nothing is sorted
    // again.
    places = merged_places(record, record->count, record->count);
  }
  if (places == nullptr) {
    *status = CFI_OUT_OF_MEMORY;
    return;
  }
  replace_index(record, places, record->count);
}
