// The %-language: one table of (format, arguments, expected text), then the fixed-column
// routines and the cases that must end without hanging.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "core/clock/clock.h"
#include "core/mem/sm.h"
#include "services/xledit/xledit.h"

namespace {

// The date letters free the clock's text through the storage manager.
const bool storage_started = [] {
  // Runs during static initialization, so the storage manager is ready before the first test
  // formats a date.
  SM_init_module();
  return true;
}();

// The length travels in the record, so no terminator is needed after the copied characters.
CMSG counted(const std::string& text) {
  CMSG message{};
  message.length = static_cast<int32_t>(text.size());
  std::memcpy(message.text, text.data(), text.size());
  return message;
}

// Formats into an output that already holds `earlier` (only the Z letter shows it).
template <class... Arguments>
std::string edit_after(const std::string& earlier, const std::string& format,
                       const Arguments*... arguments) {
  // The output is also an input: its length on entry tells the Z letter where the earlier text
  // ends. Without that letter the old text is overwritten, and the length on return covers only
  // the new text.
  CMSG output = counted(earlier);
  const CMSG f = counted(format);
  xledit_(&output, &f, arguments...);
  return std::string(output.text, static_cast<size_t>(output.length));
}

template <class... Arguments>
std::string edit(const std::string& format, const Arguments*... arguments) {
  return edit_after("", format, arguments...);
}

std::string blanks(size_t n) { return std::string(n, ' '); }

constexpr int32_t DAY_1997_03_05 = 9928;
// Times count 600 units to the hour and 10 to the minute, so 14:30 is 8400 + 300 = 8700.
constexpr int32_t TIME_14_30 = 14 * 600 + 30 * 10;

struct Case {
  const char* label;
  std::string actual;
  std::string expected;
};

// Both strings are already built when the loop runs. EXPECT_EQ lets the loop go on after a
// mismatch, so one run reports each failing row by its label.
void expect_cases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.label;
}

TEST(Xledit, TableOfFormats) {
  // The formatter takes its arguments by address, so the values are named objects rather than
  // literals.
  const int32_t i3 = 3, i7 = 7, i12 = 12, i42 = 42, i1 = 1, i22 = 22, m255 = -255, i8 = 8;
  // The pair prints as one number with the first element in the high half: 1 * 65536 + 2 = 65538.
  const int32_t big = 123456789, most_negative = INT32_MIN, pair[2] = {1, 2}, six = 6, minus5 = -5;
  const int32_t values[3] = {1, 2, 3};
  const CMSG five = counted("ABCDE"), forty = counted(std::string(40, 'x'));
  // The trailing x and z characters lie beyond the precisions used, 6 and 10, so they show up in
  // the result if an A item reads too far.
  const char field[] = "ABCDEFGH", first[] = "123456xxxx", second[] = "abcdefghijzz";
  const char word[] = "NAME  rest", cstring[] = "hello";
  // Negative values select special output: -2 gives blanks and -3 asterisks, as wide as the normal
  // text, which is 9 columns for %d and 5 for %w.
  const int32_t day = DAY_1997_03_05, time = TIME_14_30, none = -2, stars = -3;

  // A minus sign right-justifies; without it the fill goes after the value, so %05I turns 42 into
  // 42000. A star takes its width from the argument list ahead of the value. An offset set by P
  // waits for the next A item: with 3 pending, ABCDEFGH yields DEFG, and an S item in between
  // leaves it pending. In the margin row the nine digits overflow their field of 8, and it is the
  // margin of 8 that cuts them.
  expect_cases({
      {"right-justified", edit("%-4I LINKER ERROR", &i3), "   3 LINKER ERROR"},
      {"zero fill right", edit("PROGRAM SIZE = %-04I", &i7), "PROGRAM SIZE = 0007"},
      {"zero fill left appends", edit("%05I", &i42), "42000"},
      {"negative decimal", edit("%i", &minus5), "-5"},
      {"most negative int", edit("%i", &most_negative), "-2147483648"},
      {"hexadecimal", edit("%h", &m255), "-FF"},
      {"octal", edit("%o", &i8), "10"},
      {"pair", edit("%l", pair), "65538"},
      {"integers ignore precision", edit("%.2i", &big), "123456789"},
      {"counted string padded", edit(" %28.28C%-6I", &five, &i12),
       " ABCDE" + blanks(23) + blanks(4) + "12"},
      {"counted string cut", edit("%28.28C", &forty), std::string(28, 'x')},
      {"two fields", edit("%.6A    %.10A", first, second), "123456    abcdefghij"},
      {"pad to column", edit("%20x%-5i%-5i", &i1, &i22), blanks(20) + "    1" + "   22"},
      {"pending offset", edit("%3P%.4A", field), "DEFG"},
      {"pending offset survives S", edit("%3P%s%.2A", cstring, field), "helloDE"},
      {"S precision", edit("%.3s|", cstring), "hel|"},
      {"N stops at blank", edit("%n|", word), "NAME|"},
      {"width from argument", edit("%*i|", &six, &i7), "7     |"},
      {"quote and percent", edit("%q%%", &i1), "'%"},
      {"unknown letter copied", edit("a%kb"), "akb"},
      {"margin cuts", edit("%8m%-8i", &big), "12345678"},
      {"append after earlier text", edit_after("ABC", "%zDEF"), "ABCDEF"},
      {"repeat group", edit("%3(%i,%)end", &values[0], &values[1], &values[2]), "1,2,3,end"},
      {"group of one", edit("%(%i%)", &i7), "7"},
      {"date", edit("%d", &day), "05-Mar-97"},
      {"date slashes", edit("%y", &day), "03/05/97"},
      {"time 12 hour", edit("%t", &time), "02:30 PM"},
      {"time 24 hour", edit("%w", &time), "14:30"},
      {"date cut by precision", edit("%.6d", &day), "05-Mar"},
      {"date blanks", edit("%d|", &none), blanks(9) + "|"},
      {"time asterisks", edit("%w|", &stars), "*****|"},
      {"format ends inside an item", edit("AB%-12"), "AB"},
      {"format ends after percent", edit("AB%"), "AB"},
  });
}

