/*
 * Checks the conversion of characters, integers and arrays between machine representations.
 * MACH_set_conversion stores a source and a target for the whole process, and the converters then
 * change bytes in place according to that pair, so it has to be set before each conversion. The
 * array converters return the number of elements converted, or 0 when the pair needs no change.
 * Byte order decides about integers and the character set about text, each independently of the
 * other fields.
 */
#include <array>
#include <cstring>

#include "conversion_fixture.h"

namespace {

constexpr MACH_representation EBCDIC_LOCAL{MACH_LITTLE_ENDIAN, MACH_FLOAT_IEEE, MACH_FLOAT_IEEE,
                                           MACH_CHARSET_EBCDIC};

TEST_F(ConversionTest, StartsAsTheLocalRepresentationToItself) {
  MACH_representation source{};
  MACH_representation target{};
  MACH_get_conversion(&source, &target);
  EXPECT_EQ(source, LOCAL);
  EXPECT_EQ(target, LOCAL);
}

// Each turn changes a single field, so a comparison that overlooked one of the four would return
// false on that turn.
TEST_F(ConversionTest, SetConversionTellsWhetherAnyFieldDiffers) {
  EXPECT_FALSE(MACH_set_conversion(LOCAL, LOCAL));
  for (int field = 0; field < 4; ++field) {
    MACH_representation other = LOCAL;
    (&other.byte_order)[field] ^= 1;
    EXPECT_TRUE(MACH_set_conversion(LOCAL, other)) << field;
    MACH_representation source{};
    MACH_representation target{};
    MACH_get_conversion(&source, &target);
    EXPECT_EQ(source, LOCAL);
    EXPECT_EQ(target, other);
  }
}

TEST_F(ConversionTest, CharacterTablesAreInversePermutations) {
  std::array<int, 256> seen{};
  for (int c = 0; c < 256; ++c) {
    // 256 inputs that hit each of the 256 counters exactly once leave no code unused or shared.
    ++seen[MACH_ascii_to_ebcdic[c]];
    EXPECT_EQ(MACH_ebcdic_to_ascii[MACH_ascii_to_ebcdic[c]], c);
  }
  for (const int count : seen) EXPECT_EQ(count, 1);
  EXPECT_EQ(MACH_ascii_to_ebcdic[' '], 0x40);
  EXPECT_EQ(MACH_ascii_to_ebcdic['0'], 0xF0);
  EXPECT_EQ(MACH_ascii_to_ebcdic['a'], 0x81);
}

TEST_F(ConversionTest, CharactersFollowTheTargetCharacterSet) {
  unsigned char letter = 'A';
  MACH_set_conversion(LOCAL, EBCDIC_LOCAL);
  MACH_convert_char(&letter);
  EXPECT_EQ(letter, 0xC1);
  MACH_set_conversion(EBCDIC_LOCAL, LOCAL);
  MACH_convert_char(&letter);
  EXPECT_EQ(letter, 'A');

  // The letter after the embedded zero shows where conversion ends: it must keep its ASCII value.
  char text[] = "AB1\0C";
  MACH_set_conversion(LOCAL, EBCDIC_LOCAL);
  MACH_convert_string(text);
  EXPECT_EQ(std::memcmp(text, "\xC1\xC2\xF1\0C", 5), 0);  // stops at the zero
  EXPECT_EQ(MACH_convert_chars(2, text), 2);
  EXPECT_EQ(std::memcmp(text, "\x77\x78", 2), 0);  // table applied once more

  // Equal character sets make the call return 0 and leave the bytes alone, although neither side
  // is ASCII.
  MACH_set_conversion(EBCDIC_LOCAL, EBCDIC_LOCAL);
  EXPECT_EQ(MACH_convert_chars(2, text), 0);
  EXPECT_EQ(std::memcmp(text, "\x77\x78", 2), 0);
}

TEST_F(ConversionTest, IntegersAreReversedOnlyWhenByteOrdersDiffer) {
  unsigned char word[4] = {1, 2, 3, 4};
  MACH_set_conversion(LOCAL, IEEE_BIG);
  MACH_convert_int(word);
  EXPECT_EQ(std::memcmp(word, "\4\3\2\1", 4), 0);
  MACH_set_conversion(IEEE_BIG, IEEE_BIG);
  MACH_convert_int(word);
  EXPECT_EQ(std::memcmp(word, "\4\3\2\1", 4), 0);

  unsigned char halves[6] = {1, 2, 3, 4, 5, 6};
  MACH_set_conversion(IEEE_BIG, LOCAL);
  // Each pair is swapped by itself: 1 2 3 4 5 6 becomes 2 1 4 3 6 5, not a reversal of all six
  // bytes.
  EXPECT_EQ(MACH_convert_shorts(3, halves), 3);
  EXPECT_EQ(std::memcmp(halves, "\2\1\4\3\6\5", 6), 0);
  EXPECT_EQ(MACH_convert_ints(0, halves), 0);
  MACH_set_conversion(LOCAL, LOCAL);
  EXPECT_EQ(MACH_convert_shorts(3, halves), 0);
}

TEST_F(ConversionTest, ArrayConvertersShareOneShape) {
  const MACH_converter converters[] = {MACH_convert_chars, MACH_convert_shorts, MACH_convert_ints,
                                       MACH_convert_floats, MACH_convert_doubles};
  // Two doubles give room for two elements of the widest type, so one buffer serves all the
  // converters.
  double buffer[2] = {1.0, 2.0};
  MACH_set_conversion(LOCAL, LOCAL);
  for (const MACH_converter convert : converters) EXPECT_EQ(convert(2, buffer), 0);
  EXPECT_EQ(buffer[1], 2.0);
}

}  // namespace
