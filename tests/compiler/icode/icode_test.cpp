// The intermediate file as pass 2 leaves it: records, instructions and the folding that
// ic_emit does while writing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/fixture/compiler_fixture.h"
#include "compiler/icode/icode.h"
#include "core/fpe/fpe.h"
#include "services/fm/fm.h"
#include "services/fm/fm_word_run.h"
#include "services/wf/wf.h"
#include "support/raise_catcher.h"

namespace {

using Words = std::vector<int32_t>;

constexpr int32_t X = -1;  // program symbol numbers
constexpr int32_t I = -2;
constexpr int32_t J = -3;
constexpr int32_t A = -4;

Words double_words(double value) {
  int32_t words[2];
  std::memcpy(words, &value, sizeof value);
  return {words[0], words[1]};
}

// Builds the instruction for a constant. The double occupies words 1 and 2, which need not be
// aligned for a double, so it is copied by bytes.
ic_instruction constant(double value) {
  ic_instruction c{{IC_OP_CONSTANT, 0, 0, 0, 0}};
  std::memcpy(&c.word[1], &value, sizeof value);
  return c;
}
ic_instruction number(int32_t symbol) { return {{IC_OP_NUMBER, symbol, 0, 0, 0}}; }
ic_instruction op(int32_t opcode, int32_t value) { return {{opcode, value, 2, 0, 0}}; }

// Feeds instructions to ic_emit and compares what reaches the intermediate file. Expected words
// are built with cat() and statement_record(), actual words are read back from the file by
// written() or statement_words(), and the instruction count and last instruction are checked in
// compiler_state.
class IcodeTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    wf_stop();
    FM__reset_module();
    IC__reset_state();
    const int32_t file_number = sys_parameter(SYS_PARAMETER_UNIT_BASE) + COMPILER_INTERMEDIATE_OFFSET;
    // Update mode is needed because the file is both written and read: the tests read it back, and
    // a fold may have to fetch a constant that is already in it.
    const int32_t mode = FM_MODE_UPDATE;
    int32_t result = 0;
    fm_ftn_open(&COMPILER_INTERMEDIATE_SLOT, &file_number, " ", &mode, &result, 1);
    // A value other than zero, so that the line number can be recognised in the statement record.
    compiler_state.line_number = 7.0;
  }

  void TearDown() override {
    wf_stop();
    IC__reset_state();
    CompilerTest::TearDown();
  }

  static void emit(const ic_instruction& instruction) { ic_emit(instruction.word); }
  static void emit_all(const std::vector<ic_instruction>& instructions) {
    for (const ic_instruction& instruction : instructions) emit(instruction);
  }

  // Words from the file's start up to the write position, the statement not yet ended
  // included.
  static Words written() {
    // Instructions are gathered in memory before they go to the file. Without the flush, the
    // position and the words read back would lack the latest ones.
    ic_flush();
    FM_position end{};
    fm_ftn_ask_position(&COMPILER_INTERMEDIATE_SLOT, &end);
    // A position is a block of 512 words and a word within it, both from 0, so block 1, word 3
    // means that 515 words come before it.
    const int32_t count = end.block * 512 + end.word;
    Words words(static_cast<size_t>(count));
    const FM_position start{0, 0};
    // Reading exactly count words from the start leaves the file at the old write position again.
    // Tests rely on this when they go on emitting after a comparison.
    fm_ftn_set_position(&COMPILER_INTERMEDIATE_SLOT, &start);
    if (count > 0) fm_ftn_read_words(&COMPILER_INTERMEDIATE_SLOT, &count, words.data());
    return words;
  }

  // The statement's instructions from its start up to the write position.
  static Words statement_words() {
    Words words = written();
    // The start lies behind the statement record, so the three words of that record are not part
    // of the result.
    const COMPILER_position start = ic_statement_start();
    words.erase(words.begin(), words.begin() + start.block * 512 + start.word);
    return words;
  }

  // A statement record is its code followed by the line number as a double, three words in all.
  static Words statement_record(double line) {
    Words record{IC_RECORD_STATEMENT};
    for (int32_t w : double_words(line)) record.push_back(w);
    return record;
  }

  static Words cat(const std::vector<ic_instruction>& instructions) {
    Words words;
    for (const ic_instruction& i : instructions)
      words.insert(words.end(), i.word, i.word + IC_INSTRUCTION_WORDS);
    return words;
  }

  // Valid only while the last instruction is a constant, since it reads words 1 and 2 as a double.
  static double last_value() {
    double value = 0.0;
    std::memcpy(&value, &compiler_state.last_instruction[1], sizeof value);
    return value;
  }

  static bool listed(const std::string& text) {
    for (const std::string& line : lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // The operand stack with the bottom entry and a subscript entry of array A on top.
  static void push_subscript_entry() {
    // Two entries of five words. The element count is the fourth word of the subscript entry and
    // starts at 0, so a test can tell whether ic_emit stored one.
    const int32_t entries[] = {17, 0, 0, 0, 0, IC_OP_SUBSCRIPT_END, A, 0, 0, 0};
    std::memcpy(compiler_state.operand_stack, entries, sizeof entries);
    // The top counts from 1 and points behind the last entry: 1 + 2 * 5 = 11.
    compiler_state.operand_stack_top = 1 + 2 * OPSTACK_ENTRY_WORDS;
  }
  static int32_t subscript_count() { return compiler_state.operand_stack[OPSTACK_ENTRY_WORDS + 3]; }
};

TEST_F(IcodeTest, ConstantArithmeticFoldsIntoOneConstant) {
  // X = 2*3+4
  ic_write_statement_record(compiler_state.line_number);
  // The multiplication turns 2 and 3 into 6, and the addition then finds 6 and 4 as its two
  // constants and leaves 10. The nine instructions emitted become five, and the count must follow
  // the folds.
  emit_all({number(X), ic_mark, constant(2), constant(3), op(IC_OP_MULTIPLY, 42), constant(4),
            op(IC_OP_ADD, 43), op(IC_OP_ASSIGN, 61), ic_end_of_statement});
  Words expected = statement_record(7.0);
  const Words body = cat({number(X), ic_mark, constant(10), op(IC_OP_ASSIGN, 61), ic_end_of_statement});
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(written(), expected);
  EXPECT_EQ(compiler_state.statement_instruction_count, 5);
  EXPECT_EQ(compiler_state.error_count, 0);
}

TEST_F(IcodeTest, AFoldReachesBackPastAFlushInsideTheStatement) {
  // A reader's flush between the two constants sends the first one on before the fold.
  ic_write_statement_record(compiler_state.line_number);
  emit_all({number(X), ic_mark, constant(2)});
  ic_flush();
  // The 2 is already in the file when the multiplication arrives. It must be replaced there by 6
  // and later by 10, since appending the result would leave the old constant in front of it.
  emit_all({constant(3), op(IC_OP_MULTIPLY, 42), constant(4), op(IC_OP_ADD, 43)});
  ic_flush();
  // After another flush the assignment must land directly behind the folded constant, so the fold
  // has to leave the write position right as well.
  emit_all({op(IC_OP_ASSIGN, 61), ic_end_of_statement});
  EXPECT_EQ(statement_words(),
            cat({number(X), ic_mark, constant(10), op(IC_OP_ASSIGN, 61), ic_end_of_statement}));
  EXPECT_EQ(compiler_state.statement_instruction_count, 5);
}

// A statement longer than the writers gather is handed to the file in parts, and folding
// keeps no more than a thousand of its instructions: a fold whose first constant went out
// already reads it back from the file and rewrites the file.
TEST_F(IcodeTest, AFoldReachesBackIntoWhatWasWrittenOut) {
  // The first constant is the last instruction of the second part; the first part holds
  // the statement record too.
  const size_t before = (FM_word_run::CAPACITY - 3) / IC_INSTRUCTION_WORDS +
                        FM_word_run::CAPACITY / IC_INSTRUCTION_WORDS - 1;
  ic_write_statement_record(1.0);
  const std::vector<ic_instruction> numbers(before, number(X));
  emit_all(numbers);
  // The 3 opens the third part, so at the multiplication its partner has already been handed to
  // the file. The result takes the place of the 2, and all the instructions before it must stay as
  // they were.
  emit_all({constant(2), constant(3), op(IC_OP_MULTIPLY, 42), ic_end_of_statement});
  Words expected = statement_record(1.0);
  const Words body = cat(numbers);
  expected.insert(expected.end(), body.begin(), body.end());
  const Words tail = cat({constant(6), ic_end_of_statement});
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(written(), expected);
  EXPECT_EQ(compiler_state.statement_instruction_count, static_cast<int32_t>(before) + 2);
}

TEST_F(IcodeTest, FoldedOperatorsGiveTheirValues) {
  struct Case {
    double x, y;
    int32_t opcode;
    double result;
  };
  // The operand emitted first is the left one, which matters for 7 - 2 = 5 and 6 / 4 = 1.5. Zero
  // to the power zero gives 1, and the division keeps its fraction.
  const Case cases[] = {{2, 0, IC_OP_POWER, 1},      {0, 0, IC_OP_POWER, 1},    {2, 3, IC_OP_POWER, 8},
                        {2, -1, IC_OP_POWER, 0.5},   {7, 2, IC_OP_SUBTRACT, 5}, {6, 4, IC_OP_DIVIDE, 1.5},
                        {1.5, 4, IC_OP_MULTIPLY, 6}, {1, 2, IC_OP_ADD, 3}};
  for (const Case& c : cases) {
    // A new statement for each case moves the statement start, so the comparison sees this case's
    // constant alone and no earlier result can take part in the fold.
    ic_write_statement_record(1.0);
    emit_all({constant(c.x), constant(c.y), op(c.opcode, 0)});
    EXPECT_EQ(compiler_state.statement_instruction_count, 1) << c.opcode;
    EXPECT_EQ(compiler_state.last_instruction[0], IC_OP_CONSTANT);
    EXPECT_DOUBLE_EQ(last_value(), c.result) << c.x << " op " << c.opcode << " " << c.y;
    EXPECT_EQ(statement_words(), cat({constant(c.result)}));
    emit(ic_end_of_statement);
  }
  EXPECT_EQ(compiler_state.error_count, 0);
}

TEST_F(IcodeTest, DivisionByZeroIsError40AndTheLargestInteger) {
  ic_write_statement_record(compiler_state.line_number);
  // The divisor is not exactly zero: 1e-12 is small enough to be treated as such. The operator
  // still folds, and the largest 32-bit integer, 2147483647, replaces both constants.
  emit_all({constant(1), constant(1e-12), op(IC_OP_DIVIDE, 47)});
  EXPECT_EQ(compiler_state.error_count, 1);
  EXPECT_TRUE(listed("Error no. 40"));
  EXPECT_EQ(statement_words(), cat({constant(2147483647.0)}));
}

TEST_F(IcodeTest, AnOverflowingFoldIsReportedAndGivesZero) {
  RaiseCatcher catcher;
  // The variable is removed before the module is reset and initialised, so a setting in the
  // environment of the test run cannot change how the overflow is handled.
  unsetenv("KORA_CONTINUE_ON_FPE");
  KOFPE__reset_module();
  fpinit_();
  ic_write_statement_record(1.0);
  // The product would be 1e600, beyond the largest double of about 1.8e308.
  emit_all({constant(1e300), constant(1e300), op(IC_OP_MULTIPLY, 42)});
  EXPECT_EQ(statement_words(), cat({constant(0.0)}));
  EXPECT_NE(catcher.log().find("Floating Point Overflow"), std::string::npos);
  // Puts the floating point module back, so that this set-up does not carry over into later tests.
  KOFPE__reset_module();
}

TEST_F(IcodeTest, OperatorsNotOnTwoConstantsOfTheStatementAreWritten) {
  // A constant of the statement before does not fold with one of this statement.
  ic_write_statement_record(1.0);
  emit_all({number(X), ic_mark, constant(2), op(IC_OP_ASSIGN, 61), ic_end_of_statement});
  ic_write_statement_record(2.0);
  // The addition has only the 3 in front of it in this statement, the multiplication has a symbol
  // as its left operand, and the negation follows a symbol. None of them may fold, so all seven
  // instructions stay.
  const std::vector<ic_instruction> body = {constant(3),           op(IC_OP_ADD, 43),      number(I),
                                            constant(2),           op(IC_OP_MULTIPLY, 42), number(J),
                                            op(IC_OP_NEGATION, 95)};
  emit_all(body);
  EXPECT_EQ(statement_words(), cat(body));
  EXPECT_EQ(compiler_state.statement_instruction_count, 7);
}

TEST_F(IcodeTest, NegatedConstantFoldsInPlace) {
  // X = -5
  ic_write_statement_record(1.0);
  // A negation needs just one constant. The sign of the 5 already held is changed and no
  // instruction is added, so four remain of the five.
  emit_all({number(X), ic_mark, constant(5), op(IC_OP_NEGATION, 95), op(IC_OP_ASSIGN, 61)});
  EXPECT_EQ(statement_words(), cat({number(X), ic_mark, constant(-5), op(IC_OP_ASSIGN, 61)}));
  EXPECT_EQ(compiler_state.statement_instruction_count, 4);
}

TEST_F(IcodeTest, SubrangeInsideASubscriptCountsItsElements) {
  struct Case {
    std::vector<ic_instruction> bounds;
    int32_t count;
  };
  const Case cases[] = {
      {{constant(2), constant(5)}, 4},
      {{constant(1), constant(1.9)}, 1},
      {{number(I), number(I), constant(2), op(IC_OP_ADD, 43)}, 3},
      {{number(I), number(J)}, -1},
      {{number(I), number(J), constant(2), op(IC_OP_ADD, 43)}, -1},
      {{number(I), number(I), constant(2), op(IC_OP_SUBTRACT, 45)}, -1},
  };
  for (const Case& c : cases) {
    // A fresh entry clears the count that the case before stored.
    push_subscript_entry();
    ic_write_statement_record(1.0);
    emit_all({ic_mark});
    emit_all(c.bounds);
    const ic_instruction range{{ic_subrange, 59, 2, 0, 0}};
    emit(range);
    EXPECT_EQ(subscript_count(), c.count);
    // Counting only annotates the operand stack. Both bounds and the subrange operator are still
    // written unchanged.
    Words expected = cat({ic_mark});
    const Words bounds = cat(c.bounds);
    expected.insert(expected.end(), bounds.begin(), bounds.end());
    const Words tail = cat({range});
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(statement_words(), expected) << c.count;
    emit(ic_end_of_statement);
  }
  EXPECT_EQ(compiler_state.error_count, 0);
}

TEST_F(IcodeTest, EmptySubrangeIsError33AndNotWritten) {
  // The counts are 1 - 3 + 1 = -1 for the first range and -1 + 1 = 0 for the last, where the
  // symbol cancels out. Anything below one element is an error.
  const std::vector<ic_instruction> empty_ranges[] = {
      {constant(3), constant(1)},
      {constant(2), constant(1.5)},  // 0.5 elements truncate to none
      {number(I), number(I), constant(-1), op(IC_OP_ADD, 43)},
  };
  int32_t errors = 0;
  for (const std::vector<ic_instruction>& bounds : empty_ranges) {
    push_subscript_entry();
    ic_write_statement_record(1.0);
    emit_all(bounds);
    // Taken after the bounds and before the operator, so an equal count afterwards proves that
    // only the operator was held back.
    const int32_t count = compiler_state.statement_instruction_count;
    emit({{ic_subrange, 59, 2, 0, 0}});
    EXPECT_EQ(compiler_state.error_count, ++errors);
    EXPECT_EQ(compiler_state.statement_instruction_count, count);
    EXPECT_EQ(statement_words(), cat(bounds));
    EXPECT_EQ(subscript_count(), 0);
    emit(ic_end_of_statement);
  }
  EXPECT_TRUE(listed("Error no. 33"));
}

TEST_F(IcodeTest, SubrangeOutsideASubscriptIsWrittenAlone) {
  compiler_state.operand_stack[0] = 17;
  // Only the bottom entry is on the stack, so there is no subscript to count for.
  compiler_state.operand_stack_top = OPSTACK_TOP_AFTER_BOTTOM;
  ic_write_statement_record(1.0);
  // From 3 to 1 would be empty inside a subscript. Here the bounds are not examined, so no error
  // is reported and the operator is written.
  const std::vector<ic_instruction> body = {constant(3), constant(1), {{ic_subrange, 59, 2, 0, 0}}};
  emit_all(body);
  EXPECT_EQ(statement_words(), cat(body));
  EXPECT_EQ(compiler_state.error_count, 0);
}

TEST_F(IcodeTest, DefinitionsOperatorTypesAreWrittenShifted) {
  struct Case {
    int32_t opcode, written;
  };
  // The shifted types all move by 14: -7 becomes 7, -10 becomes 4 and 34 becomes 48. The second
  // row holds the neighbours -6 and 33, which mark where the shift stops, and they are written as
  // they are.
  const Case cases[] = {{-7, 7},  {-8, 6},  {-9, 5}, {-10, 4}, {34, 48},
                        {-6, -6}, {-3, -3}, {0, 0},  {33, 33}};
  ic_write_statement_record(1.0);
  for (const Case& c : cases) {
    emit({{c.opcode, 500, 1, 0, 0}});
    EXPECT_EQ(compiler_state.last_instruction[0], c.written) << c.opcode;
    // The first word of the last instruction in the file, to show that the shifted type is written
    // and not merely kept in memory.
    EXPECT_EQ(statement_words().end()[-IC_INSTRUCTION_WORDS], c.written) << c.opcode;
  }
}

TEST_F(IcodeTest, LabelOnlyStatementAndEndRecord) {
  // The label record comes before the statement record it belongs to and takes two words, the code
  // and the label's symbol number.
  ic_write_label_record(-9);
  ic_write_statement_record(3.0);
  emit(ic_end_of_statement);
  ic_write_end_record();
  Words expected{IC_RECORD_LABEL, -9};
  const Words record = statement_record(3.0);
  expected.insert(expected.end(), record.begin(), record.end());
  const Words body = cat({ic_end_of_statement});
  expected.insert(expected.end(), body.begin(), body.end());
  expected.push_back(IC_RECORD_END);
  EXPECT_EQ(written(), expected);
}

TEST_F(IcodeTest, CallNameTrailerIsSkippedWhenFolding) {
  const std::string name(30, 'S');
  ic_write_statement_record(1.0);
  ic_emit_call_name(name.c_str(), 30);
  Words expected = cat({ic_call_name});
  expected.push_back(30);
  // Behind the five words of the instruction come the length and then the characters in whole
  // words: 30 characters need 8 words, or 32 bytes, and the last two bytes are zero.
  expected.resize(expected.size() + 8, 0);
  std::memcpy(&expected[6], name.data(), 30);
  EXPECT_EQ(statement_words(), expected);

  // The trailer makes this instruction longer than the usual five words, so a fold that stepped
  // back by a fixed size would go wrong. The name must survive untouched, and it counts as one
  // instruction together with its trailer.
  emit_all({constant(2), constant(3), op(IC_OP_MULTIPLY, 42)});
  const Words folded = cat({constant(6)});
  expected.insert(expected.end(), folded.begin(), folded.end());
  EXPECT_EQ(statement_words(), expected);
  EXPECT_EQ(compiler_state.statement_instruction_count, 2);

  // Sets the file to the start of the statement, so that skipping one instruction can be measured
  // in words. It must pass the trailer too, 14 words instead of 5.
  const FM_position start{ic_statement_start().block, ic_statement_start().word};
  fm_ftn_set_position(&COMPILER_INTERMEDIATE_SLOT, &start);
  ic_skip(1);
  FM_position after{};
  fm_ftn_ask_position(&COMPILER_INTERMEDIATE_SLOT, &after);
  EXPECT_EQ(after.block * 512 + after.word - (start.block * 512 + start.word), 5 + 1 + 8);
}

}  // namespace
