// Record tables: the 32 table slots, creating a table from its format, and freeing
// tables.
#include <cstring>

#include "services/cfi/cfi.h"
#include "services/cfi/cfi_channel.h"
#include "services/vfm/vfm_internal.h"

namespace {

// Keeps the tables in a fixed array of slots, where a table's number is simply its slot index and
// each call looks it up again through VFM__table. Creation searches the slots by key, then either
// rewinds the table found or turns the format into a field layout and puts a new table in the
// slot. A new table has no record storage; chunks are added as records are appended. The deleting
// routines end in free_table, and vfmDelete alone checks whether a table's mode protects it.
vfmTable* slots[VFM_TABLE_COUNT];

struct Letter {
  char letter;
  int32_t code;
  int32_t unit_bytes;
  bool may_vary;  // a count omitted or 0 makes the field variable
};

constexpr Letter kLetters[] = {
    {'A', VFM_TYPE_A, 1, false}, {'C', VFM_TYPE_C, 1, true},  {'E', VFM_TYPE_E, 4, false},
    {'I', VFM_TYPE_I, 4, false}, {'J', VFM_TYPE_J, 4, false}, {'L', VFM_TYPE_L, 4, false},
    {'R', VFM_TYPE_R, 8, false}, {'U', VFM_TYPE_U, 4, false}, {'V', VFM_TYPE_V, 4, true},
};

const Letter* find_letter(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Letter& letter : kLetters) {
    if (letter.letter == c) return &letter;
  }
  return nullptr;
}

// A digit run is capped here: any larger count is already too big for a record.
constexpr int64_t kCountCap = 4 * VFM_MAX_RECORD_WORDS;

// Reads the format into the table's fields. Result: 0 or a status.
int32_t read_format(vfmTable* table, const CMSG& format) {
  const int32_t length = CMSG_bounded_length(format);
  int64_t count = 0;
  int32_t offset = 1;
  for (int32_t i = 0; i < length; ++i) {
    const char c = format.text[i];
    if (c >= '0' && c <= '9') {
      count = count * 10 + (c - '0');
      // Capping after each digit keeps the next multiplication within 64 bits, however long the
      // run is.
      if (count > kCountCap) count = kCountCap;
      continue;
    }
    const Letter* letter = find_letter(c);
    if (letter == nullptr) return CFI_BAD_PARAMETER;
    if (table->field_count == VFM_MAX_FIELDS) return CFI_PARAMETER_TOO_BIG;
    VFM__field& field = table->fields[table->field_count++];
    field.code = letter->code;
    // Must be decided before an omitted count becomes 1: "C" is variable, while "I" and "0I" both
    // mean one word.
    const bool variable = count == 0 && letter->may_vary;
    if (count == 0) count = 1;
    if (variable) {
      field.bytes = 0;
      field.words = 0;
    } else {
      // A fixed C field also stores its length word, so "10C" takes 14 bytes and 4 words.
      const int64_t bytes = count * letter->unit_bytes + (letter->code == VFM_TYPE_C ? 4 : 0);
      const int64_t words = (bytes + 3) / 4;
      // Limits one field only, leaving a word for the record length. The sum over all fields is
      // checked by record_length when a record is written.
      if (words >= VFM_MAX_RECORD_WORDS) return CFI_PARAMETER_TOO_BIG;
      field.bytes = static_cast<int32_t>(bytes);
      field.words = static_cast<int32_t>(words);
    }
    // The first variable field still has a fixed place; fields after it get 0, which vfmSort and
    // vfmFind refuse as a key.
    field.offset = offset;
    // After a variable field no place is fixed.
    offset = (variable || offset == 0) ? 0 : offset + field.words;
    count = 0;
  }
  return 0;
}

