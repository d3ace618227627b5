// Word and byte moves and single-byte access.

#include <cstring>

#include "services/bytes/bytes.h"

namespace {

// Moves words, doubles and bytes through one ascending loop, and loads or stores single bytes as
// unsigned values. The offset forms first turn base and offset into an address and then share the
// code of the plain forms, so overlap behaves alike for each element type.
constexpr unsigned char blank = ' ';

// Forward copy, lowest address first. Deliberately not memmove: an overlapping
// copy towards higher addresses must repeat the first elements, as callers expect.
template <class T>
void BYTES__copy_forward(int32_t n, const T* source, T* destination) {
  for (int32_t i = 0; i < n; ++i) destination[i] = source[i];
}

}  // namespace

void movi_(const int32_t* n, const int32_t* source, int32_t* destination) {
  BYTES__copy_forward(*n, source, destination);
}

void movl_(const int32_t* n, const int32_t* source, int32_t* destination) {
  BYTES__copy_forward(*n, source, destination);
}

void movf_(const int32_t* n, const double* source, double* destination) {
  BYTES__copy_forward(*n, source, destination);
}

void movch_(const int32_t* n, const void* source, const int32_t* source_offset, void* destination,
            const int32_t* destination_offset) {
  // With n = 4, source offset 0 and destination offset 1 in one array holding ABCDE, each step
  // reads the byte just written, and the array ends as AAAAA.
  BYTES__copy_forward(*n, static_cast<const unsigned char*>(source) + *source_offset,
                      static_cast<unsigned char*>(destination) + *destination_offset);
}

void movbl_(const int32_t* n, void* bytes) {
  // A negative count must stop here, since the cast to size_t would turn it into a huge length.
  if (*n > 0) std::memset(bytes, blank, static_cast<std::size_t>(*n));
}

void movblx_(const int32_t* n, void* bytes, const int32_t* offset) {
  movbl_(n, static_cast<unsigned char*>(bytes) + *offset);
}

void xlas_(void* bytes, const int32_t* index, const int32_t* value) {
  // The cast keeps the value modulo 256: 321 stores 65 and -1 stores 255.
  static_cast<unsigned char*>(bytes)[*index] = static_cast<unsigned char>(*value);
}

void bytst_(void* bytes, const int32_t* index, const int32_t* value) { xlas_(bytes, index, value); }

void xlsa_(const void* bytes, const int32_t* index, int32_t* value) {
  *value = static_cast<const unsigned char*>(bytes)[*index];
}

void bytld_(const void* bytes, const int32_t* index, int32_t* value) { xlsa_(bytes, index, value); }
