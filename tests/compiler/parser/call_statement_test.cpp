// The CALL statement: the subprogram name after the call-name instruction, the arguments
// parsed by the main loop, and the errors of the name, after which the statement still ends
// with the CALL keyword written.
#include "compiler/parser/parser_fixture.h"

namespace {

using CallStatementTest = ParserTest;

TEST_F(CallStatementTest, NameThenArguments) {
  EXPECT_EQ(parse("CALL/ 'SUB'"), "20:'SUB' 6:CALL 1");
  EXPECT_EQ(parse("CALL/ 'SUB', A, 2"), "20:'SUB' 24:A -2:33 21:2 -2:33 6:CALL:2 1");
  EXPECT_EQ(parse("CALL/ 'SUB', A,"), "20:'SUB' 24:A -2:33 31:37 6:CALL:2 1");
  // The longest name whose module file, with ".vei", is one 30-character name component.
  const std::string longest(26, 'N');
  EXPECT_EQ(parse("CALL/ '" + longest + "'"), "20:'" + longest + "' 6:CALL 1");
  EXPECT_EQ(parse("CALL/ 'SUB '"), "20:'SUB ' 6:CALL 1");
  const std::string padded = longest + "    ";
  EXPECT_EQ(parse("CALL/ '" + padded + "'"), "20:'" + padded + "' 6:CALL 1");
  EXPECT_EQ(compiler_state.error_count, 0);
}

TEST_F(CallStatementTest, LabelledCall) {
  parse("L1: CALL/ 'SUB'");
  const std::vector<int32_t> words = file_words();
  ASSERT_GE(words.size(), 3u);
  EXPECT_EQ(words[0], IC_RECORD_LABEL);
  EXPECT_EQ(words[2], IC_RECORD_STATEMENT);
  EXPECT_EQ(statement_text(), "20:'SUB' 6:CALL 1");
}

struct NameError {
  std::string text;
  int32_t number;
  int32_t column;
  const char* instructions;
};

TEST_F(CallStatementTest, NameErrorsStillWriteTheKeyword) {
  const NameError cases[] = {
      {"CALL/ X", 35, 6, "6:CALL 1"},
      {"CALL/", 35, 4, "6:CALL 1"},
      {"CALL/ ''", 35, 7, "6:CALL 1"},
      {"CALL/ '" + std::string(31, 'N') + "'", 36, 31, "6:CALL 1"},
      // No module file can be named so: its name with ".vei" would pass 30 characters.
      {"CALL/ '" + std::string(27, 'N') + "'", 39, 27, "6:CALL 1"},
      {"CALL/ '" + std::string(30, 'N') + "'", 39, 30, "6:CALL 1"},
      {"CALL/ 'SUB X'", 39, 5, "6:CALL 1"},
      {"CALL/ '!SUB'", 39, 4, "6:CALL 1"},
      {"CALL/ ' SUB'", 39, 4, "6:CALL 1"},
      {"CALL/ '@SUB'", 39, 4, "6:CALL 1"},
      // The linker would look for these as module files: no directory, no bad character.
      {"CALL/ 'LIB/SUB'", 39, 7, "6:CALL 1"},
      {"CALL/ '/SUB'", 39, 4, "6:CALL 1"},
      {"CALL/ 'SUB\\X'", 39, 5, "6:CALL 1"},
      {"CALL/ 'SUB*'", 39, 4, "6:CALL 1"},
      {"CALL/ 'SUB' A", 1, 12, "20:'SUB' 6:CALL 1"},
  };
  for (const NameError& c : cases) {
    lines().clear();
    const int32_t before = compiler_state.error_count;
    EXPECT_EQ(parse(c.text), c.instructions) << c.text;
    EXPECT_EQ(compiler_state.error_count, before + 1) << c.text;
    EXPECT_EQ(last_error().rfind("Error no. " + std::to_string(c.number) + " ", 0), 0u) << c.text;
    EXPECT_EQ(marker_column(), c.column) << c.text;
  }
}

}  // namespace
