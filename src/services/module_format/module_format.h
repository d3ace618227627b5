// The compiled module: the file the compiler writes and the linker reads. Layout: a
// 16-bit revision, then 32-bit words (so from byte 2 on, unaligned), all little-endian:
//   PROC flag; program size; data size; symbol-section size (7 x symbols + 1);
//   the argument section: n, then (type, size) of dummy arguments 1..n;
//   the call table (word 1 its entry count);
//   the label section: nlab, then the code address of labels 1..nlab;
//   the object records (object_record.h), ending with the end record;
//   the symbol count, then per symbol an 8-byte name (6 characters, 2 zero bytes), type,
//   dim1, dim2, dim3 and address (-2k - 1 for dummy argument k).
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// File types of a module: universal and interactive; and of the source it is compiled from
// (.ves).
inline constexpr int32_t MODULE_TYPE_UNIVERSAL = 5;
inline constexpr int32_t MODULE_TYPE_INTERACTIVE = 15;
inline constexpr int32_t MODULE_SOURCE_TYPE = 55;

// The revision the compiler writes into a module and the linker into the executable.
inline constexpr int32_t MODULE_REVISION = 6;

// The longest text of a module, a name or the character data of a string's data records
// (kinds 27, 28, 29 and 31): the linker refuses a module with longer ones as bad.
inline constexpr int32_t MODULE_STRING_LENGTH_MAXIMUM = L_SPEC;
inline constexpr int32_t MODULE_ARGUMENT_MAXIMUM = 25;
inline constexpr int32_t MODULE_CALL_TABLE_MAXIMUM = 1000;  // words, count word included
inline constexpr int32_t MODULE_SYMBOL_RECORD_WORDS = 7;
