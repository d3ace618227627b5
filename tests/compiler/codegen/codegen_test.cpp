// The code generator driven with intermediate instructions; the object records it writes
// are compared word for word.
#include <gtest/gtest.h>

#include <cmath>

#include "compiler/codegen/codegen_fixture.h"
#include "compiler/grammar/grammar.h"

namespace {

// First words of the five-word instructions that op() writes. The words after them hold operands
// such as a symbol number, array dimensions or a subscript count.
constexpr int32_t MARK = 18;
constexpr int32_t ASSIGN = 13;
constexpr int32_t ARG_END = -2;
constexpr int32_t NUMBER = 24;
constexpr int32_t STRING = 27;
constexpr int32_t NUM_ARRAY = 25;
constexpr int32_t ELEMENT = 15;
constexpr int32_t GPA = 32;
// Tail of an object file whose run reached the end record: one code word, VM_EOP, in its [1, w]
// record, then the closing record. A run stopped by a fatal error lacks it.
const std::vector<int32_t> kEnd = {1, VM_EOP, OBJECT_END};

// A data address has a record kind of its own, so it can't be listed inside code(), which puts a 1
// before each word. The expected streams are therefore joined from alternating pieces.
std::vector<int32_t> data_ref(int32_t address) { return {OBJECT_CODE_DATA_ADDRESS, address}; }

// An input that ends before its end record, or whose statement runs past it, stops pass 3
// with one fatal internal error (shown as 104); nothing past the end is taken, not even by
// a look-ahead.
TEST_F(CodegenTest, InputEndingEarlyStopsWithOneInternalError) {
  const int32_t x = symbol("X", {SYM_TYPE_NUMBER, 4});
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below can't capture anything. The symbol number is
    // known only at run time and comes in as the argument.
    void (*write)(int32_t x);
  };
  const Case cases[] = {
      {"statement cut short",
       [](int32_t x) {
         statement(1);
         op(NUMBER, x);
         op(MARK, 64);
       }},
      {"no end record",
       [](int32_t) {
         statement(1);
         end_statement();
       }},
      {"statement running into the end record",
       [](int32_t x) {
         // The end record is the single word 1, while end_statement() writes 1 and four zeros.
         // Here the file therefore runs out after the first word of what would be a five-word
         // instruction.
         statement(1);
         op(NUMBER, x);
         end_program();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp opens the work files once per test, so each case opens both slots again to write its
    // own input. The symbol table is left alone, which keeps x valid.
    wf_stop();
    open_work_file(COMPILER_INTERMEDIATE_SLOT, 37);
    open_work_file(COMPILER_OBJECT_SLOT, 16);
    // run() loops only while this flag is 0, so a flag left by the case before would end the next
    // run before it read a record. The count and the lines are cleared so that the checks below
    // see one case.
    compiler_state.fatal_flag = 0;
    compiler_state.error_count = 0;
    lines().clear();
    c.write(x);
    run();
    EXPECT_EQ(compiler_state.fatal_flag, 1);
    EXPECT_EQ(compiler_state.error_count, 1);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0], "Error no. 104 in line no. 1: Statement too complex.");
  }
  // Works on the input as the last case left it, at its end: a look-ahead for two more
  // instructions must fail there.
  const int32_t end[] = {1, 1};
  int32_t taken[2][IC_INSTRUCTION_WORDS];
  EXPECT_FALSE(ic_input_match(2, end, taken));
}

TEST_F(CodegenTest, StatementStartsWithItsReducedLineUnlessEmpty) {
  const int32_t x = symbol("X", {SYM_TYPE_NUMBER, 4});
  statement(5);
  end_statement();
  statement(23456);
  op(NUMBER, x);
  op(MARK, 64);
  constant(3);
  op(ASSIGN, 61);
  end_statement();
  end_program();
  run();
  EXPECT_EQ(object_words(),
            join({code({VM_LLN, 3456, VM_PA}), data_ref(4), code({VM_PNIS, 3}), code({VM_NASS}), kEnd}));
  // From address 1 the object file holds seven plain code words, VM_EOP included, and one data
  // address. The counter ends at 10, which adds up when the address counts for two.
  EXPECT_EQ(compiler_state.program_counter, 10);
  // Still 1 for the second statement, because the empty one before it did not move the program
  // counter.
  EXPECT_EQ(codegen_statement_state.start_address, 1);
  EXPECT_EQ(compiler_state.error_count, 0);
}

