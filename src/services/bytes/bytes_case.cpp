// Comparisons and upper-casing under the two case rules: the ASCII rule of mcstr_
// (only a to z fold) and the locale rule of the other routines (the runtime's
// character classes of the current locale, so national letters fold too).

#include <algorithm>
#include <cctype>

#include "services/bytes/bytes.h"

namespace {

constexpr unsigned char blank = ' ';

unsigned char BYTES__upper_by_locale(unsigned char byte) {
  return std::islower(byte) ? static_cast<unsigned char>(std::toupper(byte)) : byte;
}

constexpr unsigned char BYTES__upper_ascii(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

const unsigned char* BYTES__text(const CMSG* string) {
  return reinterpret_cast<const unsigned char*>(string->text);
}

bool BYTES__any_non_blank(const unsigned char* bytes, int32_t from, int32_t to) {
  return std::any_of(bytes + from, bytes + to, [](unsigned char byte) { return byte != blank; });
}

}  // namespace

void xlsau_(const void* bytes, const int32_t* index, int32_t* value) {
  *value = BYTES__upper_by_locale(static_cast<const unsigned char*>(bytes)[*index]);
}

int32_t cmbytu_(const int32_t* n, const void* a, const int32_t* a_position, const void* b,
                const int32_t* b_position) {
  const auto* left = static_cast<const unsigned char*>(a) + (*a_position - 1);
  const auto* right = static_cast<const unsigned char*>(b) + (*b_position - 1);
  for (int32_t i = 0; i < *n; ++i) {
    const int32_t difference = BYTES__upper_by_locale(left[i]) - BYTES__upper_by_locale(right[i]);
    if (difference != 0) return difference;
  }
  return 0;
}

int32_t xlcmpu_(const int32_t* count_a, const void* a, const int32_t* a_offset, const int32_t* count_b,
                const void* b, const int32_t* b_offset) {
  if (*count_a != *count_b) return 0;
  const int32_t a_position = *a_offset + 1;
  const int32_t b_position = *b_offset + 1;
  return cmbytu_(count_a, a, &a_position, b, &b_position) == 0 ? 1 : 0;
}

int32_t mcstr_(const CMSG* a, const CMSG* b) {
  // Lengths bounded to the record, so a corrupt length never reads outside it.
  const int32_t length_a = CMSG_bounded_length(*a);
  const int32_t length_b = CMSG_bounded_length(*b);
  const int32_t common = std::min(length_a, length_b);
  const unsigned char* text_a = BYTES__text(a);
  const unsigned char* text_b = BYTES__text(b);
  for (int32_t k = 0; k < common; ++k) {
    const unsigned char left = BYTES__upper_ascii(text_a[k]);
    const unsigned char right = BYTES__upper_ascii(text_b[k]);
    if (left != right) return left > right ? 1 : -1;
  }
  // A longer string is the greater only when its tail holds a non-blank byte.
  if (length_a > common) return BYTES__any_non_blank(text_a, common, length_a) ? 1 : 0;
  if (length_b > common) return BYTES__any_non_blank(text_b, common, length_b) ? -1 : 0;
  return 0;
}

void xlsup_(const int32_t* n, int32_t* array, const int32_t* word_offset, int32_t* status) {
  auto* bytes = reinterpret_cast<unsigned char*>(array + *word_offset);
  for (int32_t i = 0; i < *n; ++i) bytes[i] = BYTES__upper_by_locale(bytes[i]);
  *status = 0;
}