// Digits past the precision are dropped toward zero: 123.456 gives 123.45 and -2.999 gives -2.99.
// Fixed form holds up to and including 1e8, after which F switches to an exponent; G stays fixed
// from 0.1 to 100000, both ends included. A pending offset of 2 before R moves the point two more
// digits right and lowers the exponent to match, so 1.23456E+02 becomes 123.456000E+00.
TEST(Xledit, RealsAreCutNotRounded) {
  const double zero = 0.0, a = 123.456, b = 1234.5, c = 1e9, d = -2.999, e = 0.0005, f = 100000.0,
               g = 100001.0, h = 0.1, k = 0.09, l = 1e8, m = 1.5e8, tiny = 1e-300, pi = 3.14159,
               nines = 0.9999999;
  expect_cases({
      {"zero", edit("%f", &zero), "0.000000"},
      {"precision 2", edit("%.2f", &a), "123.45"},
      {"exponent", edit("%r", &b), "1.234500E+03"},
      {"large fixed becomes exponent", edit("%f", &c), "1.000000E+09"},
      {"at 1e8 stays fixed", edit("%.1f", &l), "100000000.0"},
      {"above 1e8 exponent", edit("%.1f", &m), "1.5E+08"},
      {"scale from pending offset", edit("%2p%r", &a), "123.456000E+00"},
      {"negative cut", edit("%.2f", &d), "-2.99"},
      {"small cut to zero", edit("%.3f", &e), "0.000"},
      {"cut below the last digit", edit("%f", &nines), "0.999999"},
      {"general at 100000 fixed", edit("%g", &f), "100000.000000"},
      {"general above 100000", edit("%g", &g), "1.000010E+05"},
      {"general at 0.1 fixed", edit("%g", &h), "0.100000"},
      {"general below 0.1", edit("%g", &k), "9.000000E-02"},
      {"three-digit exponent", edit("%.1r", &tiny), "1.0E-300"},
      {"right-justified real", edit("%-8.2f", &pi), "    3.14"},
  });
}

