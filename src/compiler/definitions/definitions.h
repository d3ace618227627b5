// The language definitions file: file number 8 of the slot file manager (the file that
// KORA_08_FILE names), read on slot 13 and never written. It holds the language itself:
//
//   (0, 0)        4 header words; words 1 and 2 are the (block, word) position of the
//                 grammar directory
//   (0, 4)        symbol records of 8 words: type, value, class, dim2, dim3 and a 12-byte
//                 name (the first 6 bytes count), until a record whose type is -1
//   directory     one word that is skipped, then the 200-word grammar directory
//   elsewhere     the grammar programs that the directory and the entries point to
//
// Words are 32-bit little-endian. A file that ends inside what it announces, or whose
// directory position is not a position of the file, is a bad file: the compile gets the
// status CFI_BAD_FORMAT, never zeros read as if they were records.
#pragma once

#include <cstdint>

#include "compiler/state/compiler_state.h"

// Classes whose records become symbols: bits 1 and 4 (4 holds the EDA and GPA symbols).
inline constexpr int32_t DEFINITIONS_CLASS_MASK = 18;
inline constexpr int32_t DEFINITIONS_RECORD_END = -1;  // type word that ends the records
inline constexpr int32_t DEFINITIONS_HEADER_WORDS = 4;
inline constexpr int32_t DEFINITIONS_RECORD_WORDS = 8;
inline constexpr int32_t DEFINITIONS_DIRECTORY_WORDS = 200;  // 100 (block, word) pairs

// The once-per-run load, for the start of every program's pass 1. The first call of a run
// (definitions_loaded 0) fills the definitions table from the file and closes slot 13. When
// the file cannot be opened, or is bad, the listing gets the reason, the table stays empty
// and status is negative; every later program of the run gets the same line and status,
// so none is compiled against an empty table. Otherwise status is 0 (a table overflow is
// compile error 105 and leaves the first 3640 entries).
void definitions_load(int32_t* status);

// Reads the symbol records of the file open on slot 13 into the definitions table, taking
// the records whose class has its bit set in *class_mask. status: 0, or CFI_BAD_FORMAT
// when the file ends before the end record.
void symtab_load_definitions(const int32_t* class_mask, int32_t* status);

// The start of pass 3: opens file 8 on slot 13 (a slot that is still open keeps its
// channel; it then stays open to the end of the run) and reads the grammar directory.
// status: 0; the open's negative status; or CFI_BAD_FORMAT for a bad file, with the
// directory all zeros and the listing told (definitions_report_unreadable).
void definitions_read_directory(int32_t* directory, int32_t* status);

// The listing line for a definitions file that does not hold what it announces.
void definitions_report_unreadable();
