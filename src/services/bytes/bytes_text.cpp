// Appending text to byte arrays, and counted strings to and from fields cut at
// their first blank.

#include <cstring>

#include "services/bytes/bytes.h"
#include "services/cmsg/cmsg.h"

// Appends field bytes at a position the caller holds, moving it past what was stored, and converts
// between fields and counted strings.
void mpak_(const char* field, const int32_t* n, void* destination, int32_t* position) {
  auto* out = static_cast<char*>(destination);
  for (int32_t i = 0; i < *n; ++i) {
    if (field[i] != ' ') out[(*position)++] = field[i];
  }
}

int32_t mcat_(const int32_t* n, const char* field, void* destination, int32_t* position) {
  const int32_t from_start = 0;
  movch_(n, field, &from_start, destination, position);
  *position += *n;
  return 0;
}

void xltc_(const char* field, const int32_t* n, CMSG* result) {
  // The count is tested before the byte, so nothing past the field is read. The field "AB CD" with
  // n = 5 stops at index 2 and gives "AB".
  int32_t length = 0;
  while (length < *n && field[length] != ' ' && field[length] != '\0') ++length;
  result->length = length;
  std::memcpy(result->text, field, static_cast<std::size_t>(length));
}

void xlct_(const CMSG* source, const int32_t* n, char* field) {
  cmsg_ftn_convert_cmsg_to_char_(source, field, *n);
}
