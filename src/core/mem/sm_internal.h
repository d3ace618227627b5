// State and internal routines shared by the storage manager's source files.
#pragma once

#include <cstdint>

#include "core/mem/mem_layout.h"
#include "core/mem/sm.h"

struct SM__module {
  bool initialised;
  bool init_failed;
  SM_error_handler_fn handler;
  bool options[SM_N_OPTIONS];
  bool check_on_free;
  bool statistics_written;  // the report before the first 903

  SM_area* areas;
  int32_t area_count;

  char* spare_heads;  // list heads still to be handed to new areas
  int32_t spare_heads_left;

  // Whether the chunk handed out last lay in its area's untouched part (SM_area).
  bool last_chunk_untouched;

  char* newest;  // newest transient block, null when none
  SM_mark* newest_mark;
  int32_t mark_counter;
};

extern SM__module SM__state;
extern SM_area SM__static_areas[2];

// Bytes of one area's list heads.
inline constexpr int32_t SM_HEADS_SIZE = SM_N_FREE_LISTS * sizeof(SM__free_link);
inline constexpr int32_t SM_MARK_SIZE = sizeof(SM_mark);

// Passes a fault to the installed handler (see SM_change_error_handler).
void SM__report(int32_t number, const void* address, int32_t value);

// The area record when area names an area in use, else null.
inline SM_area* SM__area_in_use(int32_t area) {
  if (area < 0 || area >= SM__state.area_count) return nullptr;
  SM_area* record = &SM__state.areas[area];
  return record->in_use != 0 ? record : nullptr;
}

// The area record after the checks of the routines that take an area: 920 for an
// invalid or free area; SM__user_area also 921 for the system areas. Null after a report.
SM_area* SM__any_area(int32_t area);
SM_area* SM__user_area(int32_t area);

// ---- Chunk geometry -----------------------------------------------------------
// Chunk size of a chunk from its size word (in use or free).
inline int64_t SM__chunk_of_word(int32_t size_word) {
  return size_word < 0 ? SM_chunk_size(-static_cast<int64_t>(size_word))
                       : static_cast<int64_t>(size_word) + SM_TAG_OVERHEAD;
}
inline char* SM__trailer_at(const void* p, int64_t chunk) {
  return SM__bytes(p) + chunk - SM_TAG_OVERHEAD;
}
inline int32_t SM__area_of_tag(int32_t tag) { return SM_AREA_TAG_BASE - tag; }
// Where a transient block in use of chunk size c keeps its {newer, older} links.
inline char* SM__links_at(const void* p, int64_t chunk) {
  return SM__trailer_at(p, chunk) - SM_TRANSIENT_LINKS_SIZE;
}

// Free-list links, reached through the accessors (free chunks are poisoned).
inline SM__free_link* SM__next_free(const SM__free_link* link) {
  return static_cast<SM__free_link*>(SM__get_pointer(&link->next));
}
inline SM__free_link* SM__previous_free(const SM__free_link* link) {
  return static_cast<SM__free_link*>(SM__get_pointer(&link->previous));
}

// ---- Allocation core (sm_alloc.cpp) ------------------------------------------------
// A chunk for n > 0 bytes in area (n includes the transient links); null after 903.
void* SM__alloc_chunk(int32_t n, int32_t area);
// 1 resized, 0 not possible in place, 2 an error was reported.
int32_t SM__resize_in_place(void* p, int32_t n, int32_t area);
// Resizes block p of area to n usable bytes, in place when possible, else by
// moving it; null after a report (p then untouched).
void* SM__resize_or_move(void* p, int32_t n, int32_t area);
// Formats an operating-system block as one free chunk at the head of the large list.
void SM__format_block(SM_area* area, char* block, uint32_t size);
void SM__empty_lists(SM_area* area);

// ---- Transient chain (sm_transient.cpp) ---------------------------------------------
void SM__chain_push_newest(char* p);
void SM__chain_unlink(char* p);
void SM__reset_transient();
// A new transient block in p's place in the chain, holding p's contents; p is freed.
void* SM__move_transient(void* p, int32_t n);

// ---- Reports (sm_report*.cpp) ----------------------------------------------------------
// One size histogram: of the given area, or with area SM_ANY_AREA of every chunk
// of the storage type; linear or doubling buckets; chunks of the kind (1 in use, 2 free).
void SM__print_usage(FILE* stream, SM_print_fn print, int32_t area, bool linear, int32_t type,
                     int32_t kind);

// A table of the allocator-tracking queries' shape.
struct SM__allocator_table {
  void* callers[SM_REPORT_MAX_ENTRIES * SM_CALLERS_PER_ENTRY];
  int32_t counts[SM_REPORT_MAX_ENTRIES];
  int32_t bytes[SM_REPORT_MAX_ENTRIES];
};
// How an entry's further callers are written: joined by "/" on wrapped lines
// (the top-allocator reports), or one to a line (the top transient users).
enum class SM__caller_layout { joined, one_per_line };
// Writes the first n entries (at most SM_REPORT_MAX_ENTRIES) whose count is not 0.
void SM__print_allocator_entries(const SM__allocator_table& table, int32_t n, SM__caller_layout layout);
