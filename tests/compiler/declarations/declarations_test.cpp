// Declaration statements as pass 1 reads them: allocation, object data records, program
// symbols and the errors that end a statement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/declarations/declarations.h"
#include "compiler/lexer/lexer_fixture.h"

namespace {

using Words = std::vector<int32_t>;
using Attributes = std::vector<int32_t>;

// Splits the value into words in memory order, the form in which initial values appear in the
// object records.
Words double_words(double value) {
  int32_t words[2];
  std::memcpy(words, &value, sizeof value);
  return {words[0], words[1]};
}

// Feeds declaration text to declaration_dispatch and checks the three places where its effects
// show: the program symbol table, the words written to the object file and the error lines. Data
// addresses, object words and error lines build up over the calls of a test, so expected values
// depend on the order of the declare() calls.
class DeclarationsTest : public LexerTest {
 protected:
  void SetUp() override {
    LexerTest::SetUp();
    // Keywords reach the dispatcher through the definitions table, so each one a test uses must be
    // entered here. Names are blank-padded to six characters.
    add_definition("NUMBER", {SYM_TYPE_DECLARATION, 200, 1, 0, 0});
    add_definition("ENTITY", {SYM_TYPE_DECLARATION, 201, 1, 0, 0});
    add_definition("STRING", {SYM_TYPE_DECLARATION, 202, 1, 0, 0});
    add_definition("DATA  ", {SYM_TYPE_DECLARATION, 203, 1, 0, 0});
    add_definition("PROC  ", {SYM_TYPE_DECLARATION, 204, 1, 0, 0});
    add_definition("OPTION", {SYM_TYPE_DECLARATION, 1028, 1, 0, 0});
    add_definition("NOIMPL", {20, 990, 1, 0, 0});
    add_definition("LIST  ", {20, 991, 1, 0, 0});
    add_definition("O     ", {20, 992, 1, 0, 0});
    // Not a declaration keyword; it lets a test show that a program may take such a name for its
    // own variable.
    add_definition("PRINT ", {5, 300, 1, 0, 0});
  }

  // One pass-1 line; returns `more`.
  static int32_t declare(const std::string& text) {
    set_line(text);
    // Preset to the "more" answer, so a result of DECL_FIRST_EXECUTABLE must have come from the
    // dispatcher.
    int32_t more = DECL_MORE_DECLARATIONS;
    declaration_dispatch(&more);
    return more;
  }

  // Attributes of a program symbol, empty when there is none.
  static Attributes symbol(const char* name) {
    int32_t number = 0;
    int32_t attributes[SYM_ATTRIBUTE_COUNT];
    // The lookup serves to find the entry number, 0 meaning no such symbol. The attributes are
    // then read again from the entry, so that a negative value such as -2 for an argument is
    // compared as it stands in the table.
    symtab_lookup_program(name, &number, attributes);
    if (number == 0) return {};
    char entry_name[SYM_NAME_BYTES];
    int32_t link = 0;
    symtab_read_entry(number, entry_name, &link, attributes);  // the value as stored
    return Attributes(attributes, attributes + SYM_ATTRIBUTE_COUNT);
  }

  // The numbers of the error messages listed so far.
  static std::vector<int32_t> errors() {
    std::vector<int32_t> numbers;
    for (const std::string& line : lines()) {
      const size_t at = line.find("Error no. ");
      // The prefix is 10 characters long and stoi stops at the first non-digit, so "Error no. 105
      // in line" gives 105. Numbers gather until a test clears the lines.
      if (at != std::string::npos) numbers.push_back(std::stoi(line.substr(at + 10)));
    }
    return numbers;
  }

  // The record for one numeric initial value: kind 22, the data address, then the two words of the
  // double.
  static Words data_record(int32_t address, double value) {
    Words record{22, address};
    for (int32_t w : double_words(value)) record.push_back(w);
    return record;
  }

