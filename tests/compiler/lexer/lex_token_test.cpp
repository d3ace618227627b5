// Character classes and the tokens of one line: operators, numbers, strings, names and
// the ends of a statement.
#include <cmath>
#include <cstdlib>

#include "compiler/lexer/lexer_fixture.h"
#include "core/fpe/fpe.h"
#include "support/raise_catcher.h"

namespace {

using LexTokenTest = LexerTest;

TEST_F(LexTokenTest, CharacterClasses) {
  // Letters of both cases share a class with '@' and '_'. Bytes from 0x7f upwards fall into class
  // 15 with the unused punctuation, and control characters other than the tab into 17, as does the
  // end of an empty line.
  const std::pair<std::string, int32_t> cases[] = {
      {"$", 1},  {",", 2},     {")", 3},     {" ", 4},   {"\t", 4}, {"Q", 5},  {"q", 5},     {"@", 5},
      {"_", 5},  {"7", 6},     {".", 7},     {"'", 8},   {"*", 9},  {"/", 10}, {"+", 11},    {"-", 12},
      {"=", 13}, {"(", 14},    {"!", 15},    {"\"", 15}, {"[", 15}, {"~", 15}, {"\x7f", 15}, {"\xe9", 15},
      {":", 16}, {"\x1f", 17}, {"\x01", 17}, {"&", 18},  {"<", 19}, {">", 20}, {"", 17},
  };
  for (const auto& [text, expected] : cases) {
    set_line(text);
    int32_t char_class = 0;
    lex_char_class(&char_class);
    // The cast through unsigned char shows a byte such as 0xe9 as 233 and not as a negative
    // number.
    EXPECT_EQ(char_class, expected) << static_cast<int>(static_cast<unsigned char>(text[0]));
  }
  set_line("q");
  int32_t char_class = 0;
  lex_char_class(&char_class);
  // Classifying a lower case letter also replaces the current character by its capital, so later
  // steps see upper case only.
  EXPECT_EQ(compiler_state.line_buffer.current, 'Q');
}

TEST_F(LexTokenTest, OperatorsAndPunctuation) {
  set_line(" , ) ** * / + - = ( == <> <= < >= > .. ");
  // A single character carries its ASCII code as its value, and '**' carries 94, the code of '^'.
  // The comparisons share type -3 and are numbered 1 to 6. The longer operator must win, or '**'
  // would come out as two multiplications.
  const std::pair<int32_t, int32_t> expected[] = {{2, 44},  {3, 41},  {8, 94},  {9, 42},  {10, 47},
                                                  {11, 43}, {12, 45}, {13, 61}, {14, 40}, {-3, 1},
                                                  {-3, 2},  {-3, 3},  {-3, 4},  {-3, 5},  {-3, 6},
                                                  {-1, 59}, {1, 0},   {1, 0}};
  for (const auto& [token_type, value] : expected) {
    lex_next_token();
    EXPECT_EQ(type(), token_type);
    EXPECT_EQ(token().word[TOKEN_VALUE], value) << token_type;
    EXPECT_EQ(token().word[TOKEN_WORD4], token_type == -1 ? -1 : 0);
  }
}

TEST_F(LexTokenTest, NumericConstants) {
  struct Case {
    std::string text;
    std::vector<double> values;  // the numbers among the tokens, in order
  };
  // In '1..5' the first point belongs to the range operator and not to the number, so the values
  // are 1 and 5. Of forty nines only the first 36 count, and the rest are dropped without scaling,
  // which gives 10^36 - 1.
  const Case cases[] = {
      {"1..5", {1.0, 5.0}},
      {"1.E2", {100.0}},
      {".5", {0.5}},
      {"12.25", {12.25}},
      {"3e-2", {0.03}},
      {"2E+3", {2000.0}},
      {"7.", {7.0}},
      {std::string(40, '9'), {std::pow(10.0, 36) - 1}},
      // Fraction digits past the counted ones are dropped without changing the scale.
      {"1." + std::string(40, '5'), {1.5555555555555555}},
  };
  for (const Case& c : cases) {
    set_line(c.text);
    std::vector<double> values;
    // Runs through the whole line, so a wrong split would show up as additional numbers.
    for (lex_next_token(); type() != TOKEN_END; lex_next_token()) {
      if (type() == TOKEN_NUMBER) values.push_back(TOKEN_double(&token()));
      ASSERT_NE(type(), TOKEN_ERROR) << c.text;
    }
    ASSERT_EQ(values.size(), c.values.size()) << c.text;
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_NEAR(values[i], c.values[i], 1e-12 * c.values[i]) << c.text;
  }
  set_line("1.5E3 ");
  lex_next_token();
  EXPECT_STREQ(token().text, "1.5E3");
  // The column rests on the last character of the number, so the blank behind it is left for the
  // next token.
  EXPECT_EQ(compiler_state.line_buffer.column, 5);
}

TEST_F(LexTokenTest, AnOverflowingConstantIsReportedAndBecomesZero) {
  RaiseCatcher catcher;
  unsetenv("KORA_CONTINUE_ON_FPE");
  KOFPE__reset_module();
  fpinit_();
  // 1E400 is beyond the range of a double. The floating point module reports it, not the compiler,
  // so the token stays a number and the error count stays 0.
  set_line("1E400");
  lex_next_token();
  EXPECT_EQ(type(), TOKEN_NUMBER);
  EXPECT_EQ(TOKEN_double(&token()), 0.0);
  EXPECT_NE(catcher.log().find("Floating Point Overflow"), std::string::npos);
  EXPECT_EQ(compiler_state.error_count, 0);
  KOFPE__reset_module();
}

TEST_F(LexTokenTest, MalformedNumbersAreError3AtTheColumn) {
  for (const std::string text : {"1E+", "1E", "1Ex", ".E5"}) {
    lines().clear();
    // The line buffer is part of this state, so the reset has to come before the line is set.
    COMPILER__reset_state();
    set_line(text);
    lex_next_token();
    EXPECT_EQ(type(), TOKEN_ERROR) << text;
    EXPECT_EQ(compiler_state.error_count, 1) << text;
    ASSERT_EQ(lines().size(), 2u);
    // The first line listed is a marker below the source text. Its length is the column plus 9,
    // made up of the shift of 8 and the marker itself.
    EXPECT_EQ(lines()[0].size(), static_cast<size_t>(compiler_state.line_buffer.column + 9)) << text;
  }
}

TEST_F(LexTokenTest, StringLiterals) {
  // A doubled quote stands for one quote, so the first literal has 4 characters. A '$' inside
  // quotes does not end the statement, and two adjacent quotes make a valid literal of length 0.
  set_line("'It''s' 'a$b' ''");
  lex_next_token();
  EXPECT_EQ(type(), TOKEN_STRING);
  EXPECT_EQ(token().word[TOKEN_WORD3], 4);
  EXPECT_EQ(std::string(token().literal.text, 4), "It's");
  lex_next_token();
  EXPECT_EQ(std::string(token().literal.text, 3), "a$b");
  lex_next_token();
  EXPECT_EQ(type(), TOKEN_STRING);
  EXPECT_EQ(token().literal.length, 0);
  EXPECT_EQ(compiler_state.line_buffer.column, 16);
  set_line("X = 'open");
  // The first two calls take the name and the equals sign, and the third meets the open literal.
  lex_next_token();
  lex_next_token();
  lex_next_token();
  EXPECT_EQ(type(), TOKEN_ERROR);
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0], std::string(16, ' ') + "*");  // column 9 - 1, shifted by 8
  EXPECT_EQ(lines()[1], "Error no. 5 in line no. 0: Missing quote on a string literal.");
}

