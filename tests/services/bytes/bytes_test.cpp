// Byte, bit, bit-field and comparison helpers.

#include "services/bytes/bytes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies by size, not up to a zero byte; the text must fit in message.text.
CMSG cmsg_of(const std::string& text) {
  CMSG message{};
  message.length = static_cast<int32_t>(text.size());
  std::memcpy(message.text, text.data(), text.size());
  return message;
}

std::string text_of(const CMSG& message) { return std::string(message.text, message.length); }

// Source and destination are the same string, with offsets counted from 0. Copying four bytes from
// 0 to 1 reads back each byte just written, so "A" spreads and gives "AAAAAFGH"; a memmove would
// give "AABCDFGH" and break this rule.
TEST(BytesMove, ByteCopiesRunForwardAndSmearOnOverlap) {
  struct Case {
    const char* name;
    int32_t n;
    int32_t source_offset;
    int32_t destination_offset;
    std::string expected;  // the array "ABCDEFGH" after copying within itself
  };
  const Case cases[] = {
      {"towards higher addresses repeats the first bytes", 4, 0, 1, "AAAAAFGH"},
      {"towards lower addresses shifts", 4, 1, 0, "BCDEEFGH"},
      {"distant areas copy plainly", 3, 0, 5, "ABCDEABC"},
      {"zero count copies nothing", 0, 0, 1, "ABCDEFGH"},
      {"negative count copies nothing", -3, 0, 1, "ABCDEFGH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = "ABCDEFGH";
    movch_(&c.n, bytes.data(), &c.source_offset, bytes.data(), &c.destination_offset);
    EXPECT_EQ(bytes, c.expected);
  }
}

TEST(BytesMove, WordCopiesRunForward) {
  int32_t words[5] = {1, 2, 3, 4, 5};
  const int32_t n = 4;
  // The destination starts one word after the source, so the first value is carried through the
  // whole array.
  movi_(&n, words, words + 1);
  EXPECT_EQ(std::vector<int32_t>(words, words + 5), (std::vector<int32_t>{1, 1, 1, 1, 1}));
  int32_t logical[2] = {0, 0};
  const int32_t two = 2;
  const int32_t source[2] = {-1, 7};
  movl_(&two, source, logical);
  // The value arrives as 7, so logical words are copied as they are and not reduced to 0 or 1.
  EXPECT_EQ(logical[1], 7);
  double reals[3] = {0, 0, 0};
  const double real_source[2] = {1.5, -2.25};
  movf_(&two, real_source, reals);
  EXPECT_EQ(reals[1], -2.25);
  EXPECT_EQ(reals[2], 0.0);
}

TEST(BytesMove, BlanksAndSingleBytes) {
  std::string bytes = "ABCDEF";
  const int32_t two = 2;
  const int32_t three = 3;
  movbl_(&two, bytes.data());
  // The third argument is an offset from 0: bytes 3 and 4 turn blank, while C at 2 and F at 5
  // stay.
  movblx_(&two, bytes.data(), &three);
  EXPECT_EQ(bytes, "  C  F");

  int32_t word = 0;
  const int32_t index = 1;
  const int32_t value = 0x1C1;  // only the low byte is stored
  xlas_(&word, &index, &value);
  // Starting with all bits set shows whether the load clears the bits above the low byte.
  int32_t loaded = -1;
  xlsa_(&word, &index, &loaded);
  EXPECT_EQ(loaded, 0xC1);  // 0 to 255, never negative
  const int32_t other = 0x7A;
  bytst_(&word, &index, &other);
  bytld_(&word, &index, &loaded);
  EXPECT_EQ(loaded, 0x7A);
  // The stored byte is a small z; this form of the load returns it in upper case.
  xlsau_(&word, &index, &loaded);
  EXPECT_EQ(loaded, 'Z');
}

// Bit n lies in word n / 32 at place n % 32, counted from the lowest bit: 33 sets the value 2 in
// word 1, 31 sets the sign bit of word 0, and 64 sets the value 1 in word 2.
TEST(BytesBits, BitSetsSpanWords) {
  int32_t bits[3] = {0, 0, 0};
  for (const int32_t n : {33, 31, 64}) mbtst_(bits, &n);
  EXPECT_EQ(bits[0], static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(bits[1], 2);
  EXPECT_EQ(bits[2], 1);
  const int32_t thirty_two = 32;
  const int32_t thirty_three = 33;
  EXPECT_EQ(mbtts_(bits, &thirty_three), 1);
  EXPECT_EQ(mbtts_(bits, &thirty_two), 0);
  mbtcl_(bits, &thirty_three);
  EXPECT_EQ(mbtts_(bits, &thirty_three), 0);
  EXPECT_EQ(bits[1], 0);
}

// Positions count from the lowest bit, and a field running past bit 31 is cut to the bits left. At
// position 30 a width of 8 becomes 2: the top bits 01 are extracted as 1, and inserting ones makes
// them 11, turning 0x5A into 0xDA.
TEST(BytesBits, FieldsKeepNeighbouringBits) {
  struct Case {
    int32_t position;
    int32_t width;
    uint32_t inserted;   // ibin_ of all-ones into 0x5A5A5A5A
    uint32_t extracted;  // ibex_ of 0x5A5A5A5A
  };
  constexpr uint32_t word = 0x5A5A5A5A;
  const Case cases[] = {
      {0, 0, word, 0},           {0, 8, 0x5A5A5AFF, 0x5A}, {0, 32, 0xFFFFFFFF, word},
      {30, 0, word, 0},          {30, 8, 0xDA5A5A5A, 0x1},  // width cut to 2
      {30, 32, 0xDA5A5A5A, 0x1}, {31, 8, 0xDA5A5A5A, 0x0},  // width cut to 1
      {31, 32, 0xDA5A5A5A, 0x0}, {32, 8, 0xDA5A5A5A, 0},    // ibin_ takes 31; ibex_ gives 0
      {24, 8, 0xFF5A5A5A, 0x5A},                            // position + width = 32
      {4, 4, 0x5A5A5AFA, 0x5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " width " << c.width);
    const auto in = static_cast<int32_t>(word);
    const int32_t ones = -1;
    EXPECT_EQ(static_cast<uint32_t>(ibin_(&in, &c.position, &c.width, &ones)), c.inserted);
    EXPECT_EQ(static_cast<uint32_t>(ibex_(&in, &c.position, &c.width)), c.extracted);
  }
}

TEST(BytesBits, FieldEdgesOfTheWord) {
  const int32_t f0 = 0xF0;
  const int32_t four = 4;
  const int32_t forty = 40;
  const int32_t thirty_two = 32;
  EXPECT_EQ(ibex_(&f0, &four, &four), 15);
  // Only 28 bits remain above position 4, so the width of 40 is cut to 28.
  EXPECT_EQ(ibex_(&f0, &four, &forty), 0xF);
  EXPECT_EQ(ibex_(&f0, &thirty_two, &four), 0);

  const int32_t zero = 0;
  const int32_t thirty = 30;
  const int32_t fifteen = 15;
  const int32_t one = 1;
  // Two bits fit at position 30, so only the low two of the four ones are kept: 3 shifted by 30.
  EXPECT_EQ(static_cast<uint32_t>(ibin_(&zero, &thirty, &four, &fifteen)), 0xC0000000u);
  // Position 40 is held to 31, so the single bit lands on the sign bit.
  EXPECT_EQ(static_cast<uint32_t>(ibin_(&zero, &forty, &one, &one)), 0x80000000u);

  // A width above 31 taken as unsigned becomes 32 for ibex42_, nothing for ibex_.
  const int32_t all = -1;
  const int32_t minus_one = -1;
  EXPECT_EQ(ibex42_(&all, &zero, &minus_one), -1);
  EXPECT_EQ(ibex_(&all, &zero, &minus_one), 0);
  EXPECT_EQ(ibex42_(&f0, &four, &four), 15);

  const int32_t a = 0x0F0F;
  const int32_t b = 0x00FF;
  EXPECT_EQ(lor_(&a, &b), 0x0FFF);
  EXPECT_EQ(land_(&a, &b), 0x000F);
}

TEST(BytesCase, CountedComparisonFoldsOnlyAsciiLetters) {
  struct Case {
    std::string a;
    std::string b;
    int32_t result;
  };
  // Trailing blanks are dropped, not used as padding. After that the longer text is the greater
  // one whatever its next byte: a tab (9) and the byte 1 both sort above the end of "AB", though
  // both are below a blank (32).
  const Case cases[] = {
      {"lp", "LP", 0},
      {"LP", "LP ", 0},
      {"LP   ", "LP", 0},
      {"LPX", "LP", 1},
      {"LP", "LPX", -1},
      {"a[", "A{", -1},  // 91 against 123: brackets do not fold
      {"A{", "a[", 1},
      {"AB\t", "AB", 1},  // a tab is not a blank
      {"AB", std::string("AB\x01", 3), -1},
      {"B", "a", 1},
      {"\xE4", "\xC4", 1},  // bytes above 127 compare unsigned and unfolded
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + "|" + c.b);
    const CMSG a = cmsg_of(c.a);
    const CMSG b = cmsg_of(c.b);
    EXPECT_EQ(mcstr_(&a, &b), c.result);
  }
}

TEST(BytesCase, LocaleRuleFoldsLowerCaseLetters) {
  std::setlocale(LC_ALL, "C");
  const std::string a = "xxab[z";
  const std::string b = "AB[Z";
  const int32_t four = 4;
  const int32_t three = 3;
  const int32_t one = 1;
  // Positions count from 1 here, so the comparison starts at the "a" after the two x's. The result
  // is the difference of the upper-cased bytes, taken as unsigned.
  EXPECT_EQ(cmbytu_(&four, a.data(), &three, b.data(), &one), 0);
  const int32_t zero = 0;
  EXPECT_EQ(cmbytu_(&zero, "a", &one, "b", &one), 0);
  EXPECT_EQ(cmbytu_(&one, "a", &one, "c", &one), 'A' - 'C');
  EXPECT_EQ(cmbytu_(&one, "\xFF", &one, "a", &one), 0xFF - 'A');

  const int32_t two = 2;
  const int32_t offset = 2;
  // Here offsets count from 0 and the result is 1 for equal, 0 for different; unequal lengths are
  // different.
  EXPECT_EQ(xlcmpu_(&four, a.data(), &offset, &four, b.data(), &zero), 1);
  EXPECT_EQ(xlcmpu_(&four, a.data(), &offset, &three, b.data(), &zero), 0);
  EXPECT_EQ(xlcmpu_(&two, a.data(), &zero, &two, b.data(), &zero), 0);

  int32_t words[3];
  std::memcpy(words, "abcdefg[h{i\xE4", 12);
  const int32_t n = 6;
  int32_t status = -1;
  // The count is in bytes but the start is in words: six bytes from byte 4 are folded, so "abcd"
  // before them and the "i" at byte 10 stay small.
  xlsup_(&n, words, &one, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(words), 12), "abcdEFG[H{i\xE4");
}

