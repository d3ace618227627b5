// Converters between counted strings, blank-padded character fields and plain
// byte arrays (the by-reference family).

#include <algorithm>
#include <cstring>

#include "services/cmsg/cmsg.h"

namespace {

constexpr char blank = ' ';

// Blanks `count` bytes, then copies min(count, field length) bytes of the field
// over them: the shape of every field copy below.
void CMSG__fill_from_field(char* bytes, int32_t count, const char* field, int32_t field_length) {
  if (count <= 0) return;
  std::memset(bytes, blank, static_cast<std::size_t>(count));
  const int32_t copied = std::min(count, field_length);
  if (copied > 0) std::memcpy(bytes, field, static_cast<std::size_t>(copied));
}

}  // namespace

void cmsg_ftn_convert_char_to_cmsg_(const char* field, const int32_t* maximum, CMSG* destination,
                                    int32_t field_length) {
  if (*maximum > 0) std::memset(destination->text, blank, static_cast<std::size_t>(*maximum));
  int32_t n = std::min(field_length, *maximum);
  while (n > 0 && field[n - 1] == blank) --n;
  n = std::max(n, 0);
  destination->length = n;
  std::memcpy(destination->text, field, static_cast<std::size_t>(n));
}

void cmsg_ftn_convert_cmsg_to_char_(const CMSG* source, char* field, int32_t field_length) {
  CMSG__fill_from_field(field, field_length, source->text, source->length);
}

void xlcs_(const char* field, const int32_t* count, void* bytes, int32_t field_length) {
  if (*count <= 0) return;
  auto* out = static_cast<char*>(bytes);
  const int32_t copied = std::clamp(field_length, 0, *count);
  std::memcpy(out, field, static_cast<std::size_t>(copied));
  std::memset(out + copied, 0, static_cast<std::size_t>(*count - copied));
}

void cmsg_ftn_convert_char_to_int_(const int32_t* count, const char* field, void* bytes,
                                   int32_t field_length) {
  CMSG__fill_from_field(static_cast<char*>(bytes), *count, field, field_length);
}
