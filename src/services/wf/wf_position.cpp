// Positions in a work file: rewind, tell and seek, record seeks and skips.
#include <algorithm>

#include "core/error/error.h"
#include "services/wf/wf_internal.h"

namespace {

constexpr int32_t WF__ID_MASK = 0xFFFF;
// A position packs the word offset into the upper 16 bits and the low 16 bits of the id below it:
// offset 3 in file 7 gives 3 * 65536 + 7 = 196615.
constexpr int32_t WF__OFFSET_SHIFT = 16;

// The page that a position names, or null when the file has no such page.
WF__page* WF__page_of_position(WF__entry* entry, int32_t page_number) {
  if (page_number < 1) return nullptr;
  if (WF__is_fixed(*entry)) {
    const int32_t index = page_number - 1;
    // Looks at the table directly rather than through WF__slot, so an unknown position neither
    // grows the table nor adds a page.
    return index < entry->page_table_capacity ? entry->page_table[index] : nullptr;
  }
  // Spares the walk along the chain when the position lies in the current page. The entry must
  // have a current page.
  if (entry->current_page->number == page_number) return entry->current_page;
  WF__page* page = entry->first_page;
  while (page != nullptr && page->number != page_number) page = page->next;
  return page;
}

}  // namespace

void wf_rewind(const int32_t* id) { WF__rewind(WF__positioned_entry(*id)); }

// A fixed-record file answers its page-table slot (plus 1), which is what wf_seek looks up;
// its pages' own numbers follow the order they were added, not their place.
void wf_tell(const int32_t* id, wf_pointer* position) {
  const WF__entry* entry = WF__positioned_entry(*id);
  position->page = WF__is_fixed(*entry) ? entry->page_index + 1 : entry->current_page->number;
  position->offset_and_id = (entry->word_offset << WF__OFFSET_SHIFT) | (*id & WF__ID_MASK);
}

void wf_seek(const int32_t* id, const wf_pointer* position) {
  WF__entry* entry = WF__positioned_entry(*id);
  const int32_t position_id = position->offset_and_id & WF__ID_MASK;
  if (position_id != (*id & WF__ID_MASK))
    ERROR_raise(__FILE__, __LINE__, WF_ERROR_INVALID_POINTER,
                "Invalid pointer:\n\tptr shows fileid = %d\n\targument shows fileid = %u", position_id,
                static_cast<unsigned>(*id));
  // Shifted as unsigned, so an offset with its top bit set does not come out negative.
  const int32_t offset =
      static_cast<int32_t>(static_cast<uint32_t>(position->offset_and_id) >> WF__OFFSET_SHIFT);
  WF__page* page = WF__page_of_position(entry, position->page);
  // An offset equal to WF_PAGE_WORDS is valid: it is the end of a page, where a write that fills
  // the last page stops. Both checks precede the assignments, so a refused seek leaves the
  // position as it was.
  if (page == nullptr || offset > WF_PAGE_WORDS)
    ERROR_raise(__FILE__, __LINE__, WF_ERROR_INVALID_POINTER,
                "Invalid pointer:\n\tptr shows page = %d, offset = %d\n\tfile %d has no such position",
                position->page, offset, *id);
  entry->current_page = page;
  entry->word_offset = offset;
  // Kept in step with current_page, since moving on and giving pages back both count from this
  // slot.
  if (WF__is_fixed(*entry)) entry->page_index = position->page - 1;
}

void WF__seek_record(int32_t id, int32_t record) {
  // A current position is not required, because the seek itself sets one.
  WF__entry* entry = WF__used_entry(id);
  if ((entry->flags & WF__OPEN) == 0)
    ERROR_raise(__FILE__, __LINE__, WF_ERROR_NOT_OPEN, "File %d is not open", id);
  if (!WF__is_fixed(*entry))
    ERROR_internal(__FILE__, __LINE__, "Record seek in work file %d, which has no fixed records", id);
  if (record < 1)
    ERROR_internal(__FILE__, __LINE__, "Record %d sought in work file %d: records count from 1", record,
                   id);
  // Records lie end to end and may cross pages: with 10 words per record, record 4 starts at word
  // 30. The quotient by the page size gives the slot, the remainder the offset.
  const int64_t word = int64_t{entry->record_length} * (record - 1);
  // An index beyond int32 cannot be covered by a page table: WF__slot reports it as memory.
  const int32_t index = static_cast<int32_t>(std::min<int64_t>(word / WF_PAGE_WORDS, INT32_MAX));
  // Seeking to an empty slot adds a page of zeros, even when a read follows.
  entry->current_page = WF__page_in_slot(entry, index);
  entry->word_offset = static_cast<int32_t>(word % WF_PAGE_WORDS);
}

void wf_seek_record(const int32_t* id, const int32_t* record) { WF__seek_record(*id, *record); }

void wf_ask_record_position(const int32_t* id, int32_t* record_length, int32_t* page_index,
                            int32_t* word_offset) {
  const WF__entry* entry = WF__used_entry(*id);
  *record_length = entry->record_length;
  *page_index = entry->page_index;
  *word_offset = entry->word_offset;
}

// Moves on only while words remain: with 10 words left in the page, a skip of 10 stops at its end,
// and a skip of 12 goes to offset 2 of the next page. Skipping past the last page adds pages; zero
// or negative counts do nothing.
void WF__skip(WF__entry* entry, int64_t words) {
  while (words > 0) {
    const int64_t room = WF_PAGE_WORDS - entry->word_offset;
    const int64_t chunk = words < room ? words : room;
    entry->word_offset += static_cast<int32_t>(chunk);
    words -= chunk;
    if (words > 0) WF__next_page(entry);
  }
}

void wf_skip_words(const int32_t* id, const int32_t* n) { WF__skip(WF__positioned_entry(*id), *n); }
void wf_skip_in_record(const int32_t* id, const int32_t* n) { WF__skip(WF__positioned_entry(*id), *n); }
void wf_skip_chars(const int32_t* id, const int32_t* n) {
  // Characters take whole words, as in the transfers: 5 characters skip (5 + 3) / 4 = 2 words.
  WF__skip(WF__positioned_entry(*id), (int64_t{*n} + 3) / 4);
}
void wf_skip_ints(const int32_t* id, const int32_t* n) { WF__skip(WF__positioned_entry(*id), *n); }
void wf_skip_reals(const int32_t* id, const int32_t* n) {
  // A real takes two words; the product is 64-bit so that a large count cannot overflow.
  WF__skip(WF__positioned_entry(*id), 2 * int64_t{*n});
}