// Pass 3 reads its input in place, a page at a time: instructions and look-aheads that run
// on from one page to the next are read and matched as any other.
TEST_F(CodegenTest, InstructionsAcrossTheInputBufferAreReadWhole) {
  const int32_t x = symbol("X", {SYM_TYPE_NUMBER, 4});
  std::vector<int32_t> expected;
  for (int32_t line = 1; line <= 600; ++line) {  // about four pages of input
    // One round writes 3 words for the statement record (its kind and a double) and five
    // instructions of 5 words, 28 in all, so 600 rounds make 16800 words.
    statement(line);
    op(NUMBER, x);
    op(MARK, 64);
    constant(3);
    op(ASSIGN, 61);
    end_statement();
    expected = join({expected, code({VM_LLN, line, VM_PA}), data_ref(4), code({VM_PNIS, 3, VM_NASS})});
  }
  end_program();
  run();
  EXPECT_EQ(object_words(), join({expected, kEnd}));
  EXPECT_EQ(compiler_state.error_count, 0);
}

// Listed line numbers wrap at 10000: whole numbers by their remainder, the others as the
// floating remainder gives them.
TEST(LineNumberTest, WrapsAt10000) {
  struct Case {
    double line;
    int32_t shown;
  };
  // The remainder keeps the sign of the line, so -5 stays -5, and a fraction is dropped after the
  // wrap: 12345.5 gives 2345. From 2^53 on, doubles are 2 apart, so the even value ending in 994
  // is still exact. NaN has no remainder and shows as 0.
  const Case cases[] = {{9999, 9999},
                        {10000, 0},
                        {23456, 3456},
                        {12345.5, 2345},
                        {9007199254740990.0, 990},  // either side of 2^53
                        {9007199254740994.0, 994},
                        {1e17, 0},
                        {-5, -5},
                        {std::nan(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(line_number_mod(c.line), c.shown) << c.line;
}

TEST_F(CodegenTest, ConstantsInValueContext) {
  struct Case {
    double value;
    std::vector<int32_t> code;
    const char* message;
  };
  // A whole number that fits int32 goes into the code word after VM_PNIS, while 2.5 needs VM_PNI
  // and an inline record with the two halves of the double. 3e10 and -3e10 are reported and
  // replaced by the nearest int32 limit. The lower limit is spelt as a subtraction because
  // 2147483648 does not fit an int.
  const std::vector<Case> cases = {
      {3.0, code({VM_PNIS, 3}), nullptr},
      {2.5, join({code({VM_PNI}), inline_double(2.5)}), nullptr},
      {3e10, code({VM_PNIS, 2147483647}), "Error no. 9 in line no. 3"},
      {-3e10, code({VM_PNIS, -2147483647 - 1}), "Error no. 10 in line no. 4"},
  };
  const int32_t x = symbol("X", {SYM_TYPE_NUMBER, 0});
  std::vector<int32_t> expected;
  int32_t line = 0;
  for (const Case& c : cases) {
    statement(++line);
    op(NUMBER, x);
    op(MARK, 64);
    constant(c.value);
    op(ASSIGN, 61);
    end_statement();
    // The assignment is completed with VM_NASS even after an out-of-range constant: that error
    // does not abandon the statement.
    expected = join({expected, code({VM_LLN, line, VM_PA}), data_ref(0), c.code, code({VM_NASS})});
  }
  end_program();
  run();
  EXPECT_EQ(object_words(), join({expected, kEnd}));
  for (const Case& c : cases) {
    if (c.message != nullptr) {
      EXPECT_TRUE(listed(c.message)) << c.value;
    }
  }
  EXPECT_EQ(compiler_state.error_count, 2);
}

// An argument is passed by address, so the constant can't stay in the code as in an assignment. It
// gets a data item, and VM_PA pushes the address of that item.
TEST_F(CodegenTest, ConstantArgumentIsANumericDataItem) {
  statement(1);
  constant(3);
  op(ARG_END, 33);
  end_statement();
  end_program();
  run();
  int32_t d[2];
  const double three = 3.0;
  std::memcpy(d, &three, sizeof three);
  // The data item is reserved and given its value at address 0 before the code that refers to it.
  // The value record carries the address and the two halves of the double.
  EXPECT_EQ(object_words(), join({code({VM_LLN, 1}),
                                  {OBJECT_DATA_NUMBER, OBJECT_DATA_NUMBER_VALUE, 0, d[0], d[1]},
                                  code({VM_PA}),
                                  data_ref(0),
                                  code({VM_PI, 2}),
                                  kEnd}));
  // A number takes two units of the data area, which is also the scale of the element addresses in
  // the array tests.
  EXPECT_EQ(compiler_state.data_size, 2);
}

TEST_F(CodegenTest, StringsConcatenateButDoNotSubtract) {
  const int32_t s = symbol("S", {SYM_TYPE_STRING, 0, 10});
  const int32_t t = symbol("T", {SYM_TYPE_STRING, 10, 10});
  const int32_t x = symbol("X", {SYM_TYPE_NUMBER, 20});
  statement(1);
  op(STRING, s);
  op(STRING, t);
  // The operand types choose the operation of instruction 11: two strings give VM_CON here, while
  // numbers give VM_ADD and arrays VM_VADD in the tests below.
  op(11, 43);
  end_statement();
  statement(2);
  op(STRING, s);
  op(STRING, t);
  op(12, 45);
  op(NUMBER, x);  // discarded with the rest of the abandoned statement
  end_statement();
  statement(3);
  op(NUMBER, x);
  end_statement();
  end_program();
  run();
  EXPECT_EQ(object_words(), join({code({VM_LLN, 1, VM_PS}), data_ref(0), code({VM_PS}), data_ref(10),
                                  code({VM_CON, VM_LLN, 2, VM_PS}), data_ref(0), code({VM_PS}),
                                  data_ref(10), code({VM_LLN, 3, VM_PN}), data_ref(20), kEnd}));
  EXPECT_TRUE(listed("Error no. 60 in line no. 2: Illegal use of subtraction."));
  EXPECT_EQ(compiler_state.error_count, 1);
}

TEST_F(CodegenTest, VectorLengthsMerge) {
  struct Case {
    int32_t a, b;
    bool matches;
    int32_t merged;
  };
  // A positive length is exact, and two of them must be equal. A negative one is an upper limit:
  // -10 accepts 4 and yields 4, but -3 refuses 4. Two limits merge into the wider one, so -3 and
  // -7 give -7. The result is checked only when the lengths match.
  for (const Case& c : std::vector<Case>{{-10, 4, true, 4},
                                         {4, -10, true, 4},
                                         {-3, -7, true, -7},
                                         {4, 4, true, 4},
                                         {4, 5, false, 0},
                                         {-3, 4, false, 0},
                                         {5, -3, false, 0}}) {
    int32_t merged = 0;
    EXPECT_EQ(vector_length_merge(c.a, c.b, &merged), c.matches) << c.a << " " << c.b;
    if (c.matches) {
      EXPECT_EQ(merged, c.merged) << c.a << " " << c.b;
    }
  }
}

TEST_F(CodegenTest, WholeArraysAddAsSectionsOfEqualLength) {
  const int32_t a = symbol("A", {SYM_TYPE_NUM_ARRAY, 0, 4});
  const int32_t b = symbol("B", {SYM_TYPE_NUM_ARRAY, 8, 4});
  const int32_t c = symbol("C", {SYM_TYPE_NUM_ARRAY, 16, 5});
  statement(1);
  op(NUM_ARRAY, a, 4);
  op(NUM_ARRAY, b, 4);
  op(11, 43);
  end_statement();
  statement(2);
  op(NUM_ARRAY, a, 4);
  op(NUM_ARRAY, c, 5);
  op(11, 43);
  end_statement();
  end_program();
  run();
  EXPECT_EQ(object_words(), join({code({VM_LLN, 1, VM_PUSHA}), data_ref(0), code({4, VM_PUSHA}),
                                  data_ref(8), code({4, VM_VADD, 1, VM_LLN, 2, VM_PUSHA}), data_ref(0),
                                  code({4, VM_PUSHA}), data_ref(16), code({5}), kEnd}));
  EXPECT_TRUE(listed("Error no. 54 in line no. 2: Array dimensions do not match."));
}

TEST_F(CodegenTest, ArrayElements) {
  const int32_t x = symbol("X", {SYM_TYPE_NUMBER, 0});
  const int32_t i = symbol("I", {SYM_TYPE_NUMBER, 2});
  const int32_t a = symbol("A", {SYM_TYPE_NUM_ARRAY, 20, 3, 4});
  const int32_t v = symbol("V", {SYM_TYPE_NUM_ARRAY, 50, 4});
  // X = A(2,3): one PN of the element's own address.
  statement(1);
  op(NUMBER, x);
  op(MARK, 64);
  op(NUM_ARRAY, a, 3, 4);
  op(MARK, 64);
  constant(2);
  constant(3);
  // The array, a mark and the subscripts come first; this instruction then names the array again
  // and gives the number of subscripts it has to take from the stack.
  op(ELEMENT, a, 2);
  op(ASSIGN, 61);
  end_statement();
  // X = A(I,3): the array's address, the subscripts, NS with the dimension list.
  statement(2);
  op(NUMBER, x);
  op(MARK, 64);
  op(NUM_ARRAY, a, 3, 4);
  op(MARK, 64);
  op(NUMBER, i);
  constant(3);
  op(ELEMENT, a, 2);
  op(ASSIGN, 61);
  end_statement();
  // X = V(5) with V of 4 elements.
  statement(3);
  op(NUMBER, x);
  op(MARK, 64);
  op(NUM_ARRAY, v, 4);
  op(MARK, 64);
  constant(5);
  op(ELEMENT, v, 1);
  op(ASSIGN, 61);
  end_statement();
  end_program();
  run();
  // Elements lie row by row, two units each. For A(2,3) in a 3 by 4 array the offset is (2-1)*4 +
  // (3-1) = 6 elements, so the address is 20 + 12 = 32, worked out without subscript code. One
  // variable subscript moves the work to run time. V(5) fails before anything is written for V,
  // and its assignment is dropped.
  EXPECT_EQ(object_words(),
            join({code({VM_LLN, 1, VM_PA}), data_ref(0), code({VM_PN}), data_ref(20 + 2 * 6),
                  code({VM_NASS}), code({VM_LLN, 2, VM_PA}), data_ref(0), code({VM_PA}), data_ref(20),
                  code({VM_PN}), data_ref(2), code({VM_PNIS, 3, VM_NS, 2, 3, 4, VM_NASS}),
                  code({VM_LLN, 3, VM_PA}), data_ref(0), kEnd}));
  EXPECT_TRUE(listed("Error no. 50 in line no. 3: Subscript out of bounds."));
  EXPECT_EQ(compiler_state.error_count, 1);
}

TEST_F(CodegenTest, SixteenthStringTemporaryIsFreshEachTime) {
  std::vector<int32_t> addresses;
  for (int k = 0; k < 17; ++k) {
    int32_t address = 0;
    string_temp_alloc(&address);
    addresses.push_back(address);
  }
  // Addresses that rise by 35 with each call show that no temporary is handed out twice within a
  // statement, not even after the remembered ones have run out.
  for (int k = 0; k < 17; ++k) EXPECT_EQ(addresses[k], 35 * k) << k;
  EXPECT_EQ(compiler_state.data_size, 17 * 35);
  // A new statement frees the 15 remembered ones; the fresh ones are forgotten.
  statement(1);
  end_statement();
  read_intermediate_from_start();
  int32_t kind = 0;
  codegen_next_record(&kind);
  codegen_statement();
  int32_t again = -1;
  string_temp_alloc(&again);
  // Address 0 is the first temporary of the earlier round. The data size must not grow, since the
  // space is reused and not reserved anew.
  EXPECT_EQ(again, 0);
  EXPECT_EQ(compiler_state.data_size, 17 * 35);
}

// The stack takes 103 pairs. The next push sets the fatal flag and must leave the top and the
// stored pairs untouched.
TEST_F(CodegenTest, FullOperandStackIsFatalAndStoresNothing) {
  statement(1);
  end_statement();
  read_intermediate_from_start();
  int32_t kind = 0;
  codegen_next_record(&kind);
  for (int k = 0; k < 103; ++k) stack_push_pair(CG_NUM_VALUE, k);
  EXPECT_EQ(compiler_state.fatal_flag, 0);
  stack_push_pair(CG_STR_VALUE, 99);
  EXPECT_EQ(compiler_state.fatal_flag, 1);
  EXPECT_EQ(compiler_state.operand_stack_top, 209);
  EXPECT_TRUE(listed("Error no. 104"));
  bool found = false;
  int32_t value = 0;
  // The refused pair has another type, so this pop would find nothing if that pair had been
  // stored. The value 102 is that of the last pair accepted.
  stack_pop_if(CG_NUM_VALUE, &found, &value);
  EXPECT_TRUE(found);
  EXPECT_EQ(value, 102);
}

TEST_F(CodegenTest, GpaSymbolsAreReadAndSetThroughTheirCodes) {
  const int32_t x = symbol("X", {SYM_TYPE_NUMBER, 0});
  // X = &G (read and write, numeric, code 250: GET becomes 245).
  statement(1);
  op(NUMBER, x);
  op(MARK, 64);
  // After the GPA code comes the access: 3 allows reading and writing, 1 only reading, and 4 marks
  // a constant in the next test. A read puts the code behind the GET word, as in 245, 1, 250.
  op(GPA, 250, 3, 1);
  op(ASSIGN, 61);
  end_statement();
  // &H = 2 (code 100: PASS stays 233).
  statement(2);
  // As a target, the code goes onto the stack first with VM_PI, then the value, and the PASS word
  // comes last, where an ordinary number would have VM_NASS.
  op(GPA, 100, 3, 1);
  op(MARK, 64);
  constant(2);
  op(ASSIGN, 61);
  end_statement();
  // A read-only GPA symbol as a target.
  statement(3);
  op(GPA, 100, 1, 1);
  op(MARK, 64);
  constant(2);
  op(ASSIGN, 61);
  end_statement();
  end_program();
  run();
  EXPECT_EQ(object_words(),
            join({code({VM_LLN, 1, VM_PA}), data_ref(0), code({245, 1, 250, VM_NASS}),
                  code({VM_LLN, 2, VM_PI, 100, VM_PNIS, 2, 233, 1, 1}), code({VM_LLN, 3}), kEnd}));
  EXPECT_TRUE(listed("Error no. 80 in line no. 3"));
}

TEST_F(CodegenTest, GpaConstantsComeFromTheTableAndOneWithoutAValueIsFatal) {
  const int32_t x = symbol("X", {SYM_TYPE_NUMBER, 0});
  for (const int32_t c : {1126, 178}) {  // 1126 is 1100; the table has no value for 178
    statement(1);
    op(NUMBER, x);
    op(MARK, 64);
    op(GPA, c, 4, 1);
    op(ASSIGN, 61);
    end_statement();
  }
  end_program();
  run();
  // The constant is replaced by its value while compiling, so it looks like any small whole number
  // in the code. For 178 the code stops after the target address, and kEnd is missing because the
  // fatal flag ends the record loop.
  EXPECT_EQ(object_words(), join({code({VM_LLN, 1, VM_PA}), data_ref(0), code({VM_PNIS, 1100, VM_NASS}),
                                  code({VM_LLN, 1, VM_PA}), data_ref(0)}));
  EXPECT_TRUE(listed("Error no. 104 in line no. 1"));
  EXPECT_NE(compiler_state.fatal_flag, 0);
}

TEST_F(CodegenTest, PassAndGetCodesOfTheAlternativeRanges) {
  struct Case {
    int32_t c, code, expected;
  };
  // In the alternative ranges both codes go up by 11, 233 to 244 and 234 to 245; elsewhere they
  // stay as given. 2535 and 2536 are the two sides of one range end.
  for (const Case& k : std::vector<Case>{{66, 233, 244},
                                         {66, 234, 245},
                                         {100, 233, 233},
                                         {2535, 234, 245},
                                         {2536, 233, 233},
                                         {600, 233, 233}}) {
    // pass_get_code changes the code in place, so it works on a copy of the constant case.
    int32_t code = k.code;
    pass_get_code(k.c, &code);
    EXPECT_EQ(code, k.expected) << k.c;
  }
}

TEST_F(CodegenTest, ValuesBecomeArgumentsAndRelationsBooleans) {
  const int32_t x = symbol("X", {SYM_TYPE_NUMBER, 10});
  statement(1);
  op(NUMBER, x);
  constant(1);
  op(11, 43);
  op(ARG_END, 33);
  end_statement();
  statement(2);
  op(NUMBER, x);
  constant(1);
  op(-3, 4);
  op(NUMBER, x);
  constant(2);
  op(-3, 1);
  op(-5, 7);
  end_statement();
  end_program();
  run();
  EXPECT_EQ(object_words(), join({code({VM_LLN, 1, VM_PN}),
                                  data_ref(10),
                                  code({VM_PNIS, 1, VM_ADD}),
                                  {OBJECT_DATA_NUMBER},
                                  code({VM_PNPA}),
                                  data_ref(0),
                                  code({VM_PI, 2}),
                                  code({VM_LLN, 2, VM_PN}),
                                  data_ref(10),
                                  code({VM_PNIS, 1, VM_NUMREL, 4, VM_PN}),
                                  data_ref(10),
                                  code({VM_PNIS, 2, VM_NUMREL, 1, VM_BOP, 2}),
                                  kEnd}));
  EXPECT_EQ(compiler_state.error_count, 0);
}

TEST_F(CodegenTest, AssignmentForms) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> pairs;  // deepest first, the value last
    std::vector<int32_t> code;                       // after the LLN
    int32_t error;
  };
  // The operands are pushed by hand, which reaches type pairs without the instructions that would
  // produce them. An open section of -10 takes the vector's length, 4. A GPA target lies above a
  // pair that holds its code and the PASS marker: 66 gives 244 and 100 gives 233, as in the test
  // of the ranges. The word after that code counts the words that follow: 1, 3 or 2, 4, 3.
  const std::vector<Case> cases = {
      {"number", {{CG_NUM_ADDRESS, 0}, {CG_NUM_VALUE, 0}}, code({VM_NASS}), 0},
      {"EDA vector", {{CG_EDA_VECTOR, 3}, {CG_NUM_VECTOR, 3}}, code({VM_EDAWNA, 1}), 0},
      {"vector into an open section",
       {{CG_NUM_SECTION, -10}, {CG_NUM_VECTOR, 4}},
       code({VM_VASS, 4, 4}),
       0},
      {"section into a shorter array", {{CG_NUM_ARRAY, 4}, {CG_NUM_SECTION, 5}}, {}, 54},
      {"section into a GPA array",
       {{66, CG_PASS_MARKER_VALUE}, {CG_GPA_NUM_ARRAY, 3}, {CG_NUM_SECTION, 3}},
       code({244, 2, 4, 3}),
       0},
      {"GPA string",
       {{100, CG_PASS_MARKER_VALUE}, {CG_GPA_STRING, 0}, {CG_STR_VALUE, 0}},
       code({233, 1, 3}),
       0},
      {"entity fill", {{CG_ENT_ARRAY, 0}, {CG_FILL_ENTITY, 7}}, code({VM_VASS, 5, 7}), 0},
      {"value into a value", {{CG_NUM_VALUE, 0}, {CG_NUM_VALUE, 0}}, {}, 53},
  };
  int32_t line = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    // The input is written in full before reading starts, one statement per case. It holds only
    // the assignment, because the operands are pushed once the record has been read.
    statement(++line);
    op(ASSIGN, 61);
    end_statement();
  }
  read_intermediate_from_start();
  line = 0;
  for (const Case& c : cases) {
    // VM_LLN and its line number are two code words, each in a [1, w] record, so four words are
    // skipped.
    const size_t before = object_words().size() + 4;  // the LLN
    int32_t kind = 0;
    codegen_next_record(&kind);
    for (const auto& [type, value] : c.pairs) stack_push_pair(type, value);
    const int32_t errors = compiler_state.error_count;
    codegen_statement();
    const std::vector<int32_t> words = object_words();
    EXPECT_EQ(std::vector<int32_t>(words.begin() + static_cast<long>(before), words.end()), c.code)
        << c.what;
    EXPECT_EQ(compiler_state.error_count - errors, c.error == 0 ? 0 : 1) << c.what;
    if (c.error != 0) {
      EXPECT_TRUE(
          listed("Error no. " + std::to_string(c.error) + " in line no. " + std::to_string(++line)))
          << c.what;
    } else {
      // The line number moves on once per case: inside the expected text when there is an error,
      // here when there is none.
      ++line;
    }
  }
}