// With no width, the number of asterisks is the precision plus two: 8 for the default six
// decimals, 4 for two. A given width is filled completely, so %-10.1f gives ten rather than three.
TEST(Xledit, NonFiniteRealsPrintAsterisks) {
  const double values[] = {std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const double& value : values) {
    EXPECT_EQ(edit("%f", &value), "********");
    EXPECT_EQ(edit("%.2r", &value), "****");
    EXPECT_EQ(edit("%g", &value), "********");
    EXPECT_EQ(edit("%-10.1f|", &value), "**********|");
  }
}

// 132 columns is the hard limit. A margin request of 300 does not raise it, and a width of
// INT32_MAX must neither overflow nor write past it: one digit plus 131 blanks. The repeat group
// of 100000 stops adding text after 66 rounds of two characters.
TEST(Xledit, OutputNeverPassesTheMargin) {
  const std::string long_text(200, 'z');
  EXPECT_EQ(edit(long_text.substr(0, 132)).size(), 132u);
  EXPECT_EQ(edit("%200x").size(), 132u);
  EXPECT_EQ(edit("%300m%200x").size(), 132u);
  const int32_t width = INT32_MAX, one = 1;
  EXPECT_EQ(edit("%*i", &width, &one), "1" + blanks(131));
  const int32_t repeat = 100000;
  EXPECT_EQ(edit("%*(ab%)", &repeat).size(), 132u);
}

TEST(Xledit, CurrentDateAndTime) {
  // The zone is pinned because the expected hour is a local time; tzset makes the C library take
  // up the changed variable.
  setenv("TZ", "UTC", 1);
  tzset();
  CLOCK__set_time_source([] { return std::time_t{857572200}; });  // 1997-03-05 14:30:00 UTC
  // The value -1 asks for the current date or time, which the replaced time source makes constant.
  const int32_t now = -1;
  EXPECT_EQ(edit("%d %w", &now, &now), "05-Mar-97 14:30");
  // EXPECT_EQ does not leave the test on a mismatch, so the fixed time source is removed even
  // after a failure.
  CLOCK__set_time_source(nullptr);
}

// Values that do not fit are replaced, not cut. Eight columns give asterisks for either sign,
// while the six-column routine gives asterisks for large positive values and -32768 for negative
// ones. The rows sit on the limits: 99999999 and -12345 just fit their fields of eight and six.
TEST(XleditColumns, FixedColumnNumbers) {
  struct IntegerCase {
    int32_t value;
    const char* eight;
    const char* six;
  };
  for (const IntegerCase& c : std::initializer_list<IntegerCase>{{0, "       0", "     0"},
                                                                 {42, "      42", "    42"},
                                                                 {-12345, "  -12345", "-12345"},
                                                                 {-12345678, "********", "-32768"},
                                                                 {99999999, "99999999", "******"},
                                                                 {100000000, "********", "******"},
                                                                 {INT32_MIN, "********", "-32768"}}) {
    // The arrays have no room for a terminator, so the strings below are built with explicit
    // lengths.
    char eight[8], six[6];
    xlis_(&c.value, eight);
    xlic_(&c.value, six, 6);
    EXPECT_EQ(std::string(eight, 8), c.eight) << c.value;
    EXPECT_EQ(std::string(six, 6), c.six) << c.value;
  }

  // Unlike the %-language, this routine rounds, with halves going away from zero: 2.5 gives 3 and
  // -2.5 gives -3. Zero decimals also drop the point. When the text is wider than eight columns
  // its tail is cut without rounding, so 12345678.9 keeps 12345678.
  struct RealCase {
    double value;
    int32_t decimals;
    const char* eight;
  };
  for (const RealCase& c : std::initializer_list<RealCase>{{3.14159, 2, "    3.14"},
                                                           {3.14159, 0, "       3"},
                                                           {2.5, 0, "       3"},
                                                           {-2.5, 0, "      -3"},
                                                           {12345678.9, 2, "12345678"},
                                                           {std::nan(""), 0, "********"}}) {
    char eight[8];
    xlrs_(&c.value, &c.decimals, eight);
    EXPECT_EQ(std::string(eight, 8), c.eight) << c.value;
  }
}

}  // namespace