TEST_F(LexTokenTest, NamesKeepSixUpperCaseCharacters) {
  // A name may have up to 32 characters, of which six are kept in upper case. A name after '&' is
  // stored without that sign and padded with blanks to six.
  set_line("alpha1 LongName_123 &gpa " + std::string(32, 'B'));
  lex_next_token();
  EXPECT_EQ(type(), TOKEN_NAME);
  EXPECT_EQ(name(), "ALPHA1");
  lex_next_token();
  EXPECT_EQ(name(), "LONGNA");
  lex_next_token();
  EXPECT_EQ(type(), TOKEN_GPA_NAME);
  EXPECT_EQ(name(), "GPA   ");
  lex_next_token();
  EXPECT_EQ(type(), TOKEN_NAME);
  EXPECT_EQ(compiler_state.error_count, 0);

  struct Case {
    std::string text;
    int32_t error;
  };
  // One character beyond the limit is error 4: the 33rd of a plain name or the seventh after '&'.
  // The others are characters that cannot start or continue a token there.
  const Case errors[] = {{std::string(33, 'C'), 4}, {"&ABCDEFG", 4}, {"&1", 3}, {"A # B", 3}, {"L:", 3}};
  for (const Case& c : errors) {
    COMPILER__reset_state();
    lines().clear();
    set_line(c.text);
    // The error may come after a valid token, as in 'A # B', so tokens are read until one fails.
    // The test for the end keeps the loop finite if none does.
    do lex_next_token();
    while (type() != TOKEN_ERROR && type() != TOKEN_END);
    EXPECT_EQ(type(), TOKEN_ERROR) << c.text;
    ASSERT_FALSE(lines().empty()) << c.text;
    // The prefix includes the blank after the number, so error 3 is not confused with one such as
    // 33.
    EXPECT_EQ(lines().back().substr(0, 12), "Error no. " + std::to_string(c.error) + " ") << c.text;
  }
}

TEST_F(LexTokenTest, StatementEnds) {
  // Two dollar signs, the control character 0x1f and the end of the text each finish a statement.
  for (const std::string text : {"A $$ B", "A\x1f B", "A"}) {
    set_line(text);
    lex_next_token();
    EXPECT_EQ(type(), TOKEN_NAME);
    lex_next_token();
    EXPECT_EQ(type(), TOKEN_END) << text;
    // The end is reported again on each further call, so the B behind the terminator is never read
    // as a token.
    lex_next_token();
    EXPECT_EQ(type(), TOKEN_END) << text;
  }
}

}  // namespace
