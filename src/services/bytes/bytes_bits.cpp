// Bit sets and bit fields of int32 words. All shifting is done on unsigned words,
// and no shift is ever by 32 or more.

#include "services/bytes/bytes.h"

namespace {

constexpr uint32_t bits_per_word = 32;

// 2^width - 1 for widths 0 to 32; a width of 32 gives all bits without shifting
// by 32, a width of 0 or less gives none.
constexpr uint32_t BYTES__field_mask(int32_t width) {
  if (width <= 0) return 0;
  if (width >= static_cast<int32_t>(bits_per_word)) return ~uint32_t{0};
  return (uint32_t{1} << width) - 1;
}

// The mask of a field at `position` (below 32), its width cut to 32 - position.
constexpr uint32_t BYTES__cut_field_mask(uint32_t position, int32_t width) {
  const auto room = static_cast<int32_t>(bits_per_word - position);
  return BYTES__field_mask(width < room ? width : room);
}

uint32_t BYTES__word_index(const int32_t* n) { return static_cast<uint32_t>(*n) / bits_per_word; }

uint32_t BYTES__bit(const int32_t* n) {
  return uint32_t{1} << (static_cast<uint32_t>(*n) % bits_per_word);
}

// The word of bit n of a set, as unsigned bits.
uint32_t& BYTES__set_word(int32_t* bits, const int32_t* n) {
  return reinterpret_cast<uint32_t&>(bits[BYTES__word_index(n)]);
}

}  // namespace

void mbtst_(int32_t* bits, const int32_t* n) { BYTES__set_word(bits, n) |= BYTES__bit(n); }

void mbtcl_(int32_t* bits, const int32_t* n) { BYTES__set_word(bits, n) &= ~BYTES__bit(n); }

int32_t mbtts_(const int32_t* bits, const int32_t* n) {
  return (static_cast<uint32_t>(bits[BYTES__word_index(n)]) & BYTES__bit(n)) != 0 ? 1 : 0;
}

int32_t ibin_(const int32_t* word, const int32_t* position, const int32_t* width, const int32_t* value) {
  uint32_t at = static_cast<uint32_t>(*position);
  if (at >= bits_per_word) at = bits_per_word - 1;
  const uint32_t mask = BYTES__cut_field_mask(at, *width);
  const uint32_t kept = static_cast<uint32_t>(*word) & ~(mask << at);
  return static_cast<int32_t>(kept | ((static_cast<uint32_t>(*value) & mask) << at));
}

int32_t ibex_(const int32_t* word, const int32_t* position, const int32_t* width) {
  const auto at = static_cast<uint32_t>(*position);
  if (at >= bits_per_word) return 0;
  return static_cast<int32_t>((static_cast<uint32_t>(*word) >> at) & BYTES__cut_field_mask(at, *width));
}

int32_t ibex42_(const int32_t* word, const int32_t* position, const int32_t* width) {
  const int32_t widened =
      static_cast<uint32_t>(*width) > bits_per_word - 1 ? static_cast<int32_t>(bits_per_word) : *width;
  return ibex_(word, position, &widened);
}

int32_t lor_(const int32_t* a, const int32_t* b) { return *a | *b; }

int32_t land_(const int32_t* a, const int32_t* b) { return *a & *b; }
