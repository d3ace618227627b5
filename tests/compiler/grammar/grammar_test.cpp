// The grammar interpreter: operand classes and their errors, registers and packing, the
// optional, alternative and repeated items, look-ahead, sub-grammars and their cache, the
// generate step, and grammars that a bad definitions file could hold.
#include <gtest/gtest.h>

#include "compiler/grammar/grammar_fixture.h"

namespace {

// Runs hand-written grammars through the call instruction and checks the status, the words
// emitted, the operand stack and the errors listed. A test writes a grammar into the definitions
// file, defines an entry that points to it, pushes operands and calls the entry with their count.
// An accepted call emits the entry's code, the number of words that follow and those words, and
// replaces its operands by the result. Grammars are held once read, so a test that rewrites one at
// the same place must reset or clear the cache before the change takes effect. Emitted records add
// up over the calls of a test.
constexpr int32_t GENERATE = 24;
constexpr int32_t NUMERIC_VALUE = 2;  // operand class and operand type
// Classes and operand types are numbered separately: class 8 accepts type 10, while an operand of
// type 8 belongs to class 6. Only for numeric values do the two numbers agree.
constexpr int32_t STRING_VALUE_CLASS = 8;
constexpr int32_t STRING_VALUE = 10;
// An arbitrary entry code. It is the first word a generated call emits, which makes it easy to
// find in the expected output.
constexpr int32_t CODE = 321;

class GrammarTest : public PassThreeTest {
 protected:
  // A function entry whose grammar (no jump table unless given) is at word 100.
  int32_t function(const Words& items, const Words& jumps = {}, int32_t code = CODE) {
    // The position is the same on every use, so loops that call this repeatedly reset the grammar
    // module first. Otherwise the grammar read in the previous round would run again.
    return define_entry("FN", code, write_grammar(100, jumps, items));
  }
};

TEST_F(GrammarTest, AcceptedOperandsAreReplacedByTheResult) {
  const int32_t entry =
      function({item(NUMERIC_VALUE), item(STRING_VALUE_CLASS), item(GENERATE, 0, 3)}, {},
               -CODE);  // an interactive entry emits the code made positive
  push(NUMERIC_VALUE);
  push(STRING_VALUE);
  EXPECT_EQ(call(entry, 2), 0);
  EXPECT_EQ(code_words(), (Words{CODE, 0}));
  // The empty stack has its top at 3 and each operand is a pair. Two operands raise it to 7, and
  // replacing both by one result leaves 5, with that result in the lowest pair.
  EXPECT_EQ(top(), 5);
  EXPECT_EQ(pair_at(3), (Record{STRING_VALUE, 0}));
}

TEST_F(GrammarTest, ResultKindsPushTheirPairs) {
  // The second argument of the generate item selects the result. Some kinds also carry a value in
  // the pair, such as 4, which pushes type 16 with 12, and 5, which pushes type 16 with 3.
  const struct {
    int32_t kind;
    Record pushed;
  } cases[] = {{1, {2, 0}},  {2, {6, 0}},   {4, {16, 12}}, {5, {16, 3}}, {6, {15, 0}},
               {9, {40, 0}}, {34, {34, 0}}, {35, {35, 3}}, {37, {37, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    compiler_state.operand_stack_top = 3;
    GRAMMAR__reset();
    const int32_t entry = function({item(GENERATE, 0, c.kind)});
    ASSERT_EQ(call(entry, 0), 0);
    EXPECT_EQ(top(), 5);
    EXPECT_EQ(pair_at(3), c.pushed);
  }
}

TEST_F(GrammarTest, CallClaimingMoreOperandsThanPushedEmitsNothing) {
  const int32_t entry = function({item(NUMERIC_VALUE), item(GENERATE, 0, 1)});
  push(NUMERIC_VALUE);
  // The call claims two operands but only one was pushed. This is an internal error and fatal,
  // unlike an operand that the grammar does not accept.
  EXPECT_EQ(call(entry, 2), -1);
  EXPECT_TRUE(listed("Error no. 104 "));
  EXPECT_EQ(compiler_state.fatal_flag, 1);
  EXPECT_TRUE(records().empty());
}

TEST_F(GrammarTest, OperandsLeftOverAtGenerateAreTooManyFields) {
  const int32_t entry = function({item(NUMERIC_VALUE), item(GENERATE, 0, 1)});
  push(NUMERIC_VALUE);
  push(NUMERIC_VALUE);
  // Both operands are really there, but the grammar takes one, so the generate item finds one
  // left. That is reported as the program's mistake under the entry's name.
  EXPECT_EQ(call(entry, 2), -1);
  EXPECT_TRUE(listed("Error no. 71 (FN    ) in line no. 12: Too many fields."));
  EXPECT_TRUE(records().empty());
}

TEST_F(GrammarTest, WrongOperandIsInvalidFieldAtItsPosition) {
  const int32_t entry = function({item(NUMERIC_VALUE), item(NUMERIC_VALUE), item(GENERATE, 0, 1)});
  push(NUMERIC_VALUE);
  push(STRING_VALUE);
  EXPECT_EQ(call(entry, 2), -1);
  // Operands are matched in the order they were pushed and counted from 1: the number is accepted
  // as argument 1 and the string is refused as argument 2.
  EXPECT_TRUE(listed("Error no. 70 FN     at argument no. 2 in line no. 12: Invalid field."));
  EXPECT_TRUE(records().empty());
}

TEST_F(GrammarTest, OperandClassesAcceptTheirTypes) {
  // Class 13 also compares the operand's value with the item's argument, so 77 passes and 78 does
  // not. The other rows pair a class with a type it takes or must refuse, such as type 4, which
  // class 3 accepts and class 4 does not.
  const struct {
    int32_t operand_class;
    int32_t a1;
    Record operand;
    bool accepted;
  } cases[] = {
      {3, 0, {4, 0}, true},      {4, 0, {4, 0}, false},  {6, 0, {8, 0}, true},
      {7, 0, {8, 0}, false},     {9, 0, {12, 0}, true},  {10, 0, {12, 0}, false},
      {11, 0, {13, -3}, true},   {12, 0, {15, 0}, true}, {13, 77, {14, 77}, true},
      {13, 77, {14, 78}, false}, {39, 0, {36, 0}, true}, {40, 0, {24, 0}, true},
      {41, 0, {25, 4}, true},    {42, 0, {27, 4}, true}, {43, 0, {31, 4}, true},
      {43, 0, {25, 4}, false},   {0, 0, {2, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.operand_class << " type " << c.operand.first);
    compiler_state.operand_stack_top = 3;
    GRAMMAR__reset();
    const int32_t entry = function({item(c.operand_class, c.a1), item(GENERATE, 0, 0)});
    push(c.operand.first, c.operand.second);
    EXPECT_EQ(call(entry, 1), c.accepted ? 0 : -1);
  }
}

TEST_F(GrammarTest, PackingFillsSixteenBitGroups) {
  const int32_t entry = function({item(30, 6, 5), item(30, 6, 9), item(30, 6, 3), item(GENERATE, 0, 0)});
  EXPECT_EQ(call(entry, 0), 0);
  // Each item packs a value into 6 bits, from the low end up. 5 and 9 share the first word as 5 +
  // 9 * 64 = 581. A third field would need 18 bits, more than a 16-bit group holds, so 3 starts a
  // second word.
  EXPECT_EQ(code_words(), (Words{CODE, 2, 5 | (9 << 6), 3}));
}

TEST_F(GrammarTest, RegistersAreEmittedBeforeTheCollectedWords) {
  const int32_t entry = function({
      item(20, 1),      // R1 = number of operands
      item(28, 2, 40),  // R2 = 40
      item(25, 2, 3),   // R2 + 3
      item(26, 2, 1),   // R2 - 1
      item(27, 2, 3),   // R3 = R2
      item(19, 500),    // a literal word
      item(34, 3),      // R3 as a word
      item(35, 4, 1),   // R1 packed in 4 bits
      item(NUMERIC_VALUE),
      item(GENERATE, 3, 1),
  });
  push(NUMERIC_VALUE);
  EXPECT_EQ(call(entry, 1), 0);
  // Six words follow the code. The generate item asks for three registers: R1 = 1 operand, R2 = 40
  // + 3 - 1 = 42, and R3 as a copy of R2. After them come the literal 500, R3 again and the packed
  // 1, in the order the items ran.
  EXPECT_EQ(code_words(), (Words{CODE, 6, 1, 42, 42, 500, 42, 1}));
}

TEST_F(GrammarTest, RelationOperands) {
  const struct {
    Record operand;
    int32_t status;
    int32_t relation;
  } cases[] = {{{14, 501}, 0, 1}, {{14, 504}, 0, 4},  {{14, 598}, 0, 6}, {{14, 599}, 0, 7},
               {{3, 0}, 0, 8},    {{14, 505}, -1, 0}, {{10, 0}, -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operand.second);
    compiler_state.operand_stack_top = 3;
    GRAMMAR__reset();
    // The object file keeps the records of earlier cases, so a refused operand is proved by an
    // unchanged count and not by an empty file.
    const int32_t before = static_cast<int32_t>(code_words().size());
    const int32_t entry = function({item(21, 1), item(GENERATE, 1, 0)});
    push(c.operand.first, c.operand.second);
    ASSERT_EQ(call(entry, 1), c.status);
    const Words words = code_words();
    // The last word is R1, the only register generated. Type 14 with 504 gives 4 and with 598
    // gives 6, an operand of type 3 gives 8, and 505 is refused.
    if (c.status == 0) EXPECT_EQ(words.back(), c.relation);
    else EXPECT_EQ(static_cast<int32_t>(words.size()), before);
  }
}

TEST_F(GrammarTest, OptionalItemTakesAMatchOrJumps) {
  // 1: optional string, else jump 1 (to item 4); 2: the string; 3: R1 = 1; 4: generate R1.
  const Words items{item(18, 1), item(STRING_VALUE_CLASS), item(28, 1, 1), item(GENERATE, 1, 0)};
  // Jump items name an entry of this table, and the entry holds an item number counted from 1.
  // Entry 1 therefore leads to item 4, past the assignment to R1.
  const Words jumps{4};
  const int32_t entry = function(items, jumps);
  push(STRING_VALUE);
  ASSERT_EQ(call(entry, 1), 0);
  EXPECT_EQ(code_words().back(), 1);
  ASSERT_EQ(call(entry, 0), 0);
  // R1 is 0 here although the call before set it to 1, so registers are cleared for each call.
  EXPECT_EQ(code_words().back(), 0);
}

TEST_F(GrammarTest, AlternativesAndRepetition) {
  // R1 = which of numeric / string came first; then 1 to 3 numeric values; R2 = count.
  const int32_t entry = function({item(22, 1, 2), item(NUMERIC_VALUE), item(STRING_VALUE_CLASS),
                                  item(23, 1, 3), item(NUMERIC_VALUE), item(GENERATE, 1, 0)});
  push(STRING_VALUE);
  push(NUMERIC_VALUE);
  push(NUMERIC_VALUE);
  ASSERT_EQ(call(entry, 3), 0);
  // The string matches the second alternative, so R1 is 2. Only one register is generated, so the
  // repetition count in R2 does not show here.
  EXPECT_EQ(code_words().back(), 2);

  // The string satisfies the alternatives, but the repetition needs at least one numeric value and
  // finds none.
  push(STRING_VALUE);  // nothing for the repetition
  EXPECT_EQ(call(entry, 1), -1);
  EXPECT_TRUE(listed("Invalid field."));
}

TEST_F(GrammarTest, LookAheadComparesWithTheFollowingItem) {
  // Item 36 tests the next instruction against a1 of item 2, which then runs as usual.
  const int32_t entry = function({item(36), item(19, 7), item(GENERATE, 1, 0)});
  // Every instruction here is five words long, so an offset of 5 means that exactly one has been
  // consumed.
  write_instructions({{7, 0, 0, 0, 0}, {1, 0, 0, 0, 0}});
  ASSERT_EQ(call(entry, 0), 0);
  // Opcode 7 equals the argument of the literal item, so R1 becomes 1. The literal item then runs
  // as well and adds its 7 to the words.
  EXPECT_EQ(code_words(), (Words{CODE, 2, 1, 7}));
  EXPECT_EQ(intermediate_offset(), 5);  // the matched instruction is consumed
  ASSERT_EQ(call(entry, 0), 0);
  EXPECT_EQ(code_words().back(), 7);
  // The next opcode is 1, not 7, so R1 is 0. The literal 7 still follows it, which is why R1 is
  // the last word but one.
  EXPECT_EQ(code_words()[code_words().size() - 2], 0);
  EXPECT_EQ(intermediate_offset(), 5);  // the read is undone
}

TEST_F(GrammarTest, LookAheadForANegativeOpcodeReadsItsArgumentSigned) {
  // 1: optional, when the next instruction is -2 (argument end), else jump to item 4;
  // 2: the look-ahead; 3: R1 = 1; 4: generate R1.
  const Words items{item(18, 1), item(36, 0xFFFE), item(28, 1, 1), item(GENERATE, 1, 0)};
  const int32_t entry = function(items, Words{4});
  write_instructions({{-2, 33, 0, 0, 0}, {1, 0, 0, 0, 0}});
  ASSERT_EQ(call(entry, 0), 0);
  EXPECT_EQ(code_words().back(), 1);
  EXPECT_EQ(intermediate_offset(), 5);
}

TEST_F(GrammarTest, LookAheadStandingAloneTestsForANegativeOpcodeOfTheItemAfterIt) {
  // With no argument of its own, item 36 takes the one of item 17, where 0xFFFF reads as -1. Item
  // 17 itself adds no word and takes no operand.
  const int32_t alone = function({item(36), item(17, 0xFFFF), item(GENERATE, 1, 0)});
  write_instructions({{-1, 59, 0, 0, 0}, {1, 0, 0, 0, 0}});
  ASSERT_EQ(call(alone, 0), 0);
  EXPECT_EQ(code_words().back(), 1);
}

TEST_F(GrammarTest, SubGrammarIsReadOnceAndReturns) {
  const COMPILER_position sub = write_grammar(300, {}, {item(28, 1, 5), item(1)});
  // The directory holds a block and a word for each sub-grammar, so the first two entries place
  // number 1, which item 14 asks for.
  grammar_directory()[0] = sub.block;
  grammar_directory()[1] = sub.word;
  const int32_t entry = function({item(14, 1), item(GENERATE, 1, 0)});
  ASSERT_EQ(call(entry, 0), 0);
  // The 5 was put into R1 by the sub-grammar and is emitted by its caller, so both work on the
  // same registers.
  EXPECT_EQ(code_words().back(), 5);
  write_grammar(300, {}, {item(28, 1, 6), item(1)});  // held already: not read again
  ASSERT_EQ(call(entry, 0), 0);
  EXPECT_EQ(code_words().back(), 5);
  grammar_clear_cache();
  ASSERT_EQ(call(entry, 0), 0);
  EXPECT_EQ(code_words().back(), 6);
}

// Grammars that take turns in the main area are read from the file once each until the
// cache is cleared; each call runs its own grammar, with nothing left of the other's.
TEST_F(GrammarTest, AlternatingGrammarsAreReadOnceEach) {
  // The two literal words make this grammar's output longer than the second one's. If anything of
  // it stayed behind, the second call would show more than its single word.
  const int32_t first = function({item(28, 1, 5), item(19, 7), item(19, 8), item(GENERATE, 1, 0)});
  const int32_t second =
      define_entry("GN", CODE + 1, write_grammar(200, {}, {item(28, 1, 6), item(GENERATE, 1, 0)}));
  ASSERT_EQ(call(first, 0), 0);
  ASSERT_EQ(call(second, 0), 0);
  // Word 100 now holds a different grammar, but the next call of the first entry must still emit
  // 5, 7, 8. Only the call after the cache is cleared emits 9.
  write_grammar(100, {}, {item(28, 1, 9), item(GENERATE, 1, 0)});  // read already
  ASSERT_EQ(call(first, 0), 0);
  ASSERT_EQ(call(second, 0), 0);
  grammar_clear_cache();
  ASSERT_EQ(call(first, 0), 0);
  EXPECT_EQ(code_words(),
            (Words{CODE, 3, 5, 7, 8, CODE + 1, 1, 6, CODE, 3, 5, 7, 8, CODE + 1, 1, 6, CODE, 1, 9}));
}

TEST_F(GrammarTest, EmitCodeAndReportedError) {
  const int32_t entry = function({item(37, 64), item(GENERATE, 0, 0)});
  ASSERT_EQ(call(entry, 0), 0);
  // Item 37 emits its word at once, ahead of the entry's own code, and does not count it among the
  // words that follow the code.
  EXPECT_EQ(code_words(), (Words{64, CODE, 0}));

  // This grammar is written at word 200 because the one at word 100 is already held and would be
  // run in its place.
  const int32_t failing = define_entry("BAD", CODE, write_grammar(200, {}, {item(38, 33)}));
  EXPECT_EQ(call(failing, 0), -1);
  EXPECT_TRUE(listed("Error no. 33 in line no. 12: Negative array subrange."));
}

TEST_F(GrammarTest, HandlerItemPassesTheRegisters) {
  compiler_state.program_counter = 1;
  // Handler 0 selects DO, which emits R1 after its code.
  const int32_t entry = function({item(28, 1, 9), item(11), item(15, 0)});
  push(13, -1);
  EXPECT_EQ(call(entry, 1), 0);
  const Words words = code_words();
  // Only the code, the word count and R1 are compared; anything the handler writes after them is
  // left open.
  EXPECT_EQ(Words(words.begin(), words.begin() + 3), (Words{HANDLER_CODE_DO, 1, 9}));
  EXPECT_EQ(do_depth(), 1);
}

// Internal errors: each shows as 104, is fatal and ends the call without output.
TEST_F(GrammarTest, FaultyGrammarsEndWithAnInternalError) {
  // Some rows sit just past a limit: 9 needs 4 bits and gets 3, and 43 literals are one more than
  // the 42 words a call may collect. The jump to itself must be detected, since the grammar would
  // otherwise never end.
  const struct {
    const char* what;
    Words items;
    Words jumps;
  } cases[] = {
      {"return without a sub-grammar", {item(1)}, {}},
      {"handler above 7", {item(15, 8)}, {}},
      {"alternative that is no operand class", {item(22, 1, 1), item(17)}, {}},
      {"copy to a register above 15", {item(27, 1, 16)}, {}},
      {"code that may not be emitted", {item(37, 63)}, {}},
      {"unknown result kind", {item(GENERATE, 0, 10)}, {}},
      {"jump to itself", {item(16, 1)}, {1}},
      {"jump outside the table", {item(16, 21)}, {}},
      {"sub-grammar outside the directory", {item(14, 101)}, {}},
      {"running off the program", {item(16, 1)}, {250}},
      {"field wider than its bits", {item(28, 1, 9), item(35, 3, 1)}, {}},
      {"more than 42 words", Words(43, item(19, 1)), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lines().clear();
    // The flag and the listing are cleared for each case, so that each has to raise error 104 and
    // the fatal flag by itself.
    compiler_state.fatal_flag = 0;
    GRAMMAR__reset();
    const int32_t entry = function(c.items, c.jumps);
    EXPECT_EQ(call(entry, 0), -1);
    EXPECT_TRUE(listed("Error no. 104 ")) << (lines().empty() ? "" : lines()[0]);
    EXPECT_EQ(compiler_state.fatal_flag, 1);
  }
  // Checked once after the loop, which is enough because a code word from any case would still be
  // in the object file.
  EXPECT_TRUE(code_words().empty());
}

TEST_F(GrammarTest, GrammarLargerThanItsAreaIsRefused) {
  // The grammar has 101 items, too many for the area it is read into. It must be refused rather
  // than cut short.
  const int32_t entry = function(Words(101, item(17)));
  EXPECT_EQ(call(entry, 0), -1);
  EXPECT_TRUE(listed("Error no. 104 "));
}

TEST_F(GrammarTest, RegisterAboveFifteenIsReportedAndKeptInRange) {
  const int32_t entry = function({item(28, 15, 4), item(34, 16), item(GENERATE, 0, 0)});
  EXPECT_EQ(call(entry, 0), 0);
  EXPECT_TRUE(listed("Error no. 104 "));
  // Register 16 is read as register 15, which holds 4. The error is listed but the call goes on
  // and returns 0, while copying to register 16 with item 27 ends the call.
  EXPECT_EQ(code_words(), (Words{CODE, 1, 4}));
}

TEST_F(GrammarTest, UnknownItemCodeGeneratesTheCall) {
  const int32_t entry = function({item(44)});
  EXPECT_EQ(call(entry, 0), 0);
  EXPECT_TRUE(listed("Error no. 104 "));
  // The unknown item acts like a generate item without registers: the code comes out with a count
  // of 0 and the status is 0, though error 104 is listed.
  EXPECT_EQ(code_words(), (Words{CODE, 0}));
}

}  // namespace
