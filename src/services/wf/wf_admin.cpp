// Whole-module operations on work files: the statistics report, start and stop, clearing.
#include "core/error/error.h"
#include "services/wf/wf_internal.h"
#include "services/wf/wfstak.h"

namespace {

int32_t wf__active;

}  // namespace

void wf_print_statistics(const char* text) {
  lprintf("wf_print_statistics: %s\n", text != nullptr ? text : "");
  for (int32_t id = 0; id < WF__TABLE_SIZE; ++id) {
    const WF__entry& entry = WF__table[id];
    if ((entry.flags & WF__IN_USE) == 0) continue;
    uint32_t bytes = static_cast<uint32_t>(entry.page_count) * WF__PAGE_BYTES;
    if (entry.page_table != nullptr)
      bytes += static_cast<uint32_t>(entry.page_table_capacity) * WF__SLOT_BYTES;
    lprintf("  %2d (%.6s) %s using %2d pages (%5u bytes) ", id, entry.name,
            (entry.flags & WF__OPEN) != 0 ? " (open) " : "(closed)", entry.page_count, bytes);
    if (WF__is_fixed(entry))
      lprintf("fixed length records (%d ints, %u reals)\n", entry.integers_per_record,
              static_cast<unsigned>(entry.real_words_per_record / 2));
    else lprintf("variable length records\n");
  }
}

void wf_stop() {
  wf__active = 0;
  for (int32_t id = 1; id <= WF_MAX_FILES; ++id) WF__reset_entry(&WF__table[id]);
}

void wf_start() {
  wf_stop();
  wf__active = 1;
}

void wf_ask_set_active(const int32_t* mode, int32_t* state) {
  if (*mode == 1) wf__active = 1;
  else if (*mode == 2) wf__active = 0;
  *state = wf__active;
}

// The cleared file looks as after its first opening (one cleared page, a fixed-record file's
// page table holding it in slot 0), rewound; mode 1 adds a second page after it.
void wf_clear(const int32_t* id, const int32_t* mode) {
  WF__entry* entry = WF__used_entry(*id);
  WF__free_pages(entry);
  WF__add_first_page(entry);
  if (*mode == 1) {
    entry->page_index = 1;
    WF__append_page(entry);
  }
  WF__rewind(entry);
}

void wf_create_stack() { wfstak_create(); }
