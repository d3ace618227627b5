// By-reference division, bit-field and byte-compare helpers.
#include "core/mach/mach_words.h"

namespace {

constexpr uint32_t WORD_BITS = 32;

uint32_t field_mask(uint32_t width) { return width >= WORD_BITS ? ~0u : (1u << width) - 1; }

struct field {
  uint32_t word;   // index of the word holding the field
  uint32_t shift;  // position of its lowest bit
  uint32_t mask;   // its width's mask, not yet shifted
};

// The width is cut so that the field ends at the top of its word.
field locate_field(int32_t bit_offset, int32_t width) {
  const auto offset = static_cast<uint32_t>(bit_offset);
  const uint32_t shift = offset % WORD_BITS;
  uint32_t bits = static_cast<uint32_t>(width);
  if (bits > WORD_BITS - shift) bits = WORD_BITS - shift;
  return {offset / WORD_BITS, shift, field_mask(bits)};
}

}  // namespace

void idiv1_(const int32_t* a, const int32_t* b, int32_t* quotient, int32_t* remainder) {
  if (*b == 0) {
    *quotient = 0;
    *remainder = *a;
  } else if (*b == -1) {
    // Also covers INT32_MIN / -1, whose quotient does not fit: it stays INT32_MIN.
    *quotient = static_cast<int32_t>(0u - static_cast<uint32_t>(*a));
    *remainder = 0;
  } else {
    *quotient = *a / *b;
    *remainder = *a % *b;
  }
}

void mbtin_(int32_t* array, const int32_t* bit_offset, const int32_t* width, const int32_t* value) {
  const field f = locate_field(*bit_offset, *width);
  const uint32_t placed = f.mask << f.shift;
  const auto word = static_cast<uint32_t>(array[f.word]);
  const uint32_t bits = (static_cast<uint32_t>(*value) & f.mask) << f.shift;
  array[f.word] = static_cast<int32_t>((word & ~placed) | bits);
}

int32_t mbtout_(const int32_t* array, const int32_t* bit_offset, const int32_t* width) {
  const field f = locate_field(*bit_offset, *width);
  return static_cast<int32_t>((static_cast<uint32_t>(array[f.word]) >> f.shift) & f.mask);
}

int32_t cmbyt_(const int32_t* n, const void* a, const int32_t* i, const void* b, const int32_t* j) {
  const auto* left = static_cast<const unsigned char*>(a) + (*i - 1);
  const auto* right = static_cast<const unsigned char*>(b) + (*j - 1);
  for (int32_t k = 0; k < *n; ++k) {
    if (left[k] != right[k]) return static_cast<int32_t>(left[k]) - static_cast<int32_t>(right[k]);
  }
  return 0;
}