TEST_F(CodegenTest, OperandsBecomeArgumentsByTheirType) {
  struct Case {
    std::pair<int32_t, int32_t> operand;
    std::vector<int32_t> code;  // after the LLN
    std::pair<int32_t, int32_t> pushed;
  };
  // The order matters, since data addresses add up across the cases: the number takes units 0 and
  // 1, so the vector's copy starts at 2. A limit of -3 reserves the full 3 elements. Operands that
  // already stand for storage need only the VM_PI with their type number, and a subrange is then
  // passed on as a number address.
  const std::vector<Case> cases = {
      {{CG_NUM_VALUE, 0},
       join({{OBJECT_DATA_NUMBER}, code({VM_PNPA}), data_ref(0), code({VM_PI, 2})}),
       {CG_NUM_TEMP_ADDRESS, 0}},
      {{CG_NUM_VECTOR, -3},
       join({{OBJECT_DATA_VECTOR, 3}, code({VM_PVPNA}), data_ref(2), code({3, VM_PI, 4})}),
       {CG_NUM_VECTOR_ARGUMENT, 3}},
      {{CG_NUM_ADDRESS, 0}, code({VM_PI, 2}), {CG_NUM_ADDRESS, 0}},
      {{CG_SUBRANGE, 0}, code({VM_PI, 0}), {CG_NUM_ADDRESS, 0}},
      {{CG_STR_SECTION, 4}, code({VM_PI, 11}), {CG_STR_SECTION, 4}},
      {{CG_ENT_ARRAY, 2}, code({VM_PI, 8}), {CG_ENT_ARRAY, 2}},
  };
  // One statement more than there are cases, for the label operand after the loop.
  for (size_t k = 0; k < cases.size() + 1; ++k) {
    statement(1);
    op(ARG_END, 33);
    end_statement();
  }
  read_intermediate_from_start();
  for (const Case& c : cases) {
    const size_t before = object_words().size() + 4;
    start_with({c.operand});
    codegen_statement();
    const std::vector<int32_t> words = object_words();
    EXPECT_EQ(std::vector<int32_t>(words.begin() + static_cast<long>(before), words.end()), c.code)
        << c.operand.first;
    int32_t type = 0;
    int32_t value = 0;
    int32_t position = 0;
    // Starts at 1 so that the check for 0 shows the pop really found the expected type.
    int32_t status = 1;
    stack_pop_one_of(1, &c.pushed.first, &type, &value, &position, &status);
    EXPECT_EQ(status, 0) << c.operand.first;
    EXPECT_EQ(value, c.pushed.second) << c.operand.first;
  }
  // A label can't be passed as an argument, so this operand must give an error.
  start_with({{CG_LABEL, -1}});
  codegen_statement();
  EXPECT_TRUE(listed("Error no. 80 in line no. 1"));
}

