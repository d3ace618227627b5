// Record tables: the table record, the storage chunks and the routines that the
// module's files share.
#pragma once

#include <cstdint>

#include "services/vfm/vfm.h"

// A storage chunk: this header, then capacity words of records, each a length word
// L (counting itself) and L - 1 data words; a zero word ends the chunk's records.
struct VFM__chunk {
  VFM__chunk* next;
  int16_t capacity;  // words
};
inline constexpr int32_t VFM_CHUNK_HEADER_BYTES = (sizeof(VFM__chunk) + 3) / 4 * 4;
// A chunk's usual size; a larger one is taken only for a record that needs it.
inline constexpr int32_t VFM_CHUNK_BYTES = 4096;
// First size of the array that takes the places of records appended after indexing.
inline constexpr int32_t VFM_OVERFLOW_BYTES = 4096;
// Ranges of the sort's explicit stack: the smaller part is sorted first.
inline constexpr int32_t VFM_SORT_STACK = 37;

inline int32_t* VFM__chunk_words(VFM__chunk* chunk) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(chunk) + VFM_CHUNK_HEADER_BYTES);
}

// One field of the format. Widths are full integers: a field may take up to
// VFM_MAX_RECORD_WORDS - 1 words.
struct VFM__field {
  int32_t code;    // VFM_TYPE_*
  int32_t bytes;   // a fixed field's bytes (a counted C field's include its length word)
  int32_t words;   // 0 for a variable field
  int32_t offset;  // from the length word; 0 when it follows a variable field
};

struct vfmTable {
  int32_t current;  // record number, 0-based
  int32_t count;
  VFM__chunk* current_chunk;
  VFM__chunk* first_chunk;
  int32_t* current_word;  // place of the current record
  int32_t* last_read;     // for rewriting; null after any positioning or writing
  int32_t** index;        // places in reading order, after vfmIndex or vfmSort
  int32_t index_capacity;
  int32_t** overflow;  // places of records appended after the index was built
  int32_t overflow_capacity;
  int32_t field_count;
  int32_t key[3];
  int32_t mode;
  VFM__field fields[VFM_MAX_FIELDS];
  // Where appending goes: the last chunk and its closing zero word.
  VFM__chunk* last_chunk;
  int32_t* end_word;
};

// The table of a table number, or null (outside 0..31 or an empty slot).
vfmTable* VFM__table(const int32_t* number);
// The place of record number n of an indexed table.
int32_t* VFM__indexed_place(const vfmTable* table, int32_t n);
// The first record at or after word of chunk: a closing zero word moves to the next
// chunk's first record. chunk is updated.
int32_t* VFM__record_at(VFM__chunk** chunk, int32_t* word);
// Positions before the first record.
void VFM__rewind(vfmTable* table);
// Allocates bytes of the file layer's memory; null when they cannot be had.
void* VFM__alloc(int64_t bytes);
void VFM__free(void* block);
// The index entry that the place of a record about to be appended goes to, growing
// the index's arrays as needed; null with *status set when they cannot grow.
int32_t** VFM__reserve_index_entry(vfmTable* table, int32_t* status);
// Walks the records in storage order: the place of the first record at or after
// word of *chunk (following the chain), or null when none is left.
//   for (int32_t* p = VFM__first_stored(table, &chunk); p; p = VFM__next_stored(&chunk, p))
int32_t* VFM__first_stored(const vfmTable* table, VFM__chunk** chunk);
int32_t* VFM__next_stored(VFM__chunk** chunk, int32_t* place);
