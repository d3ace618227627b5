// By-reference helpers of the compiler and the linker: integer division with
// remainder, bit fields in arrays of 32-bit words, and byte-range comparison.
// Every argument is passed by pointer.
#pragma once

#include <cstdint>

// quotient = a / b truncated towards zero, remainder = a - quotient * b.
// A zero divisor gives quotient 0 and remainder a; INT32_MIN / -1 gives
// INT32_MIN and 0.
void idiv1_(const int32_t* a, const int32_t* b, int32_t* quotient, int32_t* remainder);

// Bit offset k (unsigned) lies in word k / 32 at bit k % 32, bit 0 being the
// least significant. A field never spans two words: a width reaching past the
// top of its word is cut there.
void mbtin_(int32_t* array, const int32_t* bit_offset, const int32_t* width, const int32_t* value);
int32_t mbtout_(const int32_t* array, const int32_t* bit_offset, const int32_t* width);

// The difference a[i + k] - b[j + k] (bytes 0 to 255, starts counted from 1)
// of the first unequal pair over n bytes; 0 when all are equal or n <= 0.
int32_t cmbyt_(const int32_t* n, const void* a, const int32_t* i, const void* b, const int32_t* j);