TEST_F(CodegenTest, SectionExpandsIntoItsElements) {
  statement(1);
  op(19, 38);
  end_statement();
  statement(2);
  op(19, 38);
  op(MARK, 64);
  end_statement();
  read_intermediate_from_start();
  start_with({{CG_NUM_SECTION, 3}});
  codegen_statement();
  // Taking three values and then failing to take a fourth shows that the section left exactly its
  // own elements on the stack.
  const int32_t values[] = {CG_NUM_VALUE, CG_NUM_VALUE, CG_NUM_VALUE};
  EXPECT_TRUE(stack_pop_types(3, values));
  EXPECT_FALSE(stack_pop_types(1, values));
  start_with({{CG_NUM_VECTOR, 2}});
  codegen_statement();
  // Here the operand is a vector and a mark follows. The vector has no storage of its own, so it
  // is first stored in a new data vector, and the stack receives the addresses of the elements
  // there.
  const int32_t addresses[] = {CG_NUM_TEMP_ADDRESS, CG_NUM_TEMP_ADDRESS};
  EXPECT_TRUE(stack_pop_types(2, addresses));
  EXPECT_EQ(object_words(), join({code({VM_LLN, 1, VM_PNAPV, VM_LLN, 2}),
                                  {OBJECT_DATA_VECTOR, 2},
                                  code({VM_POPI}),
                                  code({VM_VSTO}),
                                  data_ref(0),
                                  code({2, VM_PNAA}),
                                  data_ref(0),
                                  code({2})}));
}

