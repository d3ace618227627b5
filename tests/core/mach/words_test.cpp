/*
 * Checks the word helpers: division with remainder, bit fields in an array of words, and byte
 * comparison. The helpers take their arguments by address, so constants need a variable of their
 * own. Bit offsets count from the low end of the first word and run on into the next, so offset 32
 * is the lowest bit of words[1].
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/mach/mach_words.h"

namespace {

TEST(Idiv1, TruncatesTowardsZeroAndSurvivesBadDivisors) {
  struct Case {
    int32_t a, b, quotient, remainder;
  };
  // The quotient is cut towards zero and the remainder takes the sign of the dividend: -7 / 2
  // gives -3 and -1. A zero divisor gives quotient 0 and the dividend as remainder. INT32_MIN / -1
  // does not fit into 32 bits, and the quotient expected is INT32_MIN again.
  const Case cases[] = {
      {7, 2, 3, 1},
      {-7, 2, -3, -1},
      {7, -2, -3, 1},
      {-7, -2, 3, -1},
      {6, 3, 2, 0},
      {0, 5, 0, 0},
      {5, 0, 0, 5},
      {INT32_MIN, 0, 0, INT32_MIN},
      {INT32_MIN, -1, INT32_MIN, 0},
      {INT32_MAX, -1, -INT32_MAX, 0},
      {INT32_MIN, 2, INT32_MIN / 2, 0},
  };
  for (const Case& c : cases) {
    // No case expects 99, so an output that is not written fails.
    int32_t quotient = 99;
    int32_t remainder = 99;
    idiv1_(&c.a, &c.b, &quotient, &remainder);
    EXPECT_EQ(quotient, c.quotient) << c.a << " / " << c.b;
    EXPECT_EQ(remainder, c.remainder) << c.a << " / " << c.b;
  }
}

// Gives back what a read of the same field finds, so each call checks writing and reading
// together.
int32_t store(int32_t* words, int32_t offset, int32_t width, int32_t value) {
  mbtin_(words, &offset, &width, &value);
  return mbtout_(words, &offset, &width);
}

TEST(BitFields, StoreReplacesOnlyTheFieldBits) {
  int32_t words[2] = {0, 0};
  EXPECT_EQ(store(words, 4, 4, 0x1B), 0xB);  // only the low 4 bits of the value
  EXPECT_EQ(words[0], 0xB0);
  // Clears bits 5 and 6 of 0xB0 (1011 0000), which leaves 1001 0000.
  EXPECT_EQ(store(words, 5, 2, 0), 0);
  EXPECT_EQ(words[0], 0x90);
  // A full-width field is an edge case of its own, since shifting a 32-bit one by 32 to build a
  // mask is undefined.
  EXPECT_EQ(store(words, 32, 32, -2), -2);
  EXPECT_EQ(words[1], -2);
  EXPECT_EQ(words[0], 0x90);
}

TEST(BitFields, WidthsAreCutAtTheTopOfTheWord) {
  int32_t words[2] = {0, 0x7777};
  EXPECT_EQ(store(words, 30, 8, 0xFF), 3);  // bits 30 and 31 only
  EXPECT_EQ(static_cast<uint32_t>(words[0]), 0xC0000000u);
  // The six bits that do not fit are dropped and do not spill into the next word.
  EXPECT_EQ(words[1], 0x7777);
  EXPECT_EQ(store(words, 31, -1, 1), 1);  // a negative width counts as huge
  EXPECT_EQ(store(words, 0, 0, 0x55), 0);
  EXPECT_EQ(static_cast<uint32_t>(words[0]), 0xC0000000u);
}

TEST(BitFields, ReadingIsZeroExtended) {
  const int32_t words[2] = {static_cast<int32_t>(0xF00000F0u), -1};
  // A field that ends at the top of its word is not sign-extended: bits 28 to 31 read as 0xF. Only
  // a full 32-bit field can come out negative.
  const int32_t offsets_widths_expected[][3] = {{4, 4, 0xF},  {28, 4, 0xF},        {28, 16, 0xF},
                                                {32, 32, -1}, {32, 31, INT32_MAX}, {0, 32, words[0]}};
  for (const auto& c : offsets_widths_expected) {
    EXPECT_EQ(mbtout_(words, &c[0], &c[1]), c[2]) << c[0] << "," << c[1];
  }
}

TEST(Cmbyt, GivesTheFirstDifferenceAsUnsignedBytes) {
  const char a[] = "ABC\xF0";
  const char b[] = "xABD\x10";
  const int32_t one = 1;
  const int32_t two = 2;
  struct Case {
    int32_t n;
    int32_t expected;
  };
  const Case cases[] = {{3, 'C' - 'D'}, {2, 0}, {0, 0}, {-4, 0}};
  // Start positions count from 1, so "ABC" is compared with the "ABD" that follows the x. Lengths
  // of 0 and below compare nothing and give 0.
  for (const Case& c : cases) EXPECT_EQ(cmbyt_(&c.n, a, &one, b, &two), c.expected) << c.n;
  const int32_t four = 4;
  const int32_t five = 5;
  // As signed bytes the difference would be -16 - 16 = -32 and not 224.
  EXPECT_EQ(cmbyt_(&one, a, &four, b, &five), 0xF0 - 0x10);
}

}  // namespace
