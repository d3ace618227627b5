// Records and helpers shared by the work-file sources.
#pragma once

#include <cstdint>

#include "services/wf/wf.h"

// Flags of an entry.
inline constexpr int32_t WF__OPEN = 1;
inline constexpr int32_t WF__IN_USE = 2;
inline constexpr int32_t WF__FIXED = 4;

inline constexpr int32_t WF__TABLE_SIZE = WF_MAX_FILES + 1;  // entry 0 is never used
inline constexpr int32_t WF__PAGE_TABLE_STEP = 256;          // page-table slots added at a time

struct WF__page {
  WF__page* next;  // variable-record files: the chain in the order the pages were added
  int32_t number;  // variable-record files: from 1, in the order the pages were added
  int32_t words[WF_PAGE_WORDS];
};

// A variable-record file holds its pages in the chain, a fixed-record file in its page table.
struct WF__entry {
  WF__page** page_table;  // fixed-record files: page i of the record space; empty slots null
  int32_t page_table_capacity;
  int32_t lowest_slot;       // fixed-record files: no slot below it holds a page
  int32_t given_back_below;  // fixed-record files: an empty slot below it was given back
  WF__page* current_page;
  WF__page* first_page;
  WF__page* last_page;
  int32_t flags;
  int32_t word_offset;  // 0 to WF_PAGE_WORDS (the end of the current page)
  int32_t page_index;   // fixed-record files: slot of the current page
  int32_t integers_per_record;
  int32_t real_words_per_record;
  int32_t record_length;
  int32_t page_count;  // pages held
  char name[WF_NAME_LENGTH];
};

// Bytes that a work file takes, as the statistics report them.
inline constexpr int32_t WF__PAGE_BYTES = static_cast<int32_t>(sizeof(WF__page));
inline constexpr int32_t WF__SLOT_BYTES = static_cast<int32_t>(sizeof(WF__page*));

extern WF__entry WF__table[WF__TABLE_SIZE];

// A name as it is kept: up to 6 characters, cut at a zero byte, padded with zero bytes.
struct WF__name {
  char text[WF_NAME_LENGTH];
};
WF__name WF__make_name(const char* name, int32_t name_length);
// The id of the work file in use with that name, else 0.
int32_t WF__find(const WF__name& name);

// Raises 880006 for an id that is not in use, else 880007 (the file has no position yet).
[[noreturn]] void WF__reject_id(int32_t id);

// The entry of an id in use (raises 880006 otherwise).
inline WF__entry* WF__used_entry(int32_t id) {
  if (id < 1 || id > WF_MAX_FILES || (WF__table[id].flags & WF__IN_USE) == 0) WF__reject_id(id);
  return &WF__table[id];
}
// The entry of an id in use that has a current position (raises 880006 or 880007 otherwise).
// Inline: every transfer passes here.
inline WF__entry* WF__positioned_entry(int32_t id) {
  WF__entry* entry = WF__used_entry(id);
  if (entry->current_page == nullptr) WF__reject_id(id);
  return entry;
}

inline bool WF__is_fixed(const WF__entry& entry) { return (entry.flags & WF__FIXED) != 0; }

// The current page of a position whose page was given back: nothing may be read from it, and
// a write there first adds a new page (WF__writable).
extern WF__page WF__given_back;
inline bool WF__is_given_back(const WF__entry& entry) { return entry.current_page == &WF__given_back; }

// Page-table slot `index` of a fixed-record file, growing the table to cover it.
WF__page*& WF__slot(WF__entry* entry, int32_t index);
// Adds a cleared page: to the end of the chain, or in a fixed-record file's current slot.
WF__page* WF__append_page(WF__entry* entry);
// Makes slot `index` of a fixed-record file current and answers its page, adding one when
// the slot is empty; a slot whose page was given back answers WF__given_back.
WF__page* WF__page_in_slot(WF__entry* entry, int32_t index);
// A position on a page given back gets a new page there, for a write.
void WF__writable(WF__entry* entry);
// Whether reading `words` words from the position would reach a page given back.
bool WF__reaches_given_back(const WF__entry* entry, int64_t words);
// Moves the position to offset 0 of the following page, appending one when there is none.
void WF__next_page(WF__entry* entry);
// Gives a file without pages its first page (and a fixed-record file its page table).
void WF__add_first_page(WF__entry* entry);
// Frees the pages and the page table; the entry keeps its name and layout.
void WF__free_pages(WF__entry* entry);
// Clears the whole entry after freeing what it holds.
void WF__reset_entry(WF__entry* entry);
void WF__rewind(WF__entry* entry);

void WF__skip(WF__entry* entry, int64_t words);
// Moves `bytes` bytes, in whole words of the file: a last partial word is padded with zero bytes
// when writing and delivers only its leading bytes when reading.
void WF__transfer_bytes(WF__entry* entry, int64_t bytes, bool to_buffer, void* buffer);
void WF__seek_record(int32_t id, int32_t record);
