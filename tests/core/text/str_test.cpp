/*
 * Runs the string helpers over tables of cases: comparison without regard to case, copies that
 * change case, search for the last occurrence, wildcard matching and the hex digit table. The
 * cases pin exact results, such as the byte difference a comparison returns, and the edges at
 * empty strings and ends of text. The tests share no state of their own, but the hex table has to
 * be initialised before it is read.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "core/text/str.h"

namespace {

// Reduces a byte difference to -1, 0 or 1, so a table can give the order without the exact amount.
int sign(int value) { return (value > 0) - (value < 0); }

// Bytes are compared as signed: 0xE9 is -23, so it sorts before 'a', which is 97.
TEST(StrCompare, NoCaseComparesFoldedSignedBytes) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"jan", "JAN", 0}, {"Jan", "Ja", 1}, {"Ja", "Jan", -1}, {"", "", 0},       {"abc", "abd", -1},
      {"B", "a", 1},     {"", "a", -1},    {"a", "", 1},      {"\xE9", "a", -1},  // bytes above 127
                                                                                  // compare as negative
  };
  for (const Case& c : cases) EXPECT_EQ(sign(STR_compare_no_case(c.a, c.b)), c.sign) << c.a << "|" << c.b;
  // The shorter string supplies its terminator, so the result is 'n' - 0. The small letter shows
  // that this function folds to lower case.
  EXPECT_EQ(STR_compare_no_case("Jan", "Ja"), 'n');
}

// This function folds to upper case: at the fourth position 'd' against 'x' gives 'D' - 'X', or
// -20. A count beyond both ends stops at the terminators, and a zero or negative count compares
// nothing and gives 0.
TEST(StrCompare, NoCaseNStopsAfterNPositions) {
  struct Case {
    const char* a;
    const char* b;
    int n;
    int expected;
  };
  const Case cases[] = {
      {"abcdef", "ABCxyz", 3, 0}, {"abcdef", "ABCxyz", 4, 'D' - 'X'},
      {"ab", "AB", 10, 0},        {"ab", "ABc", 10, -'C'},
      {"abc", "AB", 10, 'C'},     {"x", "y", 0, 0},
      {"x", "y", -5, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(STR_compare_no_case_n(c.a, c.b, c.n), c.expected) << c.a << "|" << c.b;
}

TEST(StrCopy, CopiesConvertLetterCaseAndTerminate) {
  char buffer[16];
  // The filler makes a missing terminator show up as trailing '#' characters.
  std::memset(buffer, '#', sizeof buffer);
  STR_copy_upper(buffer, "Mixed 1-z");
  EXPECT_STREQ(buffer, "MIXED 1-Z");
  STR_copy_lower(buffer, "Mixed 1-Z");
  EXPECT_STREQ(buffer, "mixed 1-z");
  STR_copy_lower(buffer, "");
  EXPECT_EQ(buffer[0], '\0');
}

TEST(StrFindLast, FindsTheLastPossiblyOverlappingOccurrence) {
  const char* text = "abcabc";
  EXPECT_EQ(STR_find_last(text, "ab"), text + 3);
  EXPECT_EQ(STR_find_last(text, "abcabc"), text);
  EXPECT_EQ(STR_find_last(text, "c"), text + 5);
  const char* run = "aaa";
  // "aa" occurs at 0 and at 1, and the overlapping second one has to win.
  EXPECT_EQ(STR_find_last(run, "aa"), run + 1);
  EXPECT_EQ(STR_find_last(text, "abcabcx"), nullptr);
  EXPECT_EQ(STR_find_last(text, "ca b"), nullptr);
  // An empty search string is found at the terminator.
  EXPECT_EQ(STR_find_last(text, ""), text + 6);
  EXPECT_EQ(STR_find_last("", "a"), nullptr);
}

// The pattern has to cover the whole text, so "a*c" fails on "abcd". An escape at the end of a
// pattern matches nothing, not even when the text before it agrees.
TEST(StrMatch, WildcardsWithCallerChosenCharacters) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"a*c", "abbc", true},   {"a*c", "ac", true},        {"a*c", "abcd", false},
      {"a?c", "abc", true},    {"a?c", "ac", false},       {"a\\*c", "a*c", true},
      {"a\\*c", "abc", false}, {"a*", "a", true},          {"*", "", true},
      {"", "", true},          {"", "x", false},           {"x*", "", false},
      {"*b*", "abc", true},    {"*x", "abc", false},       {"a**", "a", true},
      {"ab\\", "ab", false},   {"a\\", "ab", false},       {"*\\?", "why?", true},
      {"*\\?", "why", false},  {"*a*a*b", "aaaaab", true}, {"*a?c*d", "xabcabcd", true},
      {"A*C", "abbc", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(STR_match('\\', '*', '?', c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

TEST(StrMatch, EscapeZeroMeansNoneAndNoCaseFoldsLiterals) {
  EXPECT_TRUE(STR_match('\0', '*', '?', "a\\c", "a\\c"));
  // Here '%' escapes, '#' stands for a run and '_' for one character: "%#" takes the literal '#',
  // then the run takes "bc" and '_' takes 'd'.
  EXPECT_TRUE(STR_match('%', '#', '_', "%#a#_", "#abcd"));
  EXPECT_TRUE(STR_match_no_case('\\', '*', '?', "A*C", "abbc"));
  EXPECT_TRUE(STR_match_no_case('\\', '*', '?', "\\A?c", "aXC"));
  EXPECT_FALSE(STR_match_no_case('\\', '*', '?', "A*D", "abbc"));
}

// Trying each of the 40 runs at each length would take combinatorial time on this text, above all
// when the final 'b' is nowhere to be found.
TEST(StrMatch, LongPatternsStayFast) {
  const std::string text(5000, 'a');
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "*a";
  EXPECT_FALSE(STR_match('\0', '*', '?', (pattern + "b").c_str(), text.c_str()));
  EXPECT_TRUE(STR_match('\0', '*', '?', pattern.c_str(), text.c_str()));
}

TEST(StrHexTable, GivesLowerCaseDigitValues) {
  STR_init_hex_table();
  EXPECT_EQ(STR_hex_table['0'], 0);
  EXPECT_EQ(STR_hex_table['9'], 9);
  EXPECT_EQ(STR_hex_table['a'], 10);
  EXPECT_EQ(STR_hex_table['f'], 15);
  // Capital digits and other characters give 0, the same as '0', so a zero does not tell whether
  // the character was a digit.
  EXPECT_EQ(STR_hex_table['F'], 0);
  EXPECT_EQ(STR_hex_table['g'], 0);
}

}  // namespace
