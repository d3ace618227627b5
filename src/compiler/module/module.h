// The compiled module: the one file a successful compile leaves, named after the program
// with the extension of file type 5 (universal) or 15 (interactive). Pass 4 writes it from
// the compiler's shared state, the program symbol table and the object work file.
//
// Layout: a 16-bit revision, then 32-bit words (so from byte 2 on, unaligned), all
// little-endian:
//   PROC flag; program size; data size; symbol-section size (7 x symbols + 1);
//   the argument section: n, then (type, size) of dummy arguments 1..n;
//   the call table (compiler_state.call_table, word 1 its entry count);
//   the label section: nlab, then the code address of labels 1..nlab;
//   the object records (object_record.h), ending with the end record;
//   the symbol count, then per symbol an 8-byte name (6 characters, 2 zero bytes), type,
//   dim1, dim2, dim3 and address (-2k - 1 for dummy argument k).
#pragma once

#include <cstdint>

inline constexpr int32_t MODULE_TYPE_UNIVERSAL = 5;
inline constexpr int32_t MODULE_TYPE_INTERACTIVE = 15;
// The longest character data of a string's data records (kinds 27, 28, 29 and 31): the
// linker refuses a module with longer ones as bad.
inline constexpr int32_t MODULE_STRING_LENGTH_MAXIMUM = 132;
inline constexpr int32_t MODULE_ARGUMENT_MAXIMUM = 25;
inline constexpr int32_t MODULE_CALL_TABLE_MAXIMUM = 1000;  // words, count word included
inline constexpr int32_t MODULE_SYMBOL_RECORD_WORDS = 7;
inline constexpr int32_t MODULE_CODE_CHUNK_WORDS = 100;

// The module file being written. status keeps the first failed write's status (0 while
// every write succeeded); nothing more is written after one failed.
struct MODULE_output {
  int32_t channel;
  int32_t status;
};

// Pass 4: creates (or replaces) the module, type 15 when interactive_flag is 1 (which goes
// back to 0), else 5, and lists "UNIVERSAL LINK FILE" or "INTERACTIVE LINK FILE" and an
// empty line. status: the last listing write's (0, or 1 when the listing failed); the
// negative status of a failed create, write or close, in which case nothing is listed and
// an old module of that name stays as it was.
void module_write(int32_t* status);

// The sections in file order, and those built here rather than copied.
void module_write_records(MODULE_output* output);
void module_write_arguments(MODULE_output* output);
void module_write_labels(MODULE_output* output);
// The object work file from its start up to compiler_state.object_end.
void module_write_code(MODULE_output* output);
void module_write_symbols(MODULE_output* output);
