// Pages of a work file: the chain, the page table of fixed-record files, and moving on.
#include <algorithm>
#include <cstring>

#include "core/error/error.h"
#include "core/mem/sm.h"
#include "services/wf/wf_internal.h"

namespace {

[[noreturn]] void WF__out_of_memory() {
  ERROR_raise(__FILE__, __LINE__, WF_ERROR_NO_MEMORY, "Memory allocation failure");
}

// Grows the page table in whole steps until it has a slot `index`; new slots are null.
void WF__cover_slot(WF__entry* entry, int32_t index) {
  // Slots come in steps of 256: index 255 needs one step and 256 slots, index 256 needs two and
  // 512. The 64-bit arithmetic lets even an index of INT32_MAX reach the size check below without
  // overflow.
  const int64_t steps = int64_t{index} / WF__PAGE_TABLE_STEP + 1;
  const int64_t capacity = steps * WF__PAGE_TABLE_STEP;
  const int64_t bytes = capacity * WF__SLOT_BYTES;
  if (bytes > INT32_MAX) WF__out_of_memory();
  void* table = SM_realloc_persistent(entry->page_table, static_cast<int32_t>(bytes));
  if (table == nullptr) WF__out_of_memory();
  entry->page_table = static_cast<WF__page**>(table);
  // Only the added tail is cleared, so the old capacity must still be in the entry here. Lookups
  // take a non-null slot for a page.
  std::memset(entry->page_table + entry->page_table_capacity, 0,
              static_cast<size_t>(capacity - entry->page_table_capacity) * sizeof(WF__page*));
  entry->page_table_capacity = static_cast<int32_t>(capacity);
}

}  // namespace

WF__page WF__given_back;

// The reference points into the table and holds only until the next growth, which may move it. The
// index must not be negative.
WF__page*& WF__slot(WF__entry* entry, int32_t index) {
  if (index >= entry->page_table_capacity) WF__cover_slot(entry, index);
  return entry->page_table[index];
}

WF__page* WF__append_page(WF__entry* entry) {
  // The slot first: a page table that cannot grow leaves no page behind.
  WF__page** slot = WF__is_fixed(*entry) ? &WF__slot(entry, entry->page_index) : nullptr;
  // Cleared, so nothing left over in the heap can reach a file's data.
  auto* page = static_cast<WF__page*>(SM_calloc_persistent(1, WF__PAGE_BYTES));
  if (page == nullptr) WF__out_of_memory();
  ++entry->page_count;
  if (slot != nullptr) {
    *slot = page;
    // A page added below the mark lowers it: after a release at slot 5, a seek back to slot 2
    // makes it 2, so the next release starts there.
    entry->lowest_slot = std::min(entry->lowest_slot, entry->page_index);
    return page;
  }
  if (entry->last_page != nullptr) entry->last_page->next = page;
  else entry->first_page = page;
  entry->last_page = page;
  // The count was raised above, so the first page of a chain gets number 1 and the last page's
  // number equals the count.
  page->number = entry->page_count;
  return page;
}

WF__page* WF__page_in_slot(WF__entry* entry, int32_t index) {
  WF__page* page = WF__slot(entry, index);
  entry->page_index = index;
  if (page != nullptr) return page;
  return index < entry->given_back_below ? &WF__given_back : WF__append_page(entry);
}

void WF__writable(WF__entry* entry) {
  if (WF__is_given_back(*entry)) entry->current_page = WF__append_page(entry);
}

bool WF__reaches_given_back(const WF__entry* entry, int64_t words) {
  if (entry->page_index >= entry->given_back_below || words <= 0) return false;
  const int64_t first = int64_t{entry->page_index} * WF_PAGE_WORDS + entry->word_offset;
  const int64_t last_index =
      std::min<int64_t>((first + words - 1) / WF_PAGE_WORDS, entry->given_back_below - 1);
  for (int64_t index = first / WF_PAGE_WORDS; index <= last_index; ++index)
    if (index >= entry->page_table_capacity || entry->page_table[index] == nullptr) return true;
  return false;
}

void WF__next_page(WF__entry* entry) {
  if (WF__is_fixed(*entry)) {
    entry->current_page = WF__page_in_slot(entry, entry->page_index + 1);
  } else {
    WF__page* next = entry->current_page->next;
    entry->current_page = next != nullptr ? next : WF__append_page(entry);
  }
  entry->word_offset = 0;
}

// Only for an entry without pages: a page already in slot 0 of a fixed-record file would be
// overwritten and lost.
void WF__add_first_page(WF__entry* entry) {
  entry->page_index = 0;
  entry->current_page = WF__append_page(entry);
  entry->word_offset = 0;
}

void WF__free_pages(WF__entry* entry) {
  if (WF__is_fixed(*entry)) {
    for (int32_t index = 0; index < entry->page_table_capacity; ++index) SM_free(entry->page_table[index]);
  } else {
    for (WF__page* page = entry->first_page; page != nullptr;) {
      WF__page* next = page->next;
      SM_free(page);
      page = next;
    }
  }
  SM_free(entry->page_table);
  entry->page_table = nullptr;
  entry->page_table_capacity = 0;
  entry->lowest_slot = 0;
  entry->given_back_below = 0;
  entry->first_page = entry->last_page = entry->current_page = nullptr;
  entry->page_count = 0;
  entry->page_index = 0;
  entry->word_offset = 0;
}

void WF__reset_entry(WF__entry* entry) {
  // Must come before the clearing, which wipes the pointers and the flag that tells a page table
  // from a chain.
  WF__free_pages(entry);
  *entry = WF__entry{};
  std::memset(entry->name, ' ', sizeof entry->name);
}

// A fixed-record file whose first page was given back is positioned on WF__given_back.
void WF__rewind(WF__entry* entry) {
  if (WF__is_fixed(*entry)) {
    entry->current_page = WF__page_in_slot(entry, 0);
  } else {
    entry->page_index = 0;
    entry->current_page = entry->first_page;
  }
  entry->word_offset = 0;
}

void wf_release_pages_behind(const int32_t* id) {
  WF__entry* entry = WF__positioned_entry(*id);
  if (!WF__is_fixed(*entry))
    ERROR_internal(__FILE__, __LINE__, "Pages given back in work file %d, which has no fixed records", *id);
  for (int32_t index = entry->lowest_slot; index < entry->page_index; ++index) {
    WF__page*& page = entry->page_table[index];
    if (page == nullptr) continue;
    SM_free(page);
    page = nullptr;
    --entry->page_count;
  }
  entry->lowest_slot = entry->page_index;
  entry->given_back_below = std::max(entry->given_back_below, entry->page_index);
}
