// Statements in postfix form: assignments and expressions, signs, keywords and their
// arguments, conditions, EDA and GPA symbols, arrays and subscripts, labels, and the errors
// that end a statement.
#include "compiler/parser/parser_fixture.h"

namespace {

using StatementParseTest = ParserTest;

struct ParseCase {
  const char* text;
  const char* instructions;
};

// An operator is written once its right operand is complete. In A = B + E*F the product binds
// tighter, so 9:42 comes before 11:43 and the assignment 13:61 is last; 42, 43 and 61 are the
// character codes of the signs. A minus before a constant is folded into it (21:-2), one before a
// variable becomes 16:95.
TEST_F(StatementParseTest, StatementsBecomePostfixInstructions) {
  const ParseCase cases[] = {
      {"A = B", "24:A 18:64 24:B 13:61:1 1"},
      {"A = B + E*F", "24:A 18:64 24:B 24:E 24:F 9:42:1 11:43:1 13:61:1 1"},
      {"A = (B + E)*F", "24:A 18:64 24:B 24:E 11:43:1 24:F 9:42:1 13:61:1 1"},
      {"A = B**2 - E/F", "24:A 18:64 24:B 21:2 8:94:1 24:E 24:F 10:47:1 12:45:1 13:61:1 1"},
      {"A = -B", "24:A 18:64 24:B 16:95:1 13:61:1 1"},
      {"A = +B", "24:A 18:64 24:B 13:61:1 1"},
      {"A = -2", "24:A 18:64 21:-2 13:61:1 1"},
      {"A = -B*E", "24:A 18:64 24:B 16:95:1 24:E 9:42:1 13:61:1 1"},
      {"", "1"},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(parse(c.text), c.instructions) << c.text;
  }
  EXPECT_EQ(compiler_state.error_count, 0);
  EXPECT_EQ(compiler_state.executable_seen, 1);
}

// The third word of the keyword instruction is a count. PRINT counts arguments, empty ones
// included, so A,, B gives 3. VSUM counts values: M is 3 by 4 and gives 12, S gives 5 because its
// string length of 10 is left out. The packed attribute 2 | (3 << 8) of GPV is written as the
// words 2 and 3.
TEST_F(StatementParseTest, KeywordArgumentsAreClosedByTheirKind) {
  const ParseCase cases[] = {
      // A plain keyword ends every argument; an empty one is written as such.
      {"PRINT/ A, B", "24:A -2:33 24:B -2:33 5:PRINT:2 1"},
      {"PRINT/ A,, B", "24:A -2:33 31:37 24:B -2:33 5:PRINT:3 1"},
      {"PRINT/ A,", "24:A -2:33 31:37 5:PRINT:2 1"},
      // A keyword without arguments is an operand, and closes nothing.
      {"PRINT/ PI", "29:PI:0:5:6 5:PRINT:1 1"},
      // Type-7 arguments are addresses.
      {"MOVE/ A, B", "24:A 18:64 -2:33 24:B 18:64 -2:33 7:MOVE:2 1"},
      // Call-like keywords count the values of their arguments.
      {"VSUM/ M", "25:M:3:4 19:38 5:VSUM:12 1"},
      {"VSUM/ S", "33:S:5:10 19:38 5:VSUM:5 1"},
      {"VSUM/ &GPV", "32:77:2:3:3 19:38 5:VSUM:3 1"},
      {"PRINT/ M", "25:M:3:4 -2:33 5:PRINT:1 1"},
      {"PRINT/ &GPV", "32:77:2:3:3 -2:33 5:PRINT:1 1"},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(parse(c.text), c.instructions) << c.text;
  }
  EXPECT_EQ(compiler_state.error_count, 0);
}

// The cases sit on both sides of the limits: 50 and 99 give weight 3, their neighbours 49 and 100
// give 1. The sign of the code makes no difference, as 151 and -151 both give 12.
TEST_F(StatementParseTest, ResultWeightsFollowTheFunctionCode) {
  const struct {
    int32_t code;
    int32_t weight;
  } cases[] = {{151, 12}, {-151, 12}, {50, 3}, {99, 3}, {208, 3}, {210, 3}, {49, 1}, {100, 1}, {211, 1}};
  for (const auto& c : cases) {
    // A lookup returns the first entry of a name, so without emptied tables the FN of the first
    // round, code 151, would answer in the later rounds too.
    SYM__reset_tables();
    symtab_init_definitions();
    symtab_init_program();
    add_definition("FN    ", {5, c.code, 1, 0, 0});
    EXPECT_EQ(parse("A = FN/ B"), "24:A 18:64 24:B -2:33 5:FN:1 13:61:" + std::to_string(c.weight) + " 1")
        << c.code;
  }
}

// The comma closes the condition and writes the IF instruction there, ahead of the dependent
// statement. AND follows both of its operands, so A > B AND C < D ends in -3:4, -5:AND and then
// 6:IF.
TEST_F(StatementParseTest, ConditionEndsAtTheCommaAndTheRestStartsAfresh) {
  EXPECT_EQ(parse("IF/ A > B, PRINT/ A"), "24:A 24:B -3:6:1 6:IF:1 24:A -2:33 5:PRINT:1 1");
  EXPECT_EQ(parse("IF/ A > B AND C < D, E = 1"),
            "24:A 24:B -3:6:1 24:C 24:D -3:4:1 -5:AND:1 6:IF:1 24:E 18:64 21:1 13:61:1 1");
  EXPECT_EQ(parse("IF/ A == B, CALL/ 'SUB'"), "24:A 24:B -3:1:1 6:IF:1 20:'SUB' 6:CALL 1");
  EXPECT_EQ(compiler_state.error_count, 0);
  // The DO keyword may not follow a condition.
  EXPECT_EQ(parse("IF/ A > B, DO/ L1:"), "24:A 24:B -3:6:1 6:IF:1 1");
  // What was written up to the comma stays, so the refused DO leaves a complete condition and the
  // end instruction.
  EXPECT_EQ(last_error(), "Error no. 1 in line no. 7: Syntax error.");
}

// The arguments come before the symbol's own instruction, whose third word counts their values: 1
// and 2 give 4:PNT:2, the 3 by 4 array M gives 4:PNT:12.
TEST_F(StatementParseTest, EdaSymbolsTakeTheirArgumentsInParentheses) {
  EXPECT_EQ(parse("&PNT(1) = X"), "21:1 4:PNT:1 18:64 24:X 13:61:1 1");
  EXPECT_EQ(parse("X = &PNT(1, 2)"), "24:X 18:64 21:1 21:2 4:PNT:2 13:61:1 1");
  EXPECT_EQ(parse("X = &PNT(M)"), "24:X 18:64 25:M:3:4 19:38 4:PNT:12 13:61:1 1");
  EXPECT_EQ(compiler_state.error_count, 0);
  // Codes 100 to 2046 may not begin a statement.
  EXPECT_EQ(parse("&CUR(1) = X"), "1");
  EXPECT_EQ(last_error(),
            "Error no. 12 in line no. 7: Function on left of equal sign, but no part of a "
            "subscript expression.");
}

// The range 2..5 has constant bounds, so its 5 - 2 + 1 = 4 elements are known while parsing and
// become the count in 5:VSUM:4.
TEST_F(StatementParseTest, SubscriptsAndSubranges) {
  EXPECT_EQ(parse("M(1, 2) = 5"), "25:M:3:4 18:64 21:1 21:2 15:M:3 18:64 21:5 13:61:1 1");
  EXPECT_EQ(parse("VSUM/ M(2..5)"), "25:M:3:4 18:64 21:2 21:5 -1:59:1 15:M:1:4 19:38 5:VSUM:4 1");
  EXPECT_EQ(compiler_state.error_count, 0);
  // A subrange known only at run time is refused where a vector must be counted.
  parse("VSUM/ M(I..J)");
  EXPECT_EQ(last_error(),
            "Error no. 34 in line no. 7: This function does not support variable array subrange "
            "operators.");
}

TEST_F(StatementParseTest, ArrayElementCountLeavesOutTheStringLength) {
  const struct {
    // The second word is a symbol number: define_language enters M, S and DS in this order as -1,
    // -2 and -3. The two string cases have equal dimensions and differ only in this number, so the
    // counts 5 and 50 depend on the symbol it names.
    std::vector<int32_t> token;
    int32_t count;
  } cases[] = {
      {{SYM_TYPE_NUM_ARRAY, -1, 3, 4, 0}, 12},
      {{SYM_TYPE_NUM_ARRAY, -1, 3, 4, 2}, 24},
      {{SYM_TYPE_ENT_ARRAY, -1, 7, 0, 9}, 7},  // the dimensions in use end at the first 0
      {{SYM_TYPE_STR_ARRAY, -2, 5, 10, 0}, 5},
      {{SYM_TYPE_STR_ARRAY, -3, 5, 10, 0}, 50},  // a dummy argument's string length counts
      {{SYM_TYPE_NUM_ARRAY, -1, 65536, 65536, 2}, INT32_MAX},
  };
  for (const auto& c : cases) {
    int32_t count = 0;
    // A product too large for 32 bits is held at INT32_MAX; 65536 * 65536 * 2 is 2 to the power
    // 33.
    array_element_count(c.token.data(), &count);
    EXPECT_EQ(count, c.count) << c.token[2] << "x" << c.token[3] << "x" << c.token[4];
  }
}

TEST_F(StatementParseTest, LabelsComeBeforeTheStatementRecord) {
  parse("L1:");
  // L1 is symbol -4 because the fixture has already entered three program symbols.
  std::vector<int32_t> expected = {IC_RECORD_LABEL, -4, IC_RECORD_STATEMENT};
  int32_t line[2];
  const double seven = 7.0;
  std::memcpy(line, &seven, sizeof seven);
  // The line number fills two words as a double; the five words after it are the end-of-statement
  // instruction.
  expected.insert(expected.end(), {line[0], line[1], 1, 0, 0, 0, 0});
  EXPECT_EQ(file_words(), expected);
  EXPECT_EQ(compiler_state.error_count, 0);
}

TEST_F(StatementParseTest, SecondLabelIsAnErrorButTheStatementKeepsItsRecord) {
  parse("L1: L2: A = B");
  EXPECT_EQ(last_error(), "Error no. 1 in line no. 7: Syntax error.");
  EXPECT_EQ(marker_column(), 6);
  const std::vector<int32_t> words = file_words();
  // One label record takes 2 words, the statement record 3 and the end instruction 5, so neither
  // the second label nor the assignment has left anything.
  ASSERT_EQ(words.size(), 2u + 3u + 5u);
  EXPECT_EQ(words[0], IC_RECORD_LABEL);
  EXPECT_EQ(words[2], IC_RECORD_STATEMENT);
  EXPECT_EQ(words[5], IC_OP_END_OF_STATEMENT);
}

TEST_F(StatementParseTest, StatementRecordCarriesTheLineTheStatementBeginsOn) {
  open_source("L1: $\nA = B\n");
  source_read_line();
  statement_parse();
  EXPECT_EQ(compiler_state.line_count, 2);
  const std::vector<int32_t> words = file_words();
  ASSERT_GE(words.size(), 5u);
  double line = 0.0;
  std::memcpy(&line, &words[3], sizeof line);
  EXPECT_EQ(line, 1.0);
  EXPECT_EQ(statement_text(), "24:A 18:64 24:B 13:61:1 1");
}

struct ErrorCase {
  const char* text;
  int32_t number;
  int32_t column;  // of the marker
};

TEST_F(StatementParseTest, ErrorsEndTheStatement) {
  const ErrorCase cases[] = {
      {"A", 1, 0},           // a bare value
      {"A + B = D", 15, 2},  // an expression on the left
      {"A = ++B", 1, 5},
      {"A = B - -E", 17, 8},  // a sign only where an operand may begin
      {"A = ()", 1, 5},
      {"A = (B, C)", 1, 6},
      {"A = B C", 16, 6},
      {"A = B + * C", 17, 8},
      {"A =", 17, 2},
      {"A = (B", 11, 4},
      {"A = B)", 11, 4},
      {"X = Y(1)", 18, 5},  // Y is no array
      {"X = STOP/", 13, 6},
      {"X = 1 + STOP/", 14, 10},
      {"X = (1..2)", 38, 7},
      {"X = M(1..&PNT(1))", 19, 12},
      {"A..B", 20, 2},
      {"- A = B", 12, 0},
      {"PRINT/ A PI", 16, 10},
  };
  for (const ErrorCase& c : cases) {
    lines().clear();
    const int32_t before = compiler_state.error_count;
    const std::string instructions = parse(c.text);
    EXPECT_EQ(compiler_state.error_count, before + 1) << c.text;
    // A match at position 0 is a prefix test, and the blank after the number keeps 1 from matching
    // 15 or 16.
    EXPECT_EQ(last_error().rfind("Error no. " + std::to_string(c.number) + " ", 0), 0u)
        << c.text << ": " << last_error();
    EXPECT_EQ(marker_column(), c.column) << c.text;
    EXPECT_EQ(instructions.substr(instructions.size() - 1), "1") << c.text;
  }
  EXPECT_EQ(compiler_state.fatal_flag, 0);
}

TEST_F(StatementParseTest, DeclarationAfterTheFirstExecutableStatement) {
  EXPECT_EQ(parse("NUMBER/ X"), "1");
  EXPECT_EQ(last_error(),
            "Error no. 27 in line no. 7: Declaration or DATA statement after first executable "
            "statement.");
  EXPECT_EQ(compiler_state.executable_seen, 0);
}

TEST_F(StatementParseTest, InternalConditionsAreFatal) {
  parse("X = BAD");  // an operator of type -2 has no place in the table
  EXPECT_EQ(last_error(), "Error no. 104 in line no. 7: Statement too complex.");
  EXPECT_EQ(compiler_state.fatal_flag, 1);
}

TEST_F(StatementParseTest, DeepNestingOverflowsTheStackSafely) {
  // The bottom entry, "=" and 40 parentheses make 42 entries.
  const std::string text = "X = " + std::string(40, '(') + "1" + std::string(35, ')');
  // The bottom entry, "=" and 39 parentheses fill the 41 places, so the 40th is refused before a
  // closing one is read. With 35 closing ones the text has 4 + 40 + 1 + 35 = 80 characters.
  ASSERT_LE(text.size(), static_cast<size_t>(SOURCE_LINE_MAXIMUM));
  EXPECT_EQ(parse(text), "24:X 18:64 1");
  EXPECT_EQ(last_error(), "Error no. 104 in line no. 7: Statement too complex.");
  EXPECT_EQ(compiler_state.fatal_flag, 1);
  EXPECT_EQ(compiler_state.operand_stack_top, 1 + OPSTACK_CAPACITY * OPSTACK_ENTRY_WORDS);
}

}  // namespace
