// Moving words between a caller's buffer and a work file at its current position.
#include <cstring>

#include "core/error/error.h"

#include "services/wf/wf_internal.h"

namespace {

constexpr int32_t WF__WORD_BYTES = 4;
constexpr int32_t WF__DIRECTION_READ = 1;

int64_t WF__words_of(int64_t bytes) { return (bytes + WF__WORD_BYTES - 1) / WF__WORD_BYTES; }

// Words from the current position to the end of the last page. The pages of a chain carry
// their numbers in chain order; a fixed-record file ends with its last filled slot (an
// empty slot before it is a page not yet added, which a transfer adds).
int64_t WF__words_left(const WF__entry* entry) {
  int64_t pages_after = 0;
  if (!WF__is_fixed(*entry)) {
    pages_after = entry->page_count - entry->current_page->number;
  } else {
    for (int32_t index = entry->page_table_capacity - 1; index > entry->page_index; --index) {
      if (entry->page_table[index] != nullptr) {
        pages_after = index - entry->page_index;
        break;
      }
    }
  }
  return pages_after * WF_PAGE_WORDS + (WF_PAGE_WORDS - entry->word_offset);
}

// Moves words between the buffer and the pages. A write that fills a page moves on to the
// next one, adding it when there is none; a read moves on only to a page that exists, so
// reading up to the end of the last page leaves the position at that end.
void WF__move(WF__entry* entry, int64_t bytes, bool to_buffer, void* buffer) {
  auto* cursor = static_cast<char*>(buffer);
  while (bytes > 0) {
    if (entry->word_offset == WF_PAGE_WORDS) WF__next_page(entry);
    if (!to_buffer) WF__writable(entry);
    const int64_t room = int64_t{WF_PAGE_WORDS - entry->word_offset} * WF__WORD_BYTES;
    const int64_t chunk = bytes < room ? bytes : room;
    char* data = reinterpret_cast<char*>(entry->current_page->words + entry->word_offset);
    const size_t size = static_cast<size_t>(chunk);
    if (to_buffer) {
      std::memcpy(cursor, data, size);
    } else {
      std::memcpy(data, cursor, size);
      // A last partial word is padded with zero bytes rather than read from beyond the buffer.
      if (const size_t tail = size % WF__WORD_BYTES; tail != 0)
        std::memset(data + size, 0, WF__WORD_BYTES - tail);
    }
    entry->word_offset += static_cast<int32_t>(WF__words_of(chunk));
    cursor += chunk;
    bytes -= chunk;
    if (entry->word_offset == WF_PAGE_WORDS && (!to_buffer || bytes > 0 || WF__words_left(entry) > 0))
      WF__next_page(entry);
  }
}

// The one, two or five words of most transfers are moved inline, not by a library call.
void WF__copy(void* to, const void* from, int64_t bytes) {
  switch (bytes) {
    case 4: std::memcpy(to, from, 4); return;
    case 8: std::memcpy(to, from, 8); return;
    case 20: std::memcpy(to, from, 20); return;
    default: std::memcpy(to, from, static_cast<size_t>(bytes));
  }
}

// Most transfers lie inside the current page, short of its end: a copy and nothing more.
bool WF__inside_page(const WF__entry* entry, int64_t bytes) {
  return bytes >= 0 && WF__words_of(bytes) < WF_PAGE_WORDS - entry->word_offset &&
         !WF__is_given_back(*entry);
}

bool WF__read(WF__entry* entry, int64_t bytes, void* buffer) {
  if (WF__inside_page(entry, bytes)) {
    WF__copy(buffer, entry->current_page->words + entry->word_offset, bytes);
    entry->word_offset += static_cast<int32_t>(WF__words_of(bytes));
    return true;
  }
  // A page given back is past the end too: its words are gone.
  if (WF__words_of(bytes) > WF__words_left(entry) || WF__reaches_given_back(entry, WF__words_of(bytes)))
    return false;
  WF__move(entry, bytes, true, buffer);
  return true;
}

void WF__write(WF__entry* entry, int64_t bytes, const void* buffer) {
  if (WF__inside_page(entry, bytes) && bytes % WF__WORD_BYTES == 0) {
    WF__copy(entry->current_page->words + entry->word_offset, buffer, bytes);
    entry->word_offset += static_cast<int32_t>(bytes / WF__WORD_BYTES);
    return;
  }
  WF__move(entry, bytes, false, const_cast<void*>(buffer));
}

// A read past the end of the file is its reader's fault: it knows what it wrote.
void WF__read_or_raise(int32_t id, WF__entry* entry, int64_t bytes, void* buffer) {
  if (!WF__read(entry, bytes, buffer))
    ERROR_internal(__FILE__, __LINE__, "Read of %lld bytes past the end of work file %d",
                   static_cast<long long>(bytes), id);
}

void WF__transfer(int32_t id, int64_t bytes, bool to_buffer, void* buffer) {
  WF__entry* entry = WF__positioned_entry(id);
  if (to_buffer) WF__read_or_raise(id, entry, bytes, buffer);
  else WF__write(entry, bytes, buffer);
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
  if (to_buffer) WF__read_or_raise(static_cast<int32_t>(entry - WF__table), entry, bytes, buffer);
  else WF__write(entry, bytes, buffer);
}

bool wf_read_before_end(const int32_t* id, int64_t bytes, void* buffer) {
  if (WF__read(WF__positioned_entry(*id), bytes, buffer)) return true;
  if (bytes > 0) std::memset(buffer, 0, static_cast<size_t>(bytes));
  return false;
}

const int32_t* wf_view_words(const int32_t* id, int32_t* n) {
  WF__entry* entry = WF__positioned_entry(*id);
  if (entry->word_offset == WF_PAGE_WORDS && WF__words_left(entry) > 0) WF__next_page(entry);
  *n = WF__is_given_back(*entry) ? 0 : WF_PAGE_WORDS - entry->word_offset;
  return entry->current_page->words + entry->word_offset;
}

void wf_transfer(const int32_t* id, const int32_t* words, const int32_t* direction, void* buffer) {
  WF__transfer(*id, int64_t{*words} * WF__WORD_BYTES, *direction == WF__DIRECTION_READ, buffer);
}

void wf_read_chars(const int32_t* id, const int32_t* n, char* buffer) {
  WF__transfer(*id, *n, true, buffer);
}
void wf_write_chars(const int32_t* id, const int32_t* n, const char* buffer) {
  WF__transfer(*id, *n, false, const_cast<char*>(buffer));
}
// One word at a time is the commonest transfer of all: it takes the shortest way.
void wf_read_ints(const int32_t* id, const int32_t* n, int32_t* buffer) {
  WF__entry* entry = WF__positioned_entry(*id);
  if (*n == 1 && entry->word_offset < WF_PAGE_WORDS - 1 && !WF__is_given_back(*entry)) {
    *buffer = entry->current_page->words[entry->word_offset++];
    return;
  }
  WF__read_or_raise(*id, entry, int64_t{*n} * WF__WORD_BYTES, buffer);
}
void wf_write_ints(const int32_t* id, const int32_t* n, const int32_t* buffer) {
  WF__entry* entry = WF__positioned_entry(*id);
  if (*n == 1 && entry->word_offset < WF_PAGE_WORDS - 1 && !WF__is_given_back(*entry)) {
    entry->current_page->words[entry->word_offset++] = *buffer;
    return;
  }
  WF__write(entry, int64_t{*n} * WF__WORD_BYTES, buffer);
}
void wf_read_words(const int32_t* id, const int32_t* n, int32_t* buffer) { wf_read_ints(id, n, buffer); }
void wf_write_words(const int32_t* id, const int32_t* n, const int32_t* buffer) {
  wf_write_ints(id, n, buffer);
}
void wf_read_reals(const int32_t* id, const int32_t* n, double* buffer) {
  WF__transfer(*id, int64_t{*n} * sizeof(double), true, buffer);
}
void wf_write_reals(const int32_t* id, const int32_t* n, const double* buffer) {
  WF__transfer(*id, int64_t{*n} * sizeof(double), false, const_cast<double*>(buffer));
}

void wf_read_record(const int32_t* id, const int32_t* record, int32_t* integers, double* reals) {
  WF__transfer_record(id, record, true, integers, reals);
}
void wf_write_record(const int32_t* id, const int32_t* record, const int32_t* integers,
                     const double* reals) {
  WF__transfer_record(id, record, false, const_cast<int32_t*>(integers), const_cast<double*>(reals));
}

void wf_write_in_record(const int32_t* id, const int32_t* record, const int32_t* word, const int32_t* n,
                        const int32_t* buffer) {
  WF__seek_record(*id, *record);
  WF__entry* entry = &WF__table[*id];
  if (*word > 1) WF__skip(entry, *word - 1);
  WF__transfer_bytes(entry, int64_t{*n} * WF__WORD_BYTES, false, const_cast<int32_t*>(buffer));
}
