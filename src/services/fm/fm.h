// Slot file manager: the compiler's and the linker's working files.
//
// Files are named by a number 1 to 64 and worked on through slots 1 to 30. The unit table
// of the run-wide state (services/state/state.h, filled by vant_init) says which numbers are
// in-memory work files; any other number is the operating-system file that the variable
// "KORA_%02d_FILE" names. One set of routines serves both kinds: open a slot, read, write and
// skip bytes, 32-bit words and 8-byte reals, ask and set the position as a (block, word) pair
// of 512-word blocks, and close.
//
// By-reference family: every argument by pointer. The unused name of the opening routines is
// a blank-padded field whose length comes last, by value. Slot and file numbers are not
// checked: keeping them in range is the caller's part.
//
// Failures: opening an operating-system file reports its status in the result. Transfers,
// skips and positioning of operating-system files, and reads of work files, leave their
// status in a shared status word (fm_ftn_ask_status); a failed read also zeroes its
// destination. A read past the end of a work file (the end of its last page) fails so, with
// the end-of-file status. Other work-file failures are raised by the work-file module. Work
// files need the storage manager started.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// A position: the word offset in the file is block * 512 + word.
struct FM_position {
  int32_t block;
  int32_t word;
};

// Opening modes.
inline constexpr int32_t FM_MODE_READ = 1;
inline constexpr int32_t FM_MODE_REPLACE = 2;  // create, or replace the old file at the close
inline constexpr int32_t FM_MODE_UPDATE = 3;

// result: an operating-system file's size in units of 1024 bytes, or the failure status
// (the slot then stays as it was); left alone for a work file. A slot still open on an
// operating-system file keeps its channel.
void fm_ftn_open(const int32_t* slot, const int32_t* file_number, const char* name, const int32_t* mode,
                 int32_t* result, int32_t name_length);
// As fm_ftn_open, except that an existing work file is kept only with records of exactly one
// block, an operating-system file is opened for update unless mode is FM_MODE_READ, and
// combined receives 2 * r + mode.
void fm_ftn_open_status(const int32_t* slot, const int32_t* file_number, const char* name,
                        const int32_t* mode, const int32_t* r, int32_t* combined, int32_t* result,
                        int32_t name_length);
// The specification of the operating-system file that a file number names: the value of its
// variable, else the file that came with the program; empty when there is neither. 0, or
// the file layer's status when the value is too long for a specification.
int32_t FM_ask_os_file_spec(int32_t file_number, CMSG* spec);
// Opens the work file of the file number into the slot; id receives its work-file id.
void fm_ftn_find_work_file(const int32_t* slot, const int32_t* file_number, int32_t* id);
// A work file keeps its data and result becomes 1; an operating-system file is closed and
// kept, and result is left alone. The slot is closed (-1) afterwards.
void fm_ftn_close(const int32_t* slot, int32_t* result);

void fm_ftn_ask_position(const int32_t* slot, FM_position* position);
void fm_ftn_set_position(const int32_t* slot, const FM_position* position);
// Moves to record n of fixed length L words: word offset (n - 1) * L.
void fm_ftn_set_record(const int32_t* slot, const int32_t* record_length, const int32_t* record);

// Transfers continue at the current position. Bytes take whole words of the file: n bytes
// move the position by (n + 3) / 4 words; only n bytes of the buffer are read or written, and
// a last partial word is written padded with zero bytes.
void fm_ftn_read_bytes(const int32_t* slot, const int32_t* n, void* buffer);
void fm_ftn_read_words(const int32_t* slot, const int32_t* n, int32_t* buffer);
void fm_ftn_read_doubles(const int32_t* slot, const int32_t* n, double* buffer);
void fm_ftn_write_bytes(const int32_t* slot, const int32_t* n, const void* buffer);
void fm_ftn_write_words(const int32_t* slot, const int32_t* n, const int32_t* buffer);
void fm_ftn_write_doubles(const int32_t* slot, const int32_t* n, const double* buffer);
// A work file's words from the position to the end of its page, to be read in place
// (wf_view_words; a skip takes them); null, with n 0, on an operating-system file.
const int32_t* fm_ftn_view_words(const int32_t* slot, int32_t* n);
// A work file gives back the memory of its pages before the one at the position, for a reader
// that never comes back to them (wf_release_pages_behind); an operating-system file is left
// as it is.
void fm_ftn_release_behind(const int32_t* slot);
// Skip (n + 3) / 4 words, n words, 2n words.
void fm_ftn_skip_bytes(const int32_t* slot, const int32_t* n);
void fm_ftn_skip_words(const int32_t* slot, const int32_t* n);
void fm_ftn_skip_doubles(const int32_t* slot, const int32_t* n);

// The shared status word: the file-layer status of the last operation on an
// operating-system file or of the last read of a work file (0 or more is success; -23
// after a read past the end).
void fm_ftn_ask_status(int32_t* status);

// Tests: every slot's kind and the status word as at start-up (the slot table itself is the
// run-wide state's, reset by vant_init).
void FM__reset_module();
