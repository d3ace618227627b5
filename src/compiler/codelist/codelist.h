// Code listings (listing mode 2): the intermediate code of each statement as pass 2 writes
// it, and the whole object work file, record by record, before pass 4 writes the module.
#pragma once

#include <cstdint>

inline constexpr int32_t LISTING_MODE_CODE = 2;

// Pass 4: lists the object work file from its start up to compiler_state.object_end. When a
// listing write fails, the object work file is closed and the error count set to 1, so
// that no module is written.
void codelist_object_listing();
// Pass 2, after a statement: its instructions, read again from the statement's start, as
// tokens on lines of at most 52 characters. A failed write counts error 102.
void codelist_statement_listing();
