// The operand scan: names to symbols, labels, implicit declarations, string data,
// keywords and their slash, operator names and &names.
#include "compiler/lexer/lexer_fixture.h"

namespace {

// Runs scan_operand() over lines put straight into the line buffer and checks the token record,
// the symbol, label and error counts, the data size, the object words and the listing it leaves.
// set_line() puts the scan column back to 0, so repeated scans walk along one line until the next
// set_line(). Keywords, operators and &names must be entered with add_definition() before the line
// that uses them is scanned. State carries over from scan to scan, so loops that repeat a check
// put the stack top, error count or listing back first.
class ScanOperandTest : public LexerTest {
 protected:
  // Scans the tokens of a line up to its end or an error token.
  static std::vector<int32_t> scan_types(const std::string& text) {
    set_line(text);
    std::vector<int32_t> types;
    // The token is stored before the loop test, so the result includes the closing TOKEN_END or
    // TOKEN_ERROR. A scan that reached neither would loop forever.
    do {
      scan_operand();
      types.push_back(type());
    } while (type() != TOKEN_END && type() != TOKEN_ERROR);
    return types;
  }
};

TEST_F(ScanOperandTest, UndeclaredNamesBecomeNumberVariables) {
  // Starting at 4 shows that new variables are placed from the current data size: ALPHA gets 4,
  // BETA gets 6, and the size ends at 8.
  compiler_state.data_size = 4;
  scan_types("ALPHA = beta + alpha");
  int32_t number = 0;
  int32_t attributes[SYM_ATTRIBUTE_COUNT];
  // Names are looked up padded with blanks to six characters and in upper case, although the
  // source line also spells them in lower case.
  symtab_lookup_program("ALPHA ", &number, attributes);
  EXPECT_EQ(number, -1);
  EXPECT_EQ(attributes[SYM_TYPE], SYM_TYPE_NUMBER);
  EXPECT_EQ(attributes[SYM_VALUE], 4);
  symtab_lookup_program("BETA  ", &number, attributes);
  EXPECT_EQ(attributes[SYM_VALUE], 6);
  EXPECT_EQ(compiler_state.data_size, 8);
  EXPECT_EQ(compiler_state.symbol_count, 2);
  // One word 21 for each new variable; the second "alpha" finds the existing symbol and adds
  // neither a word nor data space.
  EXPECT_EQ(object_words(), (std::vector<int32_t>{21, 21}));
  // The last token named the first symbol again.
  set_line("alpha");
  scan_operand();
  EXPECT_EQ(type(), SYM_TYPE_NUMBER);
  EXPECT_EQ(token().word[TOKEN_VALUE], -1);
}

TEST_F(ScanOperandTest, OptionsCanForbidImplicitDeclarations) {
  // The values 3 and 1 differ only in the bit worth 2, so that bit is what turns an undeclared
  // name into error 62.
  compiler_state.option_bits = 3;
  EXPECT_EQ(scan_types("X"), (std::vector<int32_t>{TOKEN_ERROR}));
  EXPECT_EQ(lines().back(), "Error no. 62 in line no. 0: Undefined variable.");
  compiler_state.option_bits = 1;
  EXPECT_EQ(scan_types("X"), (std::vector<int32_t>{SYM_TYPE_NUMBER, TOKEN_END}));
}

TEST_F(ScanOperandTest, StringLiteralsGetTheirData) {
  compiler_state.data_size = 2;
  set_line("'Hello'");
  scan_operand();
  EXPECT_EQ(type(), TOKEN_STRING);
  EXPECT_EQ(token().word[TOKEN_VALUE], 2);
  EXPECT_EQ(token().word[TOKEN_WORD3], 5);
  EXPECT_EQ(compiler_state.data_size, 2 + 2 + 2);
  // Zeroed first because "Hello" fills five of the eight bytes: the three left over in the last
  // word are expected as zeros, not blanks.
  int32_t text[2] = {};
  std::memcpy(text, "Hello", 5);
  EXPECT_EQ(object_words(), (std::vector<int32_t>{28, 5, text[0], text[1]}));
}

TEST_F(ScanOperandTest, LabelsAreEnteredOnceAndNeedTheirColon) {
  set_line("L10: X");
  scan_operand();
  EXPECT_EQ(type(), TOKEN_LABEL);
  EXPECT_EQ(token().word[TOKEN_VALUE], -1);
  // TOKEN_VALUE carries the symbol number, while this word carries the label's own running number,
  // 1 for the first label entered.
  EXPECT_EQ(token().word[TOKEN_WORD3], 1);
  EXPECT_EQ(compiler_state.label_count, 1);
  // The known label keeps its symbol, with or without blanks before the colon.
  for (const std::string text : {"L10:", "L10 :"}) {
    set_line(text);
    scan_operand();
    EXPECT_EQ(type(), TOKEN_LABEL) << text;
    EXPECT_EQ(token().word[TOKEN_VALUE], -1) << text;
    // The end follows directly, so the scan that returned the label also consumed the colon and
    // the blank before it.
    scan_operand();
    EXPECT_EQ(type(), TOKEN_END) << text;
  }
  EXPECT_EQ(compiler_state.label_count, 1);
  EXPECT_EQ(scan_types("L10 + 1"), (std::vector<int32_t>{TOKEN_ERROR}));
  EXPECT_EQ(lines().back(), "Error no. 8 in line no. 0: Missing colon after label.");
}

TEST_F(ScanOperandTest, TheThousandAndFirstLabelIsError109) {
  // Presetting the count saves entering a thousand labels. The next one still receives its running
  // number, 1001, in the token even though the error is fatal.
  compiler_state.label_count = LABEL_MAXIMUM;
  set_line("NEXT:");
  scan_operand();
  EXPECT_EQ(token().word[TOKEN_WORD3], LABEL_MAXIMUM + 1);
  EXPECT_EQ(compiler_state.fatal_flag, 1);
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"Error no. 109 in line no. 0: More than 1000 statement labels."}));
}

