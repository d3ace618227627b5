#pragma once
// By-reference byte, bit, bit-field and word helpers: the primitive operations on
// the packed data (characters and bit sets inside int32 arrays) of the compiler and
// the linker. Every argument is passed by address. Byte positions count from 0
// unless a routine says otherwise. No routine checks indexes or counts against the
// arrays passed: the callers keep them in range.

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// Word moves, lowest address first; n <= 0 copies nothing.
void movi_(const int32_t* n, const int32_t* source, int32_t* destination);
void movl_(const int32_t* n, const int32_t* source, int32_t* destination);
void movf_(const int32_t* n, const double* source, double* destination);

// Byte moves. movch_ copies one byte at a time, lowest address first, so a copy
// towards higher addresses inside one array repeats the first bytes (intended).
void movch_(const int32_t* n, const void* source, const int32_t* source_offset, void* destination,
            const int32_t* destination_offset);
void movbl_(const int32_t* n, void* bytes);
void movblx_(const int32_t* n, void* bytes, const int32_t* offset);

// Single bytes: store the low byte of *value; load a byte as 0 to 255.
void xlas_(void* bytes, const int32_t* index, const int32_t* value);
void bytst_(void* bytes, const int32_t* index, const int32_t* value);
void xlsa_(const void* bytes, const int32_t* index, int32_t* value);
void bytld_(const void* bytes, const int32_t* index, int32_t* value);
// As xlsa_, upper-cased by the current locale.
void xlsau_(const void* bytes, const int32_t* index, int32_t* value);

// Bit sets: bit n lives in word n / 32 (unsigned) at bit n % 32.
void mbtst_(int32_t* bits, const int32_t* n);
void mbtcl_(int32_t* bits, const int32_t* n);
int32_t mbtts_(const int32_t* bits, const int32_t* n);

// Bit fields of one word; position 0 is the least significant bit, widths 0 to 32.
// ibin_: the word with the low *width bits of *value inserted at *position (32 or
// more is taken as 31); the width is cut to 32 - position.
int32_t ibin_(const int32_t* word, const int32_t* position, const int32_t* width, const int32_t* value);
// ibex_: the field at *position of *width bits (width cut to 32 - position); a
// position of 32 or more gives 0. ibex42_ first turns a width above 31 into 32.
int32_t ibex_(const int32_t* word, const int32_t* position, const int32_t* width);
int32_t ibex42_(const int32_t* word, const int32_t* position, const int32_t* width);
int32_t lor_(const int32_t* a, const int32_t* b);
int32_t land_(const int32_t* a, const int32_t* b);

// Comparisons. cmbytu_ compares *n bytes from a[*a_position - 1] and
// b[*b_position - 1] (positions from 1) upper-cased by the current locale and gives
// the difference of the first pair that differs, else 0. xlcmpu_ gives 1 when both
// counts agree and the bytes (offsets from 0) compare equal, else 0.
int32_t cmbytu_(const int32_t* n, const void* a, const int32_t* a_position, const void* b,
                const int32_t* b_position);
int32_t xlcmpu_(const int32_t* count_a, const void* a, const int32_t* a_offset, const int32_t* count_b,
                const void* b, const int32_t* b_offset);
// -1, 0 or 1, folding only the letters a to z; the longer string is the greater
// when its tail holds any byte that is not a blank.
int32_t mcstr_(const CMSG* a, const CMSG* b);
// Upper-cases by the current locale, in place, *n bytes from byte 4 * *word_offset.
void xlsup_(const int32_t* n, int32_t* array, const int32_t* word_offset, int32_t* status);

// Appending. mpak_ stores the non-blank bytes of the first *n field bytes at
// destination[*position], advancing *position. mcat_ appends *n bytes; result 0.
void mpak_(const char* field, const int32_t* n, void* destination, int32_t* position);
int32_t mcat_(const int32_t* n, const char* field, void* destination, int32_t* position);

// Counted string and a field cut at its first blank or zero byte (at most *n bytes).
void xltc_(const char* field, const int32_t* n, CMSG* result);
// Field of *n bytes: blanks, then min(length, *n) characters of the counted string.
void xlct_(const CMSG* source, const int32_t* n, char* field);
