// The compiled module: the one file a successful compile leaves, named after the program
// with the extension of file type 5 (universal) or 15 (interactive). Pass 4 writes it from
// the compiler's shared state, the program symbol table and the object work file.
//
// The layout is services/module_format/module_format.h.
#pragma once

#include <cstdint>

#include "services/module_format/module_format.h"

inline constexpr int32_t MODULE_CODE_CHUNK_WORDS = 1024;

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