TEST_F(ScanOperandTest, KeywordsTakeTheirSlash) {
  const int32_t print = add_definition("PRINT ", {5, 300, 1, 0, 0});
  const int32_t number_keyword = add_definition("NUMBER", {30, 200, 1, 0, 0});
  set_line("PRINT/ X");
  scan_operand();
  EXPECT_EQ(type(), 5);
  EXPECT_EQ(token().word[TOKEN_VALUE], print);
  // "PRINT/" is six characters long, so column 6 means that the slash was consumed with the name.
  EXPECT_EQ(compiler_state.line_buffer.column, 6);
  // "," and the end are left for the caller.
  set_line("NUMBER, A");
  scan_operand();
  EXPECT_EQ(token().word[TOKEN_VALUE], number_keyword);
  // Here column 6 is just past "NUMBER", so the comma is still unread.
  EXPECT_EQ(compiler_state.line_buffer.column, 6);
  set_line("PRINT");
  scan_operand();
  EXPECT_EQ(type(), 5);
  EXPECT_EQ(compiler_state.error_count, 0);
  // Inside a statement a comma may follow any keyword.
  compiler_state.operand_stack_top = OPSTACK_TOP_AFTER_BOTTOM + OPSTACK_ENTRY_WORDS;
  set_line("PRINT, A");
  scan_operand();
  EXPECT_EQ(type(), 5);
  EXPECT_EQ(compiler_state.error_count, 0);
  // At the start of a statement it may not, and nothing else may follow.
  for (const std::string text : {"PRINT, A", "PRINT A", "PRINT = 1"}) {
    compiler_state.operand_stack_top = OPSTACK_TOP_AFTER_BOTTOM;
    lines().clear();
    set_line(text);
    scan_operand();
    EXPECT_EQ(type(), TOKEN_ERROR) << text;
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(lines()[1], "Error no. 7 in line no. 0: Missing slash after function name.");
  }
}

