// Shared by the text module's sources: the raising switch and the one way the
// module makes a new string.
#pragma once

#include <cstdint>

// True while the routines raise their errors.
bool TEXT__raising();
// A new persistent block of n + 1 bytes (n >= 0) with a zero at [n]; the caller
// fills the n bytes before it. Null only when no storage is left.
char* TEXT__alloc_string(int32_t n);
// A new persistent string of the n bytes at bytes (n >= 0), zero-terminated.
char* TEXT__new_string(const char* bytes, int32_t n);
// True when the file's code set is ISO 8859-5 and the session's code page 866: the
// only pair the 8-bit conversions change text for.
bool OM__converting_8bit();
