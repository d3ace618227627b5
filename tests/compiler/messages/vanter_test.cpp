// Compile error messages: shown numbers, texts, message and marker lines, counting and
// the fatal rule, and a failing listing device.
#include "compiler/messages/vanter.h"

#include "compiler/fixture/compiler_fixture.h"

namespace {

using VanterTest = CompilerTest;

// Checks how internal error numbers map to shown numbers and texts, then how messages are written,
// counted and made fatal. The table check needs no compiler state; the others use the fixture's
// state and captured listing. Each reported error raises error_count, a number above 99 also sets
// fatal_flag, and a listing line that cannot be written adds error 102 on top.
TEST(VanterTable, ShownNumbersAndTexts) {
  struct Case {
    int32_t number;
    int32_t shown;
    std::string_view text;
  };
  // Numbers below 500 are shown unchanged, even those without a text. Of those from 500 up, 500
  // and 523 become 104 but 517 becomes 111, so the mapping is not one plain range.
  const Case cases[] = {
      {1, 1, "Syntax error."},
      {19, 19, "An illegal operator after \"..\"."},
      {111, 111,
       "\n\tProgram too complex; VELT could not handle the space requirements of the "
       "call statements in this program."},
      {523, 104, "Statement too complex."},
      {500, 104, "Statement too complex."},
      {517, 111,
       "\n\tProgram too complex; VELT could not handle the space requirements of the "
       "call statements in this program."},
      {102, 102, ""},  // counted without a message
      {2, 2, ""},      // a gap
      {0, 0, ""},
      {499, 499, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compile_error_number(c.number), c.shown) << c.number;
    // The text is looked up by the shown number, so 523 must be mapped to 104 first.
    EXPECT_EQ(compile_error_text(compile_error_number(c.number)), c.text) << c.number;
  }
}

TEST_F(VanterTest, MessageLineCountsAndOnlyNumbersAbove99AreFatal) {
  compiler_state.line_number = 12.0;
  compile_error(62);
  EXPECT_EQ(compiler_state.error_count, 1);
  EXPECT_EQ(compiler_state.fatal_flag, 0);
  // 99 is the highest number that is not fatal. It has no text, yet its line is written and
  // counted.
  compile_error(99);
  EXPECT_EQ(compiler_state.fatal_flag, 0);
  compile_error(523);
  EXPECT_EQ(compiler_state.error_count, 3);
  EXPECT_EQ(compiler_state.fatal_flag, 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "Error no. 62 in line no. 12: Undefined variable.",
                         "Error no. 99 in line no. 12: ",
                         "Error no. 104 in line no. 12: Statement too complex.",
                     }));
}

TEST_F(VanterTest, CountingAloneWritesNothing) {
  // 100 is the lowest fatal number.
  error_count_add(100);
  EXPECT_EQ(compiler_state.error_count, 1);
  EXPECT_EQ(compiler_state.fatal_flag, 1);
  EXPECT_TRUE(lines().empty());
}

TEST_F(VanterTest, MarkerStandsEightColumnsRightOfTheGivenColumn) {
  compiler_state.line_number = 3.0;
  // Column 4 plus the offset of 8 puts twelve blanks before the marker.
  syntax_error_at(4, 3);
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0], std::string(12, ' ') + "*");
  EXPECT_EQ(lines()[1], "Error no. 3 in line no. 3: Invalid character.");
  // A column far before the line's start keeps the marker on the line.
  lines().clear();
  // -20 + 8 is below zero, so the marker is held at the first position; 500 below is held at 89
  // blanks.
  syntax_error_at(-20, 1);
  EXPECT_EQ(lines()[0], "*");
  lines().clear();
  syntax_error_at(500, 1);
  EXPECT_EQ(lines()[0], std::string(89, ' ') + "*");
}

TEST_F(VanterTest, ErrorsOnlyListingHasNoMarkerLine) {
  listing_mode = LISTING_MODE_ERRORS_ONLY;
  syntax_error_at(0, 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Error no. 1 in line no. 0: Syntax error."}));
}

TEST_F(VanterTest, FailedListingAddsError102AndMakesTheCompileFatal) {
  refuse_listing();
  compile_error(1);
  EXPECT_EQ(compiler_state.error_count, 2);
  EXPECT_EQ(compiler_state.fatal_flag, 1);
  // Clears the count and the fatal flag, but the listing device goes on refusing.
  COMPILER__reset_state();
  syntax_error_at(2, 1);  // marker and message both fail
  // One for the syntax error and one 102 for each of the two failed lines.
  EXPECT_EQ(compiler_state.error_count, 3);
  EXPECT_TRUE(lines().empty());
}

TEST_F(VanterTest, ListingPrintfBoundsItsLineAndReportsTheDevice) {
  const std::string long_text(2000, 'x');
  // Cutting the text is not a failure: the status is still 0, while a refusing device gives a
  // positive one.
  EXPECT_EQ(listing_printf("%s", long_text.c_str()), 0);
  ASSERT_EQ(lines().size(), 2u);  // the device keeps two pieces of 132
  EXPECT_EQ(lines()[0], std::string(132, 'x'));
  refuse_listing();
  EXPECT_GT(listing_printf("%d", 1), 0);
}

}  // namespace
