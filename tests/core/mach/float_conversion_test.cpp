/*
 * Converts floats and doubles between the local format, big-endian IEEE, IBM and VAX, and compares
 * the raw bytes. The values travel as byte arrays, because a foreign bit pattern means something
 * else, or nothing, as a local number. Each conversion first sets the pair of representations,
 * which stays in force until it is set again, and then changes the bytes in place. Failures show
 * in two ways, a zero result and a text in notes(); the notes pile up within a test unless it
 * clears them.
 */
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "conversion_fixture.h"

namespace {

using Bytes8 = std::array<unsigned char, 8>;
using Bytes4 = std::array<unsigned char, 4>;

// Copying with memcpy keeps each bit and avoids reading the value through a pointer of another
// type. The bytes come in local order, so on a little-endian machine the 0x3F of 1.0 is last.
Bytes8 local_bytes(double value) {
  Bytes8 bytes;
  std::memcpy(bytes.data(), &value, 8);
  return bytes;
}
Bytes4 local_bytes(float value) {
  Bytes4 bytes;
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}
double as_double(const Bytes8& bytes) {
  double value;
  std::memcpy(&value, bytes.data(), 8);
  return value;
}
float as_float(const Bytes4& bytes) {
  float value;
  std::memcpy(&value, bytes.data(), 4);
  return value;
}

class FloatConversionTest : public ConversionTest {
 protected:
  // The array is passed by value, so the caller's bytes stay as they were and the same expected
  // pattern can serve as input for the way back. The pair is set on each call because
  // MACH_convert_double is given nothing but the data.
  Bytes8 convert(Bytes8 bytes, const MACH_representation& from, const MACH_representation& to) {
    MACH_set_conversion(from, to);
    MACH_convert_double(bytes.data());
    return bytes;
  }
  Bytes4 convert(Bytes4 bytes, const MACH_representation& from, const MACH_representation& to) {
    MACH_set_conversion(from, to);
    MACH_convert_float(bytes.data());
    return bytes;
  }
  // The inner call runs first and its result is the input of the outer one, so a loss in either
  // direction shows in the value returned.
  double round_trip(double value, const MACH_representation& via) {
    return as_double(convert(convert(local_bytes(value), LOCAL, via), via, LOCAL));
  }
  float round_trip(float value, const MACH_representation& via) {
    return as_float(convert(convert(local_bytes(value), LOCAL, via), via, LOCAL));
  }
};

constexpr Bytes8 ZERO8{};
constexpr Bytes4 ZERO4{};

TEST_F(FloatConversionTest, DoublesHaveTheKnownBitPatterns) {
  struct Case {
    double value;
    MACH_representation target;
    Bytes8 expected;
  };
  // IBM 1.0 is 0x41 0x10: exponent 0x41 - 64 = 1 and fraction 1/16, so 1/16 x 16 = 1. VAX 1.0 is
  // stored as 0x80 0x40, the 16-bit word 0x4080 with its low byte first: biased exponent 129, so
  // 0.5 x 2^(129 - 128) = 1.
  const Case cases[] = {
      {1.0, IBM, {0x41, 0x10, 0, 0, 0, 0, 0, 0}},
      {0.5, IBM, {0x40, 0x80, 0, 0, 0, 0, 0, 0}},
      {-1.0, IBM, {0xC1, 0x10, 0, 0, 0, 0, 0, 0}},
      {100.0, IBM, {0x42, 0x64, 0, 0, 0, 0, 0, 0}},
      {1.0, VAX, {0x80, 0x40, 0, 0, 0, 0, 0, 0}},
      {-1.0, VAX, {0x80, 0xC0, 0, 0, 0, 0, 0, 0}},
      {0.5, VAX, {0x00, 0x40, 0, 0, 0, 0, 0, 0}},
      {1.0, IEEE_BIG, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {-2.5, IEEE_BIG, {0xC0, 0x04, 0, 0, 0, 0, 0, 0}},
      {0.0, IBM, ZERO8},
      {-0.0, VAX, ZERO8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(local_bytes(c.value), LOCAL, c.target), c.expected) << c.value;
    // The -0.0 case passes on the way back although its sign is gone from the all-zero pattern,
    // since 0.0 == -0.0.
    EXPECT_EQ(as_double(convert(c.expected, c.target, LOCAL)), c.value) << c.value;
  }
  EXPECT_TRUE(notes().empty());
}

TEST_F(FloatConversionTest, FloatsHaveTheKnownBitPatterns) {
  struct Case {
    float value;
    MACH_representation target;
    Bytes4 expected;
  };
  // VAX 3.0 is the word 0x4140: exponent 130 and fraction 0.75 with the hidden bit, so 0.75 x 2^2
  // = 3.
  const Case cases[] = {
      {1.0f, IBM, {0x41, 0x10, 0, 0}},      {-0.5f, IBM, {0xC0, 0x80, 0, 0}},
      {1.0f, VAX, {0x80, 0x40, 0, 0}},      {-1.0f, VAX, {0x80, 0xC0, 0, 0}},
      {1.0f, IEEE_BIG, {0x3F, 0x80, 0, 0}}, {3.0f, VAX, {0x40, 0x41, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(local_bytes(c.value), LOCAL, c.target), c.expected) << c.value;
    EXPECT_EQ(as_float(convert(c.expected, c.target, LOCAL)), c.value) << c.value;
  }
}

TEST_F(FloatConversionTest, DoublesSurviveTheRoundTripWithinRange) {
  // Exact equality can be asked for because both foreign formats have 56 fraction bits. An IBM
  // fraction may start with up to three zero bits, which still leaves the 53 a double needs; 1 +
  // 2^-52 uses the very last of them. The powers 2^-120 and -2^120 stay inside the VAX exponent,
  // which has only 8 bits.
  const double values[] = {1.0,
                           -1.0,
                           0.1,
                           -123456.789,
                           1e-30,
                           3.0e35,
                           1.0 / 3.0,
                           std::nextafter(1.0, 2.0),
                           std::ldexp(1.0, -120),
                           std::ldexp(-1.0, 120)};
  for (const double value : values) {
    EXPECT_EQ(round_trip(value, VAX), value) << value;
    EXPECT_EQ(round_trip(value, IBM), value) << value;
  }
}

TEST_F(FloatConversionTest, FloatsToIbmLoseLowBitsByTruncation) {
  // 1 + 2^-23 needs 27 fraction bits behind an IBM exponent: the last bit goes.
  EXPECT_EQ(round_trip(std::nextafter(1.0f, 2.0f), IBM), 1.0f);
  // The negative value also moves towards zero, to -1.0 and not to the next number below.
  EXPECT_EQ(round_trip(-std::nextafter(1.0f, 2.0f), IBM), -1.0f);
  const float values[] = {0.1f, -3.3f, 1234.567f, 7.0e-20f};
  for (const float value : values) {
    const float back = round_trip(value, IBM);
    EXPECT_LE(std::fabs(back), std::fabs(value)) << value;  // never rounded away from zero
    // Of the 24 IBM fraction bits at least 21 are significant, so truncation loses less than 2^-20
    // of the value, about 9.5e-7.
    EXPECT_LT(std::fabs(value - back), std::fabs(value) * 1e-6f) << value;
    // VAX F keeps 24 significant bits, as many as an IEEE float, so nothing is lost.
    EXPECT_EQ(round_trip(value, VAX), value) << value;
  }
}

TEST_F(FloatConversionTest, WiderFractionsAreTruncatedIntoIeee) {
  // VAX D 1.111...1 (55 fraction bits) keeps 52 of them, not rounded up to 2.
  const Bytes8 vax_all_ones{0xFF, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(as_double(convert(vax_all_ones, VAX, LOCAL)), 2.0 - std::ldexp(1.0, -52));
  // IBM 0.FFFFFFFFFFFFFF x 16 (56 significant bits) keeps 53.
  const Bytes8 ibm_all_ones{0x41, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(as_double(convert(ibm_all_ones, IBM, LOCAL)), 16.0 - std::ldexp(1.0, -49));
  // Dropping low fraction bits is silent; notes are for exponents and patterns that cannot be
  // converted.
  EXPECT_TRUE(notes().empty());
}

TEST_F(FloatConversionTest, OutOfRangeExponentsGiveZeroWithTheOverflowNote) {
  struct Case {
    double value;
    MACH_representation target;
    const char* note;  // null: 0 without a note
  };
  // The number in a note is the exponent the target would have needed. For VAX, 2^200 = 0.5 x
  // 2^201 gives 201 + 128 = 329. For IBM, 2^260 = 1/16 x 16^66 gives 66 + 64 = 130, and 2^-300 =
  // 1/16 x 16^-74 gives -74 + 64 = -10. Values too small for VAX become 0 without a note, while
  // those too small for IBM get the overflow note.
  const Case cases[] = {
      {std::ldexp(1.0, 200), VAX, "Floating point conversion overflow - exponent 329\n"},
      {std::ldexp(1.0, -200), VAX, nullptr},
      {std::ldexp(1.0, 260), IBM, "Floating point conversion overflow - exponent 130\n"},
      {std::ldexp(-1.0, -300), IBM, "Floating point conversion overflow - exponent -10\n"},
      {std::numeric_limits<double>::infinity(), VAX, "IEEE Infinity and NaN not supported"},
      {std::numeric_limits<double>::quiet_NaN(), IBM, "IEEE Infinity and NaN not supported"},
      {std::numeric_limits<double>::denorm_min(), VAX, nullptr},
  };
  for (const Case& c : cases) {
    // Without this the exact comparison below would also see the notes of earlier cases.
    notes().clear();
    EXPECT_EQ(convert(local_bytes(c.value), LOCAL, c.target), ZERO8) << c.value;
    if (c.note == nullptr) {
      EXPECT_TRUE(notes().empty()) << c.value;
    } else {
      EXPECT_EQ(notes(), std::vector<std::string>{c.note}) << c.value;
    }
  }
}

TEST_F(FloatConversionTest, ForeignExponentsOutsideIeeeRangeGiveZeroWithTheNote) {
  // VAX F with biased exponent 1: t = -128, below the IEEE float range.
  EXPECT_EQ(convert(Bytes4{0x80, 0x00, 0x00, 0x00}, VAX, LOCAL), ZERO4);
  // The value is 0.5 x 2^(1 - 128) = 2^-128. An IEEE float could hold it as a denormal, but the
  // conversion gives zero for anything below the normal range.
  EXPECT_EQ(notes(), std::vector<std::string>{"Floating point conversion overflow - exponent -128\n"});
  // The largest IBM float, 0.FFFFFF x 16^63: t = 251.
  notes().clear();
  EXPECT_EQ(convert(Bytes4{0x7F, 0xFF, 0xFF, 0xFF}, IBM, LOCAL), ZERO4);
  // The value lies just under 16^63 = 2^252, hence 251, far above the largest float exponent of
  // 127.
  EXPECT_EQ(notes(), std::vector<std::string>{"Floating point conversion overflow - exponent 251\n"});
  // A VAX D reserved operand: sign set, exponent 0.
  notes().clear();
  // The bytes 1 to 6 behind the reserved pattern must not survive: the result is zero throughout.
  EXPECT_EQ(convert(Bytes8{0x00, 0x80, 1, 2, 3, 4, 5, 6}, VAX, LOCAL), ZERO8);
  EXPECT_EQ(notes(), std::vector<std::string>{"Invalid VAX D number - reserved operand"});
}

TEST_F(FloatConversionTest, UnknownFormatsGiveZeroWithTheirNotes) {
  // The float and double formats get different unknown numbers, 7 and 5, so each note shows which
  // of the two was looked at. The first call uses the pair as source and the second as target, and
  // the texts differ accordingly.
  const MACH_representation unknown{MACH_LITTLE_ENDIAN, 7, 5, MACH_CHARSET_ASCII};
  EXPECT_EQ(convert(local_bytes(1.0f), unknown, LOCAL), ZERO4);
  EXPECT_EQ(convert(local_bytes(1.0), LOCAL, unknown), ZERO8);
  EXPECT_EQ(notes(), (std::vector<std::string>{"Unknown float representation 7",
                                               "Unknown output double representation 5"}));
}

TEST_F(FloatConversionTest, ArraysGoOnAfterAFailedItem) {
  double items[3] = {1.0, std::ldexp(1.0, 300), -0.5};
  MACH_set_conversion(LOCAL, VAX);
  // The count includes the item that failed: 2^300 does not fit VAX, becomes zero, and the items
  // after it are still converted.
  EXPECT_EQ(MACH_convert_doubles(3, items), 3);
  MACH_set_conversion(VAX, LOCAL);
  EXPECT_EQ(MACH_convert_doubles(3, items), 3);
  EXPECT_EQ(items[0], 1.0);
  EXPECT_EQ(local_bytes(items[1]), ZERO8);
  EXPECT_EQ(items[2], -0.5);
  // Only the way out writes a note; the zero left in the middle converts back without one.
  EXPECT_EQ(notes().size(), 1u);
}

TEST_F(FloatConversionTest, SameFormatOnlyChangesTheByteOrder) {
  float floats[2] = {1.0f, -2.0f};
  MACH_set_conversion(LOCAL, IEEE_BIG);
  EXPECT_EQ(MACH_convert_floats(2, floats), 2);
  Bytes4 first;
  std::memcpy(first.data(), &floats[0], 4);
  EXPECT_EQ(first, (Bytes4{0x3F, 0x80, 0, 0}));

  MACH_set_conversion(LOCAL, LOCAL);
  double value = 1.5;
  // With equal representations there is nothing to do, so the count is 0 and the data stays
  // untouched.
  EXPECT_EQ(MACH_convert_doubles(1, &value), 0);
  EXPECT_EQ(value, 1.5);
}

}  // namespace
