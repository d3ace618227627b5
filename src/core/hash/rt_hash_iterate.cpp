// Walking the run-time hash tables: iteration with a callback, sorted iteration,
// the one-by-one walk of RT_HASH_get_next and the search for the points of a ball.
#include <algorithm>
#include <cstring>

#include "core/error/error.h"
#include "core/hash/rt_hash_internal.h"
#include "core/mem/sm.h"

namespace {

// Appends a point to a result array of the area that grows by `step` points.
void append_point(const double point[3], int32_t step, int32_t* count, int32_t* capacity,
                  double** points) {
  // The first point arrives with count and capacity both 0 and a null *points, so this branch also
  // obtains the first block.
  if (*count == *capacity) {
    // Both the new capacity and its byte count are worked out in 64 bits, so the comparison with
    // INT32_MAX sees the true size. At 24 bytes a point, 89478485 points (2147483640 bytes) is the
    // most that passes.
    const int64_t grown = static_cast<int64_t>(*capacity) + step;
    const int64_t bytes = grown * 3 * static_cast<int64_t>(sizeof(double));
    void* block = bytes <= INT32_MAX
                      ? SM_realloc_in_area(RT_HASH__ask_area(), *points, static_cast<int32_t>(bytes))
                      : nullptr;
    if (block == nullptr) {
      ERROR_internal(__FILE__, __LINE__, "Can not get %lld bytes for the points of a ball",
                     static_cast<long long>(bytes));
    }
    *points = static_cast<double*>(block);
    *capacity = static_cast<int32_t>(grown);
  }
  std::memcpy(*points + 3 * static_cast<int64_t>(*count), point, 3 * sizeof(double));
  ++*count;
}

}  // namespace

// Visits entries in slot order and, within a slot, in chain order. Any result of fn other than 1
// ends the walk. Within a call, fn may remove only its own entry: removing the one after it would
// leave next pointing at a removed entry.
void RT_HASH_iterate_table(RT_HASH_table* table, RT_HASH_iterate_fn fn, void* user_value) {
  RT_HASH__check_table(table);
  for (int32_t slot = 0; slot < table->n_slots; ++slot) {
    for (RT_HASH__entry* entry = table->slots[slot]; entry != nullptr;) {
      // Taken before the call, so fn may remove the entry it is given.
      RT_HASH__entry* next = entry->next;
      RT_HASH__copy copy;
      // The key follows the data without padding, so it may be misaligned in the entry. With
      // 8-byte pointers and 4-byte data it starts at offset 12, which does not suit a double. What
      // fn writes to the copy does not reach the table.
      RT_HASH__copy_entry(table, entry, &copy);
      if (fn(table, copy.key, copy.data, user_value) != 1) return;
      entry = next;
    }
  }
}

// Sorts copies of the entries and then calls fn on them, so fn sees the table as it was at the
// start, whatever it changes meanwhile. A missing comparator is refused even when the table is
// empty.
void RT_HASH_iterate_sorted_table(RT_HASH_table* table, RT_HASH_iterate_fn fn, void* user_value) {
  RT_HASH__check_table(table);
  if (table->comparator == nullptr) {
    ERROR_raise(__FILE__, __LINE__, RT_HASH_NO_COMPARATOR,
                "Asked to sort and iterate with no comparator present.");
  }
  const int32_t count = table->n_active_keys;
  if (count == 0) return;
  auto* records = static_cast<RT_HASH__copy*>(
      RT_HASH__alloc(static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(RT_HASH__copy)),
                     ERROR_INTERNAL_NUMBER, "sorting a hash table"));
  int32_t filled = 0;
  for (int32_t slot = 0; slot < table->n_slots; ++slot) {
    // The bound on filled protects the array should the chains hold more entries than
    // n_active_keys says. Should they hold fewer, only the filled records are sorted and visited.
    for (RT_HASH__entry* entry = table->slots[slot]; entry != nullptr && filled < count;
         entry = entry->next) {
      RT_HASH__copy_entry(table, entry, &records[filled++]);
    }
  }
  // A merge sort stays inside the array even when the comparator is inconsistent.
  const RT_HASH_comparator_fn comparator = table->comparator;
  // Keys that the comparator calls equal keep the order of the slot walk.
  std::stable_sort(records, records + filled,
                   [comparator](const RT_HASH__copy& a, const RT_HASH__copy& b) {
                     return comparator(a.key, b.key) < 0;
                   });
  for (int32_t i = 0; i < filled; ++i) {
    // Leaves the loop rather than the function, so the records are still freed.
    if (fn(table, records[i].key, records[i].data, user_value) != 1) break;
  }
  RT_HASH__free(records);
}

