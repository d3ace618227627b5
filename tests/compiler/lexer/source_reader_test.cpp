// Reading the source: counting, listing, overlong lines, the pushed-back line, the end of
// source and continuation lines.
#include "compiler/lexer/lexer_fixture.h"
#include "services/ud/ud.h"

namespace {

using SourceReaderTest = LexerTest;

// Feeds small source files to source_read_line() and checks the line buffer, the counters, the
// source state and the listing after each run; the continuation cases go on through
// lex_next_token(), which fetches the next line by itself. open_source() has to come first, since
// it sets the channel that is read. A read reports through source_state whether it delivered a
// line, so the state is tested after the read and before the buffer is used.
TEST_F(SourceReaderTest, LinesAreCountedAndListedAfterTheirNumber) {
  const std::string longest(80, 'x');
  open_source("A = 1\n\n" + longest + "\n" + longest + "y\nB\n");
  std::vector<std::string> read;
  for (source_read_line(); compiler_state.source_state == SOURCE_STATE_LINE; source_read_line()) {
    read.emplace_back(compiler_state.line_buffer.text);
  }
  EXPECT_EQ(read, (std::vector<std::string>{"A = 1", "", longest, "", "B"}));
  EXPECT_EQ(compiler_state.line_count, 5);
  EXPECT_EQ(compiler_state.line_number, 5.0);
  EXPECT_EQ(compiler_state.source_state, SOURCE_STATE_END);
  // The overlong line is error 108 (fatal) and is not listed.
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "       1  A = 1",
                         "       2  ",
                         "       3  " + longest,
                         "Error no. 108 in line no. 4: Statement contains more than 80 characters.",
                         "       5  B",
                     }));
  EXPECT_EQ(compiler_state.fatal_flag, 1);
}

TEST_F(SourceReaderTest, AZeroByteIsAnInvalidCharacterAndARunWithoutLineEndEndsTheSource) {
  // The explicit length 13 keeps the zero byte and what follows it; without it the string would
  // stop after "A = 1". The run of zeros is 200 bytes longer than UD_LINE_SKIP_MAX.
  open_source(std::string("A = 1\0 + 2\nB\n", 13) + std::string(UD_LINE_SKIP_MAX + 200, '\0'));
  std::vector<std::string> read;
  for (source_read_line(); compiler_state.source_state == SOURCE_STATE_LINE; source_read_line()) {
    read.emplace_back(compiler_state.line_buffer.text);
  }
  // The zero byte's line and the endless run become empty lines; the source ends after
  // the run rather than reading it as one line after another.
  EXPECT_EQ(read, (std::vector<std::string>{"", "B", ""}));
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "Error no. 3 in line no. 1: Invalid character.",
                         "       2  B",
                         "Error no. 108 in line no. 3: Statement contains more than 80 characters.",
                     }));
  // Error 108 sets this flag; error 3 is below 100 and is not fatal.
  EXPECT_EQ(compiler_state.fatal_flag, 1);
}

TEST_F(SourceReaderTest, PushedBackLineIsHandedOutAgainWithoutCounting) {
  open_source("FIRST\nSECOND\n");
  source_read_line();
  // A column other than 0 shows that handing the line out again also restarts the scan.
  compiler_state.line_buffer.column = 3;
  compiler_state.pushback_flag = 1;
  source_read_line();
  EXPECT_STREQ(compiler_state.line_buffer.text, "FIRST");
  EXPECT_EQ(compiler_state.line_buffer.column, 0);
  EXPECT_EQ(compiler_state.pushback_flag, 0);
  EXPECT_EQ(compiler_state.line_count, 1);
  source_read_line();
  EXPECT_STREQ(compiler_state.line_buffer.text, "SECOND");
  // Two listing lines for three reads: the pushed-back line is not listed a second time.
  EXPECT_EQ(lines().size(), 2u);
}

TEST_F(SourceReaderTest, ErrorsOnlyListingAndAFailingDevice) {
  open_source("A\nB\n");
  listing_mode = LISTING_MODE_ERRORS_ONLY;
  source_read_line();
  EXPECT_TRUE(lines().empty());
  listing_mode = LISTING_MODE_FULL;
  // The second read still takes its line, but the line cannot be listed, and that failure alone is
  // counted.
  refuse_listing();
  source_read_line();
  EXPECT_EQ(compiler_state.error_count, 1);  // error 102, without a message
  EXPECT_EQ(compiler_state.fatal_flag, 1);
}

TEST_F(SourceReaderTest, ContinuationJoinsTheNextLine) {
  open_source("A = B $ ignored\n  + C\n");
  source_read_line();
  std::vector<int32_t> types;
  // Nothing marks the join: the text after "$" is skipped and "+" follows B as if on one line.
  for (lex_next_token(); type() != TOKEN_END; lex_next_token()) types.push_back(type());
  EXPECT_EQ(types, (std::vector<int32_t>{TOKEN_NAME, TOKEN_EQUALS, TOKEN_NAME, TOKEN_PLUS, TOKEN_NAME}));
  // The end token leaves the name text in place, so this is still the last name scanned.
  EXPECT_EQ(name(), "C     ");
  EXPECT_EQ(compiler_state.line_count, 2);
  EXPECT_EQ(lines().size(), 2u);
}

// The number columns of one line are counted on to the next: carries into a new column,
// a count that jumps, and the number too wide for its eight columns.
TEST_F(SourceReaderTest, LineNumbersCarryAndJump) {
  std::string source;
  // Fourteen lines cover the ten, two and two reads below.
  for (int32_t i = 0; i < 14; ++i) source += "A\n";
  open_source(source);
  for (int32_t i = 0; i < 10; ++i) source_read_line();
  // The count is raised before it is listed, so 98 gives 99 and 100. Likewise 99999998 gives
  // 99999999 and then a nine-digit number, which is shown as eight asterisks.
  compiler_state.line_count = 98;
  source_read_line();
  source_read_line();
  compiler_state.line_count = 99999998;
  source_read_line();
  source_read_line();
  std::vector<std::string> numbers;
  // Index 8 is the ninth listed line, so the comparison starts just before the carry from 9 to 10.
  for (size_t i = 8; i < lines().size(); ++i) numbers.push_back(lines()[i].substr(0, 8));
  EXPECT_EQ(numbers, (std::vector<std::string>{"       9", "      10", "      99", "     100", "99999999",
                                               "********"}));
}

TEST_F(SourceReaderTest, ContinuationOnTheLastLineIsErrors100And3) {
  open_source("A = $\n");
  source_read_line();
  lex_next_token();
  lex_next_token();
  // The first two tokens are A and "="; this third scan meets the "$" with no line after it and
  // reports both errors.
  lex_next_token();
  EXPECT_EQ(type(), TOKEN_ERROR);
  EXPECT_EQ(compiler_state.error_count, 2);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "       1  A = $",
                         "Error no. 100 in line no. 1: Missing continuation line.",
                         std::string(12, ' ') + "*",
                         "Error no. 3 in line no. 1: Invalid character.",
                     }));
}

}  // namespace