TEST_F(ScanOperandTest, OnlyKeywordTypesNeedTheSlash) {
  // The accepted types are 0, 5 to 7, -9 to -7 and 30. The values just outside these ranges (4, 8,
  // -6, -10, 29, 31) catch bounds off by one, and the two extremes catch a range check whose
  // arithmetic overflows.
  const std::pair<int32_t, bool> cases[] = {
      {30, true}, {0, true},   {5, true},    {6, true},   {7, true},   {-9, true},  {-8, true},
      {-7, true}, {1, false},  {4, false},   {8, false},  {-6, false}, {-10, false}, {24, false},
      {29, false}, {31, false}, {INT32_MAX, false}, {INT32_MIN, false}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto [type, keyword] = cases[i];
    // Each case gets a name of its own, K0, K1 and so on, so that a lookup cannot find the
    // definition of an earlier case with another type.
    std::string name = "K" + std::to_string(i);
    name.resize(SYM_NAME_LENGTH, ' ');
    add_definition(name.c_str(), {type, 300, 1, 0, 0});
    compiler_state.operand_stack_top = OPSTACK_TOP_AFTER_BOTTOM;
    compiler_state.error_count = 0;
    set_line(name + " A");
    scan_operand();
    EXPECT_EQ(compiler_state.error_count, keyword ? 1 : 0) << type;
  }
}

TEST_F(ScanOperandTest, ASlashAfterAnInteractiveEntryMakesTheModuleInteractive) {
  // The negative second attribute sets this entry apart from the plain keywords, which have a
  // positive one there.
  add_definition("PICK  ", {5, -301, 1, 0, 0});
  set_line("PICK");
  scan_operand();
  // The name alone only makes the flag pending, and the next scan without a slash clears it. With
  // the slash the same scan sets INTERACTIVE_YES, which later scans leave alone.
  EXPECT_EQ(compiler_state.interactive_flag, INTERACTIVE_PENDING);
  set_line("X");
  scan_operand();
  EXPECT_EQ(compiler_state.interactive_flag, 0);
  set_line("PICK/");
  scan_operand();
  EXPECT_EQ(compiler_state.interactive_flag, INTERACTIVE_YES);
  set_line("X");
  scan_operand();
  EXPECT_EQ(compiler_state.interactive_flag, INTERACTIVE_YES);
}

TEST_F(ScanOperandTest, OperatorNamesBecomeTheirOperatorType) {
  const int32_t and_number = add_definition("AND   ", {SYM_TYPE_OPERATOR, 5, 1, 0, 0});
  set_line("AND");
  scan_operand();
  // The token type is the definition's second attribute negated, 5 to -5, while TOKEN_VALUE holds
  // the symbol number.
  EXPECT_EQ(type(), -5);
  EXPECT_EQ(token().word[TOKEN_VALUE], and_number);
  EXPECT_EQ(token().word[TOKEN_WORD3], 0);
}

TEST_F(ScanOperandTest, AmpersandNamesAreEdaOrGpaSymbols) {
  // The fourth attribute packs two token words: 0x0a03 gives the low byte 3 in TOKEN_WORD3 and the
  // high byte 10 in TOKEN_WORD4. The fifth goes to TOKEN_WORD5.
  const int32_t gpa = add_definition("COLOR ", {SYM_TYPE_GPA, 77, SYM_CLASS_EDA_GPA, 0x0a03, 2});
  const int32_t eda = add_definition("POINT ", {SYM_TYPE_EDA, 900, SYM_CLASS_EDA_GPA, 0, 0});
  set_line("&color &POINT(1)");
  scan_operand();
  EXPECT_EQ(type(), SYM_TYPE_GPA);
  // A GPA token carries the attribute value 77 itself, whereas the EDA token below carries its
  // symbol number and not 900.
  EXPECT_EQ(token().word[TOKEN_VALUE], 77);
  EXPECT_EQ(token().word[TOKEN_WORD3], 3);
  EXPECT_EQ(token().word[TOKEN_WORD4], 10);
  EXPECT_EQ(token().word[TOKEN_WORD5], 2);
  scan_operand();
  EXPECT_EQ(type(), SYM_TYPE_EDA);
  EXPECT_EQ(token().word[TOKEN_VALUE], eda);
  EXPECT_NE(gpa, eda);
  // A GPA name used with "(" or an unknown name is error 79.
  for (const std::string text : {"&COLOR(1)", "&NONE"}) {
    lines().clear();
    set_line(text);
    scan_operand();
    EXPECT_EQ(type(), TOKEN_ERROR) << text;
    EXPECT_EQ(lines().back(), "Error no. 79 in line no. 0: Undefined GPA symbol.") << text;
  }
}

}  // namespace