// Slot -1 with no node stands for the place before the first entry, since RT_HASH_get_next starts
// looking at last_slot + 1.
void RT_HASH_rewind_table(RT_HASH_table* table) {
  RT_HASH__check_table(table);
  table->last_slot = -1;
  table->last_node = nullptr;
}

// The position is kept in the table, so two walks of one table at the same time would disturb each
// other.
void RT_HASH_get_next(RT_HASH_table* table, void* key, void* data, int32_t* end) {
  RT_HASH__check_table(table);
  RT_HASH__entry* next = table->last_node != nullptr ? table->last_node->next : nullptr;
  int32_t slot = table->last_slot;
  // Runs only when the current chain is used up, and skips empty slots. From slot 2 with slot 3
  // empty and slot 4 filled, it stops at the head of slot 4.
  while (next == nullptr && slot + 1 < table->n_slots) {
    ++slot;
    next = table->slots[slot];
  }
  // At the end key, data and the position stay as they were, so another call reports the end again
  // unless entries have been added behind the position.
  if (next == nullptr) {
    *end = 1;
    return;
  }
  table->last_node = next;
  table->last_slot = slot;
  RT_HASH__copy copy;
  RT_HASH__copy_entry(table, next, &copy);
  // For a string key only the characters and the NUL are written, not the whole key room.
  std::memcpy(key, copy.key, static_cast<std::size_t>(RT_HASH__stored_key_size(table, copy.key)));
  std::memcpy(data, copy.data, static_cast<std::size_t>(table->data_size));
  *end = 0;
}

// The points are returned in an array from the module's area, which passes to the caller. When
// none lies in the ball, count is 0 and points is null. An empty table returns before its key type
// is looked at.
void RT_HASH_ask_3d_ball(RT_HASH_table* table, double radius, const double centre[3], int32_t* count,
                         double** points) {
  RT_HASH__check_table(table);
  *count = 0;
  *points = nullptr;
  if (table->n_active_keys == 0) return;
  if (table->key_type != RT_HASH_KEY_3DVEC) {
    ERROR_raise(__FILE__, __LINE__, RT_HASH_NOT_3DVEC,
                "RT_HASH_ask_3d_ball called on invalid table type: %d",
                static_cast<int>(table->key_type));
  }
  // A quarter of the keys, rounded up, and at least 1 because the table is not empty here. Ten
  // keys give a step of 3, so four growths make room for 12 points.
  const auto step = static_cast<int32_t>((static_cast<int64_t>(table->n_active_keys) + 3) / 4);
  int32_t capacity = 0;
  for (int32_t slot = 0; slot < table->n_slots; ++slot) {
    for (RT_HASH__entry* entry = table->slots[slot]; entry != nullptr; entry = entry->next) {
      double point[3];
      std::memcpy(point, RT_HASH__entry_key(table, entry), sizeof point);
      double squared = 0.0;
      for (int i = 0; i < 3; ++i) squared += (point[i] - centre[i]) * (point[i] - centre[i]);
      // Comparing squares avoids a root, but squaring would turn a negative radius positive, hence
      // the separate test. The surface belongs to the ball: offsets (3,4,0) with radius 5 give 25
      // <= 25.
      if (radius >= 0.0 && squared <= radius * radius) {
        append_point(point, step, count, &capacity, points);
      }
    }
  }
}