  static Words concat(std::initializer_list<Words> parts) {
    Words words;
    for (const Words& part : parts) words.insert(words.end(), part.begin(), part.end());
    return words;
  }
};

// Numbers take two words and entities one: A is at 0, B(3) at 2, C(2,4) at 8, so E lands at 24 and
// F(4) at 25. S(10) takes 5 words from 29, and each of the five 20-character elements of T takes
// 7, which ends the data at 34 + 35 = 69.
TEST_F(DeclarationsTest, VariablesAndArraysAreAllocatedInOrder) {
  EXPECT_EQ(declare("NUMBER/A, B(3), C(2,4)"), DECL_MORE_DECLARATIONS);
  EXPECT_EQ(symbol("A     "), (Attributes{24, 0, 0, 0, 0}));
  EXPECT_EQ(symbol("B     "), (Attributes{25, 2, 3, 0, 0}));
  EXPECT_EQ(symbol("C     "), (Attributes{25, 8, 2, 4, 0}));
  declare("ENTITY/E, F(4)");
  EXPECT_EQ(symbol("E     "), (Attributes{22, 24, 0, 0, 0}));
  EXPECT_EQ(symbol("F     "), (Attributes{23, 25, 4, 0, 0}));
  declare("STRING/S(10), T(5,20)");
  EXPECT_EQ(symbol("S     "), (Attributes{27, 29, 10, 0, 0}));
  EXPECT_EQ(symbol("T     "), (Attributes{33, 34, 5, 20, 0}));
  EXPECT_EQ(compiler_state.data_size, 34 + 35);
  // A numeric array is recorded by its element count, 8 for C(2,4), whereas the string array T
  // keeps both its dimensions, 5 and 20.
  EXPECT_EQ(object_words(), (Words{21, 23, 3, 23, 8, 25, 26, 4, 27, 10, 31, 5, 20}));
  EXPECT_EQ(compiler_state.statement_seen, 1);
  EXPECT_EQ(compiler_state.symbol_count, 7);
  EXPECT_TRUE(errors().empty());
}

// The $ at the end of the first line makes the list go on. Both lines come from an opened source,
// since declare() supplies just one line.
TEST_F(DeclarationsTest, AContinuationLineCarriesTheList) {
  open_source("NUMBER/A, B $\n  , C(2)\n");
  source_read_line();
  int32_t more = DECL_MORE_DECLARATIONS;
  declaration_dispatch(&more);
  EXPECT_EQ(symbol("B     "), (Attributes{24, 2, 0, 0, 0}));
  EXPECT_EQ(symbol("C     "), (Attributes{25, 4, 2, 0, 0}));
  EXPECT_TRUE(errors().empty());
}

// An empty error list means that the text is accepted without a message, as for A(2..3) or a
// numeric dimension of 133.
TEST_F(DeclarationsTest, BadDeclarationsAreReportedAndEndTheStatement) {
  struct Case {
    const char* text;
    std::vector<int32_t> errors;
  };
  const Case cases[] = {
      {"STRING/S", {24}},
      {"NUMBER/A(0)", {21}},
      {"NUMBER/A(1,2,3,4)", {21}},
      {"NUMBER/A(N)", {21}},
      {"NUMBER/A(2", {21}},
      {"NUMBER/A B", {1}},
      {"NUMBER/3", {22}},
      {"NUMBER/A, A", {25}},
      {"NUMBER/A(2..3)", {}},
      // The length of a string variable is at most 132 characters; other dimensions are not.
      {"STRING/S(132), T(2,132), N(133)", {21}},
      {"STRING/S(2,3,133)", {21}},
      {"NUMBER/A(133)", {}},
      {"NUMBER/..", {}},
      {"NUMBER/PRINT(2), B", {}},
  };
  for (const Case& c : cases) {
    // Without a fresh table, the A of an earlier case would be reported as a duplicate, error 25.
    symtab_init_program();
    lines().clear();
    declare(c.text);
    EXPECT_EQ(errors(), c.errors) << c.text;
  }
  // A definitions name that is not a keyword taken by the program: PRINT became an array.
  EXPECT_EQ(symbol("PRINT "), (Attributes{25, compiler_state.data_size - 6, 2, 0, 0}));
}

// Arguments are numbered downwards from -1 in list order. The last attribute is -1 until a
// declaration gives the argument its type, and then becomes 0.
TEST_F(DeclarationsTest, ProcArgumentsAndTheirDeclarations) {
  declare("PROC/X, Y, Z");
  EXPECT_EQ(compiler_state.proc_flag, 1);
  EXPECT_EQ(compiler_state.argument_count, 3);
  EXPECT_EQ(symbol("Y     "), (Attributes{24, -2, 0, 0, -1}));
  EXPECT_EQ(object_words(), (Words{30, 9}));
  EXPECT_EQ(compiler_state.data_size, 9);

  declare("NUMBER/Y(3)");
  EXPECT_EQ(symbol("Y     "), (Attributes{25, -2, 3, 0, 0}));
  declare("STRING/X(8)");
  // A one-dimensional string argument gets type 33, the type T(5,20) has as ordinary data, and not
  // the 27 of a plain S(10).
  EXPECT_EQ(symbol("X     "), (Attributes{33, -1, 8, 0, 0}));
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(compiler_state.data_size, 9);  // arguments take no data of their own

  declare("NUMBER/Y");
  declare("STRING/Z(2,3,4)");
  // Y has already been declared, which gives 25, and three dimensions are refused for the string
  // argument Z with 26. The refused declaration leaves Z as it was, still marked -1.
  EXPECT_EQ(errors(), (std::vector<int32_t>{25, 26}));
  EXPECT_EQ(symbol("Z     "), (Attributes{24, -3, 0, 0, -1}));
}

TEST_F(DeclarationsTest, ProcArgumentLimitsAndPlace) {
  std::string list = "PROC/";
  // A to Y are 25 names, the most that are accepted; adding Z gives error 76 and the count stays
  // at 25.
  for (char name = 'A'; name <= 'Y'; ++name) list += std::string(name > 'A' ? "," : "") + name;
  declare(list);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(compiler_state.argument_count, 25);

  symtab_init_program();
  // PROC has to be the first statement, so the flag is cleared before each fresh PROC; otherwise
  // error 107 would come up.
  compiler_state.statement_seen = 0;
  declare(list + ",Z");
  EXPECT_EQ(errors(), std::vector<int32_t>{76});
  EXPECT_EQ(compiler_state.argument_count, 25);

  lines().clear();
  symtab_init_program();
  compiler_state.statement_seen = 0;
  declare("PROC/A, A");
  EXPECT_EQ(errors(), std::vector<int32_t>{37});

  lines().clear();
  // Cleared so that a nonzero flag afterwards must come from this late PROC. The argument is
  // entered in the table all the same.
  compiler_state.fatal_flag = 0;
  declare("PROC/C");  // a statement has been seen
  EXPECT_EQ(errors(), std::vector<int32_t>{107});
  EXPECT_NE(compiler_state.fatal_flag, 0);
  EXPECT_EQ(symbol("C     "), (Attributes{24, -1, 0, 0, -1}));
}

// LIST alone gives 1 and LIST with NOIMPL gives 3, so NOIMPL stands for bit 2.
TEST_F(DeclarationsTest, OptionsStatement) {
  declare("OPTION/LIST");
  EXPECT_EQ(compiler_state.option_bits, 1);
  declare("OPTION/LIST, NOIMPL");
  EXPECT_EQ(compiler_state.option_bits, 3);
  EXPECT_TRUE(errors().empty());
  declare("OPTION/WHAT");
  declare("OPTION/LIST LIST");
  std::string many = "OPTION/O";
  // One O and 31 more make 32 options, which is too many and gives error 76.
  for (int i = 0; i < 31; ++i) many += ",O";
  declare(many);
  EXPECT_EQ(errors(), (std::vector<int32_t>{75, 1, 76}));
}

// V takes words 0 to 7, M 8 to 19, S 20 to 22 and T 23 to 28. A and B are not declared, so DATA
// allocates them as numbers at 29 and 31, each with its own 21 record ahead of its value.
TEST_F(DeclarationsTest, DataGivesInitialValues) {
  declare("NUMBER/V(4), M(2,3)");  // V at 0, M at 8
  declare("STRING/S(3), T(2,4)");  // S at 20, T at 23
  // Marks the end of the declaration records, so that the comparison covers just what DATA adds.
  const size_t declared = object_words().size();
  // The last subscript runs fastest: M(1,2), M(1,3), M(2,2) and M(2,3) lie at 10, 12, 16 and 18.
  declare("DATA/A, 1.5, V(2..3), 7, -8, M(1..2, 2..3), 1, 2, 3, 4");
  // An array name without subscripts starts at its first element, and the next name may come
  // before the array is full: V gets two of its four values.
  declare("DATA/V, 1, 2, B, +3");
  declare("DATA/S, 'ABC', T, 'X', 'YZ'");
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(symbol("A     "), (Attributes{24, 29, 0, 0, 0}));
  EXPECT_EQ(symbol("B     "), (Attributes{24, 31, 0, 0, 0}));
  int32_t abc = 0, x = 0, yz = 0;
  std::memcpy(&abc, "ABC\0", 4);
  std::memcpy(&x, "X\0\0\0", 4);
  std::memcpy(&yz, "YZ\0\0", 4);
  // A string record holds kind 29, an address, the length and the characters padded with zero
  // bytes. The address is one past the start of the element: 21 for S at 20, then 24 and 27 for
  // the elements of T at 23 and 26.
  const Words expected = concat({{21},
                                 data_record(29, 1.5),
                                 data_record(2, 7),
                                 data_record(4, -8),
                                 data_record(10, 1),
                                 data_record(12, 2),
                                 data_record(16, 3),
                                 data_record(18, 4),
                                 data_record(0, 1),
                                 data_record(2, 2),
                                 {21},
                                 data_record(31, 3),
                                 {29, 21, 3, abc},
                                 {29, 24, 1, x},
                                 {29, 27, 2, yz}});
  const Words words = object_words();
  EXPECT_EQ(Words(words.begin() + static_cast<long>(declared), words.end()), expected);
}

// The declarations stay in force for all the cases, because the symbol table is not reset between
// them. PROC comes first, as it must.
TEST_F(DeclarationsTest, DataRefusals) {
  declare("PROC/P");
  declare("NUMBER/V(4), M(2,3)");
  declare("ENTITY/E");
  declare("STRING/S(3)");
  struct Case {
    const char* text;
    int32_t error;
  };
  const Case cases[] = {
      {"DATA/P, 1", 29},      {"DATA/E, 1", 28},      {"DATA/V(5), 1", 50}, {"DATA/V(3..2), 1", 33},
      {"DATA/M(1), 1", 51},   {"DATA/V(1,1), 1", 50}, {"DATA/W(1), 1", 62}, {"DATA/S(1), 'A'", 50},
      {"DATA/S, 'ABCD'", 30}, {"DATA/V 1", 1},        {"DATA/V, X", 1},     {"DATA/V, -", 1},
      {"DATA/S, 1", 1},       {"DATA/V, 1 2", 1},     {"DATA/V(0), 1", 21},
  };
  for (const Case& c : cases) {
    lines().clear();
    declare(c.text);
    EXPECT_EQ(errors(), std::vector<int32_t>{c.error}) << c.text;
  }
  lines().clear();
  // The range takes 1 and 2, so 3 is read as the next item to initialise and gets 22, the error
  // that NUMBER/3 also gives.
  declare("DATA/V(1..2), 1, 2, 3");  // a value beyond the range is not an item
  EXPECT_EQ(errors(), std::vector<int32_t>{22});
}

// A blank line does not count as a statement, so a PROC could still follow it. An executable line
// sets the flag and changes the answer.
TEST_F(DeclarationsTest, DispatchHandsOnTheFirstExecutableStatement) {
  EXPECT_EQ(declare(""), DECL_MORE_DECLARATIONS);
  EXPECT_EQ(compiler_state.statement_seen, 0);
  EXPECT_EQ(declare("A = 1"), DECL_FIRST_EXECUTABLE);
  EXPECT_EQ(compiler_state.statement_seen, 1);
}

// The first request takes four words, moving the counter from 1 to 5; the second, with INT32_MAX,
// is reported as error 106.
TEST_F(DeclarationsTest, ProgramAreaAllocation) {
  compiler_state.program_counter = 1;
  prog_alloc(3, 1, 1);
  EXPECT_EQ(compiler_state.program_counter, 5);
  prog_alloc(0, INT32_MAX, 0);
  EXPECT_EQ(errors(), std::vector<int32_t>{106});
}

}  // namespace