TEST_F(CodegenTest, OpenIfthenBlockIsReportedAtTheEnd) {
  statement(1);
  end_statement();
  end_program();
  read_intermediate_from_start();
  start_with({});
  const int32_t registers[GRAMMAR_REGISTER_COUNT] = {};
  int32_t status = -1;
  // Calls the IFTHEN handler directly, with zero registers, to open a block that nothing closes.
  statement_handler_run(HANDLER_IFTHEN, registers, &status);
  ASSERT_EQ(status, 0);
  // Reads the rest of the statement, so that the next record found is the end record.
  codegen_statement();
  int32_t kind = 0;
  codegen_next_record(&kind);
  ASSERT_EQ(kind, CG_RECORD_END);
  // Called by hand, because this test steps through the records itself and does not use run(),
  // which would do it.
  compile_end_checks();
  EXPECT_TRUE(listed("Unmatched ELSE, ELSEIF, or ENDIF."));
  // Its generated labels are not undefined source labels.
  EXPECT_EQ(compiler_state.error_count, 1);
}

TEST_F(CodegenTest, LabelsAtDefinitionAndAtTheEnd) {
  // The word after the type is the label's address, 0 while it is undefined. A negative last word
  // marks a generated label: it can be defined again, as the one with address 3 is, or stay
  // undefined, without a message.
  const int32_t defined = symbol("L10", {SYM_TYPE_LABEL, 0, 1});
  const int32_t again = symbol("L20", {SYM_TYPE_LABEL, 7, 2});
  const int32_t generated = symbol("   1DE", {SYM_TYPE_LABEL, 3, -3});
  symbol("L30", {SYM_TYPE_LABEL, 0, 4});
  symbol("   5EI", {SYM_TYPE_LABEL, 0, -5});
  label(defined);
  statement(1);
  end_statement();
  label(again);
  statement(2);
  end_statement();
  label(generated);
  statement(3);
  end_statement();
  end_program();
  run();
  // Symbols are read through the shared symbol_info record: the number goes in, and sym_fetch
  // fills the attributes.
  compiler_state.symbol_info.number = defined;
  sym_fetch();
  // The first statement starts at address 1, and that is where L10 is defined. The statements are
  // empty, so the object file holds only its tail.
  EXPECT_EQ(compiler_state.symbol_info.attributes[SYM_VALUE], 1);
  EXPECT_TRUE(listed("(L20   ): Attempt to redefine label."));
  EXPECT_TRUE(listed("(L30   ): Undefined label."));
  EXPECT_EQ(compiler_state.error_count, 2);
  EXPECT_EQ(object_words(), kEnd);
}

}  // namespace
