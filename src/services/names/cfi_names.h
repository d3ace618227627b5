// Numbered name services: checking and transforming file specifications (validate,
// expand, add or strip a type's extension, split, merge, simple name, utility
// directory, unique names, type of a file on disk), and the four-character names of
// file types and data representations.
//
// By-reference family: every argument by pointer, the status last (0 or more success,
// negative a file-layer status). Specifications are counted strings of at most L_SPEC
// characters; a name component has at most 30. File types are taken modulo 1000.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// Statuses of these routines besides those of the name resolver and
// CFI_FILESPEC_TOO_LONG (cfi.h).
inline constexpr int32_t CFI_NAME_TOO_LONG = -171;           // "Filename out of range"
inline constexpr int32_t CFI_UNKNOWN_REPRESENTATION = -182;  // "Illegal format"

// Validation: 0 valid; fm1802_ also 1 for a wildcard pattern; negative invalid.
void fm1800_(const CMSG* spec, const int32_t* type, int32_t* status);
void fm1801_(const CMSG* spec, const int32_t* type, int32_t* status);  // empty allowed
void fm1802_(const CMSG* spec, const int32_t* type, int32_t* status);  // wildcards allowed

// True when name is one name component (1 to 30 characters, no directory part) that is
// a valid name of the type: a name that can be looked for in any directory, such as the
// subprogram name of a CALL.
bool CFI_is_name_component(const CMSG* name, int32_t type);

// Type of an existing file (100 for a directory); file_type is left alone on failure.
void fm1810_(const CMSG* spec, const int32_t* type, int32_t* file_type, int32_t* status);
// A new unique file name.
void fm1811_(CMSG* name, int32_t* status);

// Full specification with the type's extension: fm1820_ passes the resolver's result
// on, fm1821_ gives 0 on success.
void fm1820_(const CMSG* spec, const int32_t* type, CMSG* full, int32_t* status);
void fm1821_(const CMSG* spec, const int32_t* type, CMSG* full, int32_t* status);
void fm1830_(const CMSG* spec, const int32_t* type, CMSG* result, int32_t* status);  // add extension
void fm1831_(const CMSG* spec, const int32_t* type, CMSG* result, int32_t* status);  // strip extension
// The name placed in the utility directory.
void fm1840_(const CMSG* name, const int32_t* type, CMSG* result, int32_t* status);
// The simple name: no directory, no extension.
void fm1850_(const CMSG* spec, const int32_t* type, CMSG* name, int32_t* status);
// Directory and name merged, with the type's extension.
void fm1860_(const CMSG* dir, const int32_t* type, const CMSG* name, CMSG* result, int32_t* status);
// Specification split into directory and name.
void fm1861_(const CMSG* spec, const int32_t* type, CMSG* dir, CMSG* name, int32_t* status);

// Type names. name is exactly 4 characters, not terminated.
void fm1870_(const int32_t* type, char* name);
void fm1871_(const char* name, int32_t* type);
// Class of a type plus one: 1 binary, 2 text, 3 directory or volume; 0 outside 0..128.
void fm1872_(const int32_t* type, int32_t* file_class);

// Representation names. fm1873_ writes 4 characters and a zero byte.
void fm1873_(const int32_t* representation, char* name);
void fm1874_(const CMSG* name, int32_t* representation, int32_t* status);
