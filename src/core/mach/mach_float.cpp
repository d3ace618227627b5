// Conversion of single and double floats between the IEEE, VAX (F and D) and
// IBM hexadecimal formats. An item is decoded into sign, binary exponent and
// a mantissa with its leading 1 explicit, then encoded in the target format
// with the fraction truncated. All the work is integer arithmetic on the bit
// patterns, so no floating-point exception can arise from foreign bytes.
#include <bit>
#include <cstring>
#include <utility>

#include "core/error/error.h"
#include "core/mach/mach.h"
#include "core/mach/mach_conversion_internal.h"

namespace {

constexpr uint64_t HIDDEN_BIT = uint64_t{1} << 63;
constexpr int32_t VAX_EXPONENT_BIAS = 129;  // value = 1.f x 2^(e - 129)
constexpr int32_t IBM_EXPONENT_BIAS = 64;   // value = 0.f x 16^(e - 64)
constexpr int32_t IBM_EXPONENT_MAX = 127;
constexpr int32_t VAX_EXPONENT_MAX = 255;

// value = (-1)^negative x (mantissa / 2^63) x 2^exponent; mantissa has bit 63 set.
struct decoded {
  bool zero;
  bool negative;
  int32_t exponent;
  uint64_t mantissa;
};

constexpr decoded ZERO{true, false, 0, 0};

// Bit layout of one format at one item size: sign on top, then the exponent,
// then the fraction.
struct layout {
  int total_bits;
  int exponent_bits;
  int fraction_bits;
};

constexpr layout IEEE_FLOAT{32, 8, 23};
constexpr layout IEEE_DOUBLE{64, 11, 52};
constexpr layout VAX_F{32, 8, 23};
constexpr layout VAX_D{64, 8, 55};
constexpr layout IBM_FLOAT{32, 7, 24};
constexpr layout IBM_DOUBLE{64, 7, 56};

uint64_t low_bits(int count) { return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

bool sign_of(uint64_t bits, const layout& l) { return (bits >> (l.total_bits - 1)) & 1; }
int32_t exponent_of(uint64_t bits, const layout& l) {
  return static_cast<int32_t>((bits >> l.fraction_bits) & low_bits(l.exponent_bits));
}
uint64_t fraction_of(uint64_t bits, const layout& l) { return bits & low_bits(l.fraction_bits); }

uint64_t assemble(bool negative, int32_t exponent, uint64_t fraction, const layout& l) {
  return (uint64_t{negative} << (l.total_bits - 1)) |
         (static_cast<uint64_t>(exponent) << l.fraction_bits) | fraction;
}

// A 1.f mantissa from an f of the given width, and back with truncation.
uint64_t mantissa_from_fraction(uint64_t fraction, int width) {
  return HIDDEN_BIT | (fraction << (63 - width));
}
uint64_t fraction_from_mantissa(uint64_t mantissa, int width) {
  return (mantissa & ~HIDDEN_BIT) >> (63 - width);
}

// ---- Byte layouts --------------------------------------------------------
// IEEE items are in a representation's byte order, IBM items big-endian, and
// VAX items 16-bit little-endian words with the most significant word first.

uint64_t read_ordered(const unsigned char* item, std::size_t size, bool big_endian) {
  uint64_t bits = 0;
  for (std::size_t i = 0; i < size; ++i) bits = (bits << 8) | item[big_endian ? i : size - 1 - i];
  return bits;
}

void write_ordered(unsigned char* item, std::size_t size, bool big_endian, uint64_t bits) {
  for (std::size_t i = 0; i < size; ++i) {
    item[big_endian ? size - 1 - i : i] = static_cast<unsigned char>(bits);
    bits >>= 8;
  }
}

// Swapping the bytes of every 16-bit word turns the VAX layout into a big-endian one.
void swap_word_bytes(unsigned char* item, std::size_t size) {
  for (std::size_t i = 0; i + 1 < size; i += 2) std::swap(item[i], item[i + 1]);
}

uint64_t read_vax(const unsigned char* item, std::size_t size) {
  unsigned char copy[8];
  std::memcpy(copy, item, size);
  swap_word_bytes(copy, size);
  return read_ordered(copy, size, true);
}

void write_vax(unsigned char* item, std::size_t size, uint64_t bits) {
  write_ordered(item, size, true, bits);
  swap_word_bytes(item, size);
}

// ---- Decoding ------------------------------------------------------------

const char* kind_name(std::size_t size) { return size == sizeof(double) ? "double" : "float"; }

decoded decode_ieee(uint64_t bits, const layout& l) {
  const int32_t exponent = exponent_of(bits, l);
  if (exponent == 0) return ZERO;  // zeros and subnormal numbers
  if (exponent == static_cast<int32_t>(low_bits(l.exponent_bits))) {
    ERROR_note(__FILE__, __LINE__, "IEEE Infinity and NaN not supported");
    return ZERO;
  }
  const int32_t bias = static_cast<int32_t>(low_bits(l.exponent_bits - 1));
  return {false, sign_of(bits, l), exponent - bias,
          mantissa_from_fraction(fraction_of(bits, l), l.fraction_bits)};
}

decoded decode_vax(uint64_t bits, const layout& l) {
  const int32_t exponent = exponent_of(bits, l);
  if (exponent == 0) {
    if (l.total_bits == 64 && sign_of(bits, l)) {
      ERROR_note(__FILE__, __LINE__, "Invalid VAX D number - reserved operand");
    }
    return ZERO;
  }
  return {false, sign_of(bits, l), exponent - VAX_EXPONENT_BIAS,
          mantissa_from_fraction(fraction_of(bits, l), l.fraction_bits)};
}

decoded decode_ibm(uint64_t bits, const layout& l) {
  const uint64_t fraction = fraction_of(bits, l);
  if (fraction == 0) return ZERO;
  // 0.f with its first bit at bit 63; normalising to 1.f shifts left by one
  // more than its leading zeros.
  const uint64_t point_fraction = fraction << (64 - l.fraction_bits);
  const int leading_zeros = std::countl_zero(point_fraction);
  return {false, sign_of(bits, l), 4 * (exponent_of(bits, l) - IBM_EXPONENT_BIAS) - (leading_zeros + 1),
          point_fraction << leading_zeros};
}

decoded decode(const unsigned char* item, std::size_t size, const MACH_representation& source,
               int32_t format) {
  const bool is_double = size == sizeof(double);
  switch (format) {
    case MACH_FLOAT_IEEE:
      return decode_ieee(read_ordered(item, size, source.byte_order == MACH_BIG_ENDIAN),
                         is_double ? IEEE_DOUBLE : IEEE_FLOAT);
    case MACH_FLOAT_VAX: return decode_vax(read_vax(item, size), is_double ? VAX_D : VAX_F);
    case MACH_FLOAT_IBM:
      return decode_ibm(read_ordered(item, size, true), is_double ? IBM_DOUBLE : IBM_FLOAT);
    default:
      ERROR_note(__FILE__, __LINE__, "Unknown %s representation %d", kind_name(size), format);
      return ZERO;
  }
}

// ---- Encoding ------------------------------------------------------------
// Each encoder writes the item and returns true, or returns false when the
// result is to be 0.

void note_overflow(int32_t exponent) {
  ERROR_note(__FILE__, __LINE__, "Floating point conversion overflow - exponent %d\n", exponent);
}

bool encode_ieee(const decoded& value, const layout& l, unsigned char* item, std::size_t size,
                 bool big_endian) {
  const int32_t bias = static_cast<int32_t>(low_bits(l.exponent_bits - 1));
  // Biased exponents 1 to 2 x bias - 1 (2045 for doubles, 253 for floats).
  if (value.exponent < 1 - bias || value.exponent > bias - 1) {
    note_overflow(value.exponent);
    return false;
  }
  write_ordered(item, size, big_endian,
                assemble(value.negative, value.exponent + bias,
                         fraction_from_mantissa(value.mantissa, l.fraction_bits), l));
  return true;
}

bool encode_vax(const decoded& value, const layout& l, unsigned char* item, std::size_t size) {
  const int32_t exponent = value.exponent + VAX_EXPONENT_BIAS;
  const bool is_double = l.total_bits == 64;
  if (exponent > VAX_EXPONENT_MAX || (exponent < 1 && !is_double)) {
    note_overflow(exponent);
    return false;
  }
  if (exponent < 1) return false;  // too small for a VAX D: 0 without a note
  write_vax(item, size,
            assemble(value.negative, exponent, fraction_from_mantissa(value.mantissa, l.fraction_bits),
                     l));
  return true;
}

int32_t floor_div4(int32_t n) { return n >= 0 ? n / 4 : -((-n + 3) / 4); }

bool encode_ibm(const decoded& value, const layout& l, unsigned char* item, std::size_t size) {
  // 2^t <= value < 2^(t+1) <= 16^e: the smallest such e gives a leading
  // hexadecimal digit that is not 0.
  const int32_t hex_exponent = floor_div4(value.exponent) + 1;
  const int32_t exponent = hex_exponent + IBM_EXPONENT_BIAS;
  if (exponent < 1 || exponent > IBM_EXPONENT_MAX) {
    note_overflow(exponent);
    return false;
  }
  const int shift = 4 * hex_exponent - value.exponent;  // 1 to 4
  const uint64_t point_fraction = value.mantissa >> (shift - 1);
  write_ordered(item, size, true,
                assemble(value.negative, exponent, point_fraction >> (64 - l.fraction_bits), l));
  return true;
}

bool encode(const decoded& value, unsigned char* item, std::size_t size,
            const MACH_representation& target, int32_t format) {
  const bool is_double = size == sizeof(double);
  switch (format) {
    case MACH_FLOAT_IEEE:
      return encode_ieee(value, is_double ? IEEE_DOUBLE : IEEE_FLOAT, item, size,
                         target.byte_order == MACH_BIG_ENDIAN);
    case MACH_FLOAT_VAX: return encode_vax(value, is_double ? VAX_D : VAX_F, item, size);
    case MACH_FLOAT_IBM: return encode_ibm(value, is_double ? IBM_DOUBLE : IBM_FLOAT, item, size);
    default:
      ERROR_note(__FILE__, __LINE__, "Unknown output %s representation %d", kind_name(size), format);
      return false;
  }
}

}  // namespace

void MACH__convert_real(unsigned char* item, std::size_t size) {
  const MACH_representation& source = MACH__conversion_source();
  const MACH_representation& target = MACH__conversion_target();
  const bool is_double = size == sizeof(double);
  const int32_t source_format = is_double ? source.double_format : source.float_format;
  const int32_t target_format = is_double ? target.double_format : target.float_format;
  if (source_format == target_format) {
    if (MACH__byte_orders_differ()) MACH__reverse_bytes(item, size);
    return;
  }
  const decoded value = decode(item, size, source, source_format);
  if (value.zero || !encode(value, item, size, target, target_format)) std::memset(item, 0, size);
}