TEST(BytesText, AppendingAndCutFields) {
  char destination[12];
  std::memset(destination, '#', sizeof destination);
  int32_t position = 1;
  const int32_t four = 4;
  // Blanks are dropped while packing, so four characters store only two and the position moves
  // from 1 to 3; mcat_ below keeps its blank and moves it by three.
  mpak_("A B ", &four, destination, &position);
  EXPECT_EQ(position, 3);
  const int32_t three = 3;
  EXPECT_EQ(mcat_(&three, "x y", destination, &position), 0);
  EXPECT_EQ(position, 6);
  EXPECT_EQ(std::string(destination, 7), "#ABx y#");

  struct Case {
    std::string field;
    int32_t n;
    std::string expected;
  };
  // The field ends at the first blank, the first zero byte or the count, whichever comes first, so
  // a count of 132 on a shorter field stops at the blank.
  for (const Case& c : {Case{"ABC DEF", 132, "ABC"}, Case{"ABCDEF", 4, "ABCD"},
                        Case{std::string("AB\0CD", 5), 5, "AB"}, Case{" ABC", 4, ""}}) {
    SCOPED_TRACE(c.field);
    CMSG result{};
    xltc_(c.field.data(), &c.n, &result);
    EXPECT_EQ(text_of(result), c.expected);
  }

  const CMSG source = cmsg_of("HELLO");
  std::string field(8, '#');
  const int32_t seven = 7;
  // Five letters are padded with blanks to seven, and the eighth byte must stay untouched.
  xlct_(&source, &seven, field.data());
  EXPECT_EQ(field, "HELLO  #");
}

}  // namespace
