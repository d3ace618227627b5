// Record tables: comparing records field by field, sorting the index by a list of
// key fields, and searching for a record by one field.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "services/cfi/cfi.h"
#include "services/vfm/vfm_internal.h"

namespace {

// The keys of the last sort, with a copy of the layout they refer to, so that
// vfmCompare stays sound after the table is gone.
struct SortKeys {
  int32_t count = 0;
  int32_t keys[VFM_MAX_FIELDS] = {};
  VFM__field fields[VFM_MAX_FIELDS] = {};
};

SortKeys sort_keys;

int32_t sign(bool greater) { return greater ? 1 : -1; }

int32_t compare_characters(const unsigned char* a, const unsigned char* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t d = static_cast<signed char>(a[i]) - static_cast<signed char>(b[i]);
    if (d != 0) return d;
  }
  return 0;
}

// A counted text: the length word, held to the room the field has.
int32_t counted_length(const VFM__field& field, const int32_t* word) {
  const int32_t room = field.words != 0 ? field.bytes - 4 : L_SPEC;
  return std::clamp(word[0], 0, room);
}

// Compares one field of two records, a and b pointing at the field's first word.
// Results stay within +-INT32_MAX so that a descending key may turn their sign.
int32_t compare_field(const VFM__field& field, const int32_t* a, const int32_t* b) {
  switch (field.code) {
    case VFM_TYPE_A:
      return compare_characters(reinterpret_cast<const unsigned char*>(a),
                                reinterpret_cast<const unsigned char*>(b), field.bytes);
    case VFM_TYPE_C: {
      const int32_t la = counted_length(field, a);
      const int32_t lb = counted_length(field, b);
      const int32_t d =
          compare_characters(reinterpret_cast<const unsigned char*>(a + 1),
                             reinterpret_cast<const unsigned char*>(b + 1), std::min(la, lb));
      return d != 0 ? d : la - lb;
    }
    case VFM_TYPE_I:
    case VFM_TYPE_J:
      for (int32_t w = 0; w < field.words; ++w) {
        if (a[w] != b[w]) {
          const int64_t d = static_cast<int64_t>(a[w]) - b[w];
          return static_cast<int32_t>(std::clamp<int64_t>(d, -INT32_MAX, INT32_MAX));
        }
      }
      return 0;
    case VFM_TYPE_E:
    case VFM_TYPE_U:
    case VFM_TYPE_L:
      for (int32_t w = 0; w < field.words; ++w) {
        const auto x = static_cast<uint32_t>(a[w]);
        const auto y = static_cast<uint32_t>(b[w]);
        if (x != y) return sign(x > y);
      }
      return 0;
    case VFM_TYPE_R:
      for (int32_t w = 0; w + 1 < field.words; w += 2) {
        double x;
        double y;
        std::memcpy(&x, a + w, sizeof x);
        std::memcpy(&y, b + w, sizeof y);
        if (x != y) return sign(x > y);
      }
      return 0;
    default:  // V fields are not compared
      return 0;
  }
}

// A field usable as a sort or search key: it exists and its place is fixed.
bool is_key_field(const vfmTable& table, int64_t number) {
  return number >= 1 && number <= table.field_count && table.fields[number - 1].offset != 0;
}

// Sedgewick's partition around the last entry of [lo, hi]; both scans are bounded,
// so an inconsistent comparison (a NaN among reals) cannot leave the range.
int32_t partition(int32_t** places, int32_t lo, int32_t hi) {
  int32_t* pivot = places[hi];
  int32_t i = lo - 1;
  int32_t j = hi;
  for (;;) {
    do ++i;
    while (i < hi && vfmCompare(places[i], pivot) < 0);
    do --j;
    while (j > lo && vfmCompare(pivot, places[j]) < 0);
    if (i >= j) break;
    std::swap(places[i], places[j]);
  }
  std::swap(places[i], places[hi]);
  return i;
}

// Quicksort without recursion: the smaller part of a range is sorted first and the
// larger waits on the stack, so VFM_SORT_STACK ranges suffice.
void sort_places(int32_t** places, int32_t count) {
  struct Range {
    int32_t lo;
    int32_t hi;
  };
  Range stack[VFM_SORT_STACK];
  int32_t top = 0;
  Range range{0, count - 1};
  for (;;) {
    while (range.lo < range.hi) {
      const int32_t p = partition(places, range.lo, range.hi);
      if (p - range.lo < range.hi - p) {
        stack[top++] = {p + 1, range.hi};
        range.hi = p - 1;
      } else {
        stack[top++] = {range.lo, p - 1};
        range.lo = p + 1;
      }
    }
    if (top == 0) return;
    range = stack[--top];
  }
}

// The record number of place in an indexed table.
int32_t indexed_number(const vfmTable& table, const int32_t* place) {
  for (int32_t n = 0; n < table.count; ++n) {
    if (VFM__indexed_place(&table, n) == place) return n;
  }
  return table.count;
}

}  // namespace

int32_t vfmCompare(const int32_t* record_a, const int32_t* record_b) {
  for (int32_t k = 0; k < sort_keys.count; ++k) {
    const int32_t key = sort_keys.keys[k];
    const VFM__field& field = sort_keys.fields[std::abs(key) - 1];
    const int32_t r = compare_field(field, record_a + field.offset, record_b + field.offset);
    if (r != 0) return key < 0 ? -r : r;
  }
  return 0;
}

void vfmSort(const int32_t* table, const int32_t* keys, int32_t* status) {
  vfmTable* record = VFM__table(table);
  if (record == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  const int32_t count = keys[0];
  if (count < 0 || count > VFM_MAX_FIELDS) {
    *status = CFI_BAD_PARAMETER;
    return;
  }
  for (int32_t k = 1; k <= count; ++k) {
    if (!is_key_field(*record, std::abs(static_cast<int64_t>(keys[k])))) {
      *status = CFI_BAD_PARAMETER;
      return;
    }
  }
  vfmIndex(table, status);
  if (*status != 0) return;
  sort_keys.count = count;
  std::copy(keys + 1, keys + 1 + count, sort_keys.keys);
  std::copy(record->fields, record->fields + VFM_MAX_FIELDS, sort_keys.fields);
  if (record->count > 1) sort_places(record->index, record->count);
  VFM__rewind(record);
}

void vfmFind(const int32_t* table, const int32_t* field, const void* value, int32_t* result) {
  vfmTable* record = VFM__table(table);
  if (record == nullptr) {
    *result = CFI_NOT_OPEN;
    return;
  }
  if (!is_key_field(*record, *field)) {
    *result = CFI_BAD_PARAMETER;
    return;
  }
  const VFM__field& key = record->fields[*field - 1];
  const int32_t* wanted = static_cast<const int32_t*>(value) + key.offset;
  record->last_read = nullptr;
  *result = 0;
  VFM__chunk* chunk = nullptr;
  int32_t n = 0;
  for (int32_t* place = VFM__first_stored(record, &chunk); place != nullptr;
       place = VFM__next_stored(&chunk, place), ++n) {
    if (compare_field(key, place + key.offset, wanted) != 0) continue;
    if (record->index != nullptr) {
      record->current = indexed_number(*record, place);
    } else {
      record->current = n;
      record->current_chunk = chunk;
      record->current_word = place;
    }
    *result = 1;
    return;
  }
}
