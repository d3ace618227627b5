// Work files: named, paged files of 32-bit words that live in memory for the length of a run.
//
// A work file holds either variable records (a plain sequence of words read and written at a
// current position) or fixed records (each record `integers` words followed by `reals` 8-byte
// reals, addressed by record number from 1). Ids run from 1 to 99. Names are character fields
// of which 6 characters count; a zero byte ends a name early.
//
// Every routine takes its arguments by address; a name's field length comes last, by value.
// Faults are raised through the error module as 880001 to 880007.
#pragma once

#include <cstdint>

inline constexpr int32_t WF_MAX_FILES = 99;
inline constexpr int32_t WF_NAME_LENGTH = 6;
inline constexpr int32_t WF_PAGE_WORDS = 4096;

// Error numbers raised by the module.
inline constexpr int32_t WF_ERROR_NOT_CREATED = 880001;
inline constexpr int32_t WF_ERROR_NOT_OPENED = 880002;
inline constexpr int32_t WF_ERROR_INVALID_POINTER = 880004;
inline constexpr int32_t WF_ERROR_NO_MEMORY = 880005;
inline constexpr int32_t WF_ERROR_INVALID_ID = 880006;
inline constexpr int32_t WF_ERROR_NOT_OPEN = 880007;

// A position as wf_tell gives it and wf_seek takes it: the page number and
// (word offset << 16) | (work-file id & 0xFFFF).
struct wf_pointer {
  int32_t page;
  int32_t offset_and_id;
};

// ---- Life cycle ----
void wf_create(const char* name, const int32_t* integers, const int32_t* reals, int32_t name_length);
void wf_create_and_open(const char* name, const int32_t* integers, const int32_t* reals, int32_t* id,
                        int32_t name_length);
void wf_open_or_create(const char* name, const int32_t* integers, const int32_t* reals, int32_t* id,
                       int32_t* created, int32_t name_length);
void wf_open(const char* name, int32_t* id, int32_t name_length);
void wf_close(const int32_t* id);
void wf_close_and_delete(const int32_t* id);
void wf_delete(const char* name, int32_t name_length);
// status: 0 renamed, 1 when the new name is taken or the old one is unknown.
void wf_rename(const char* old_name, const char* new_name, int32_t* status, int32_t old_length,
               int32_t new_length);
int32_t wf_exists(const char* name, int32_t name_length);
// The id of the work file of that name, else 0.
int32_t wf_find(const char* name, int32_t name_length);

// ---- Position ----
void wf_rewind(const int32_t* id);
void wf_tell(const int32_t* id, wf_pointer* position);
void wf_seek(const int32_t* id, const wf_pointer* position);
void wf_seek_record(const int32_t* id, const int32_t* record);
// What the slot file manager reports as a (block, word) position of a fixed-record file.
void wf_ask_record_position(const int32_t* id, int32_t* record_length, int32_t* page_index,
                            int32_t* word_offset);

// ---- Transfer (each continues at the current position and moves it) ----
// direction 1 copies from the work file into buffer; any other value from buffer into it.
void wf_transfer(const int32_t* id, const int32_t* words, const int32_t* direction, void* buffer);
// The end of a work file is the end of its last page: a read past it raises an internal
// error (its reader knows what it wrote), and nothing is read.
//
// n characters occupy (n + 3) / 4 words; only n bytes of the buffer are read or written.
void wf_read_chars(const int32_t* id, const int32_t* n, char* buffer);
void wf_write_chars(const int32_t* id, const int32_t* n, const char* buffer);
void wf_read_ints(const int32_t* id, const int32_t* n, int32_t* buffer);
void wf_write_ints(const int32_t* id, const int32_t* n, const int32_t* buffer);
void wf_read_words(const int32_t* id, const int32_t* n, int32_t* buffer);
void wf_write_words(const int32_t* id, const int32_t* n, const int32_t* buffer);
void wf_read_reals(const int32_t* id, const int32_t* n, double* buffer);
void wf_write_reals(const int32_t* id, const int32_t* n, const double* buffer);
void wf_read_record(const int32_t* id, const int32_t* record, int32_t* integers, double* reals);
void wf_write_record(const int32_t* id, const int32_t* record, const int32_t* integers,
                     const double* reals);
// Reads `bytes` bytes (whole words of the file, as wf_read_chars) when they lie before the
// end of the file; otherwise reads nothing, zeroes the bytes of buffer and returns false.
// For readers that handle the end of a file themselves (the slot file manager).
bool wf_read_before_end(const int32_t* id, int64_t bytes, void* buffer);
// The words from the current position to the end of its page, for reading in place: n gets
// their count. A position at the end of a page that another page follows moves on to that
// page first; at the end of the last page n is 0. The position stays where it is otherwise,
// and the words stay where they are until the file is cleared or deleted or their page is
// given back.
const int32_t* wf_view_words(const int32_t* id, int32_t* n);
// Writes n words starting at word `word` (from 1) of the record.
void wf_write_in_record(const int32_t* id, const int32_t* record, const int32_t* word, const int32_t* n,
                        const int32_t* buffer);

// ---- Skips (a count that is not positive does nothing) ----
void wf_skip_words(const int32_t* id, const int32_t* n);
void wf_skip_in_record(const int32_t* id, const int32_t* n);
void wf_skip_chars(const int32_t* id, const int32_t* n);
void wf_skip_ints(const int32_t* id, const int32_t* n);
void wf_skip_reals(const int32_t* id, const int32_t* n);

// ---- Giving memory back ----
// Frees the pages of a fixed-record file that lie before the current one, for a reader that
// goes through the file once: their words are gone. A read that reaches one of their places
// later (after a rewind or a record seek back) is a read past the end; a write there gets a
// new cleared page.
void wf_release_pages_behind(const int32_t* id);

// ---- Other ----
// Writes one line per work file in use to the system log; text may be null.
void wf_print_statistics(const char* text);
// wf_stop deletes every work file and clears the active flag; wf_start does the same and sets it.
void wf_start();
void wf_stop();
// mode 1 sets the active flag, mode 2 clears it, other modes leave it; state gets the flag.
void wf_ask_set_active(const int32_t* mode, int32_t* state);
// Discards a work file's pages and starts it again as after its first opening, rewound; with
// mode 1 a second page follows the first.
void wf_clear(const int32_t* id, const int32_t* mode);
void wf_create_stack();