// The slot of the table with these key words, or -1; *empty receives the first
// empty slot, or -1.
int32_t find_key(const int32_t key[3], int32_t* empty) {
  *empty = -1;
  for (int32_t n = 0; n < VFM_TABLE_COUNT; ++n) {
    if (slots[n] == nullptr) {
      // The scan stops at a match, so this slot is meaningful only when the result is -1.
      if (*empty < 0) *empty = n;
      continue;
    }
    if (std::memcmp(slots[n]->key, key, sizeof slots[n]->key) == 0) return n;
  }
  return -1;
}

// Slot n must hold a table; its index and overflow may be null.
void free_table(int32_t n) {
  vfmTable* table = slots[n];
  VFM__free(table->index);
  VFM__free(table->overflow);
  for (VFM__chunk* chunk = table->first_chunk; chunk != nullptr;) {
    // The link lies inside the block about to be freed, so it is read first.
    VFM__chunk* next = chunk->next;
    udFreBuf(chunk, VFM_CHUNK_HEADER_BYTES + 4 * chunk->capacity);
    chunk = next;
  }
  VFM__free(table);
  slots[n] = nullptr;
}

}  // namespace

vfmTable* VFM__table(const int32_t* number) {
  if (*number < 0 || *number >= VFM_TABLE_COUNT) return nullptr;
  return slots[*number];
}

void* VFM__alloc(int64_t bytes) {
  if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
  void* block = nullptr;
  udAlcMem(static_cast<int32_t>(bytes), &block);
  return block;
}

void VFM__free(void* block) {
  if (block != nullptr) udFreMem(block, 0);
}

void vfmCreate(const int32_t key[3], const int32_t* mode, const CMSG* format, int32_t* result) {
  int32_t empty = -1;
  int32_t n = find_key(key, &empty);
  if (n >= 0) {
    if (*mode == VFM_MODE_REOPEN) {
      VFM__rewind(slots[n]);
      *result = n;
      return;
    }
    // The old table goes before the new format is read, so a bad format or failed allocation
    // leaves the key with no table.
    free_table(n);
  } else if (*mode == VFM_MODE_REOPEN) {
    *result = CFI_FILE_NOT_FOUND;
    return;
  } else if (empty < 0) {
    *result = CFI_TOO_MANY_FILES;
    return;
  } else {
    n = empty;
  }
  auto* table = static_cast<vfmTable*>(VFM__alloc(sizeof(vfmTable)));
  if (table == nullptr) {
    *result = CFI_OUT_OF_MEMORY;
    return;
  }
  *table = vfmTable{};
  table->mode = *mode;
  std::memcpy(table->key, key, sizeof table->key);
  const int32_t status = read_format(table, *format);
  if (status != 0) {
    VFM__free(table);
    *result = status;
    return;
  }
  // The slot is filled only after the format was accepted, so lookups never meet a half-built
  // table.
  slots[n] = table;
  *result = n;
}

void vfmDelete(const int32_t* table, int32_t* status) {
  const vfmTable* record = VFM__table(table);
  if (record == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  // A kept table stays, yet the status is still 0.
  if (record->mode != VFM_MODE_KEEP) free_table(*table);
  *status = 0;
}

// Frees the table whatever its mode, unlike vfmDelete.
void vfmDeleteKey(const int32_t key[3], int32_t* status) {
  int32_t empty = -1;
  const int32_t n = find_key(key, &empty);
  if (n < 0) {
    *status = CFI_FILE_NOT_FOUND;
    return;
  }
  free_table(n);
  *status = 0;
}

void vfmDeleteAll() {
  for (vfmTable* table : slots) {
    // Without this, vfmFreeAll would pass over the kept tables, because it frees through
    // vfmDelete.
    if (table != nullptr) table->mode = VFM_MODE_ORDINARY;
  }
  vfmFreeAll();
}

void vfmFreeAll() {
  for (int32_t n = 0; n < VFM_TABLE_COUNT; ++n) {
    int32_t status = 0;
    vfmDelete(&n, &status);
  }
}

// Only forgets the pointers; no memory is given back.
void VFM__reset_module() {
  for (vfmTable*& table : slots) table = nullptr;
}
