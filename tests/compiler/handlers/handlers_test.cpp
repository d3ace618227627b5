// The statement handlers: DO loops and their closing, IFTHEN blocks with their generated
// labels, CALL with the call table, and RETURN.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "compiler/grammar/grammar_fixture.h"

namespace {

constexpr int32_t LABEL = 13;  // operand types
// CALL records these types in the call table under other codes: the entry test expects 3 and 4
// both stored as 24, 11 as 27 and 25 unchanged, while 2 is refused as an argument.
constexpr int32_t NUM_ADDRESS = 3;
constexpr int32_t NUM_CONSTANT = 4;
constexpr int32_t NUM_VALUE = 2;
constexpr int32_t STR_ADDRESS = 11;
constexpr int32_t NUM_SECTION = 25;

// Drives the statement handlers without a parser. A test pushes the operands, run() supplies the
// token word and the first register, and the results are read back from the emitted records, the
// program symbols and the listing. All of it lives in the global compiler_state, so what one
// statement leaves behind is what the next one meets.
class HandlersTest : public PassThreeTest {
 protected:
  void SetUp() override {
    PassThreeTest::SetUp();
    // Code addresses count from 1 here, which fixes the absolute addresses expected below: a DO
    // that takes seven words puts its loop top at 8.
    compiler_state.program_counter = 1;
  }

  // A handler takes its second operand from the token record and its first from register 0, so
  // both are set before the call. The return value is the handler's status: 0 when accepted, -1
  // when refused.
  static int32_t run(int32_t handler, int32_t op2 = 0, int32_t r1 = 0) {
    compiler_state.token_record.word[TOKEN_WORD3] = op2;
    std::array<int32_t, GRAMMAR_REGISTER_COUNT> registers{};
    registers[0] = r1;
    // Neither 0 nor -1, so a handler that never stores a status fails the comparison.
    int32_t status = 99;
    statement_handler_run(handler, registers.data(), &status);
    return status;
  }

  // A source label symbol, not yet defined.
  static int32_t source_label(const char* name) {
    // The name is blank-padded to the full field and has no terminator, so it must not be longer
    // than SYM_NAME_BYTES.
    char padded[SYM_NAME_BYTES];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, name, std::strlen(name));
    // The label takes the next number from the shared label counter. Labels generated later
    // continue from it: after one source label with number 1, a DO gets 2 and 3, seen in the names
    // 2DE and 3DS.
    const int32_t attributes[SYM_ATTRIBUTE_COUNT] = {SYM_TYPE_LABEL, 0, ++compiler_state.label_count, 0,
                                                     0};
    int32_t number = 0;
    symtab_insert_program(padded, attributes, &number);
    return number;
  }

  // DO with the terminating label as its operand.
  static int32_t open_loop(int32_t label) {
    push(LABEL, label);
    const int32_t status = run(HANDLER_DO, 1, 1);
    // Brings the stack back to its level without operands, so that a label left by a DO, refused
    // or not, is never taken as an operand by the next statement.
    compiler_state.operand_stack_top = 3;
    return status;
  }

  // A statement labelled `label` ends: the label is defined here and its loops close.
  static void end_statement_at(int32_t label) {
    // label_define has no parameter and finds its label through symbol_info, so the number must be
    // stored first. The label is defined before the loops are closed, since closing emits more
    // code and moves the program counter.
    compiler_state.symbol_info.number = label;
    label_define();
    do_loop_close(label);
  }

  // The address (value) of a program symbol by name, -1 when there is none.
  static int32_t address_of(const std::string& name) {
    int32_t number = 0;
    int32_t attributes[SYM_ATTRIBUTE_COUNT];
    symtab_lookup_program(name.c_str(), &number, attributes);
    // The attributes are not initialised, so they are read only after a symbol was found. Zero
    // cannot stand for a missing symbol, because a label that exists but has no address yet has
    // the value 0.
    return number == 0 ? -1 : attributes[SYM_VALUE];
  }
  static bool exists(const std::string& name) {
    int32_t number = 0;
    int32_t attributes[SYM_ATTRIBUTE_COUNT];
    symtab_lookup_program(name.c_str(), &number, attributes);
    return number != 0;
  }

  static void set_call_name(const char* name) {
    // The whole field is blanked first, otherwise a short name would keep the tail of a longer one
    // set before it.
    std::memset(compiler_state.token_record.text, ' ', TOKEN_TEXT_BYTES);
    std::memcpy(compiler_state.token_record.text, name, std::strlen(name));
  }
  // Each call starts from a stack without operands, so operands of a refused CALL cannot be
  // counted among the arguments of the next. The handler learns the number of arguments from its
  // second operand, not from the stack.
  static int32_t call_with(const char* name, std::initializer_list<Record> arguments) {
    set_call_name(name);
    compiler_state.operand_stack_top = 3;
    for (const Record& argument : arguments) push(argument.first, argument.second);
    return run(HANDLER_CALL, static_cast<int32_t>(arguments.size()));
  }
  static Words call_table() {
    // call_table_next_free counts from 1, so the words in use are the first next_free - 1: a value
    // of 14 means 13 words.
    return Words(compiler_state.call_table,
                 compiler_state.call_table + compiler_state.call_table_next_free - 1);
  }
};

TEST_F(HandlersTest, DoLoopOpensAndClosesAtItsLabel) {
  const int32_t loop_end = source_label("L10");
  ASSERT_EQ(open_loop(loop_end), 0);
  EXPECT_EQ(records(), (Records{{1, HANDLER_CODE_DO}, {1, 1}, {1, 1}, {2, 2}, {30, 6}, {3, 0}}));
  EXPECT_EQ(compiler_state.data_size, 6);
  EXPECT_EQ(address_of("   2DE"), 0);  // the exit label has no address yet
  EXPECT_EQ(address_of("   3DS"), 8);  // the loop top is the code after the DO
  EXPECT_EQ(do_depth(), 1);
  EXPECT_EQ(do_terminating_label(1), loop_end);

  code_emit(VM_PNIS);  // the loop body
  end_statement_at(loop_end);
  const Records all = records();
  // Closing emits DEND and then a reference to label 3, the loop top, so that execution can jump
  // back.
  EXPECT_EQ(Records(all.end() - 3, all.end()), (Records{{1, VM_DEND}, {3, 0}, {2, 3}}));
  // The exit label is resolved only now, to the first address after the closing code, where a
  // finished loop continues.
  EXPECT_EQ(address_of("   2DE"), compiler_state.program_counter);
  EXPECT_EQ(do_depth(), 0);
}

TEST_F(HandlersTest, SixthNestedDoIsRefusedAndTheFiveStillClose) {
  const int32_t outer = source_label("OUTER");
  const int32_t inner = source_label("INNER");
  // Levels 1 to 3 end at OUTER and levels 4 and 5 at INNER, so one label closes several loops.
  for (int32_t level = 1; level <= 5; ++level) ASSERT_EQ(open_loop(level <= 3 ? outer : inner), 0);
  // The refused DO is not put on the loop stack. Otherwise INNER would close three loops and a
  // sixth DEND would be emitted below.
  EXPECT_EQ(open_loop(inner), -1);
  EXPECT_TRUE(listed("Error no. 78 in line no. 12: DO-loop nested to more than five levels."));
  EXPECT_EQ(do_depth(), 5);

  end_statement_at(inner);  // two loops end here, innermost first
  EXPECT_EQ(do_depth(), 3);
  end_statement_at(outer);
  EXPECT_EQ(do_depth(), 0);
  int32_t dends = 0;
  for (const Record& record : records()) dends += record == Record{1, VM_DEND} ? 1 : 0;
  EXPECT_EQ(dends, 5);
  EXPECT_EQ(compiler_state.error_count, 1);
}

TEST_F(HandlersTest, LoopEndingInsideAnIfBlockIsANestingConflict) {
  const int32_t loop_end = source_label("L20");
  ASSERT_EQ(open_loop(loop_end), 0);
  ASSERT_EQ(run(HANDLER_IFTHEN), 0);
  // The block was opened after the loop and is still open when the loop's label arrives. The loop
  // closes all the same, and the block is discarded with it, which is why the ENDIF that follows
  // finds nothing to match.
  end_statement_at(loop_end);
  EXPECT_TRUE(listed("Error no. 90 in line no. 12: IFTHEN/DO nesting conflict."));
  EXPECT_EQ(do_depth(), 0);
  EXPECT_EQ(run(HANDLER_ENDIF), -1);  // the block was opened inside the loop
  EXPECT_EQ(ifthen_depth(), 0);
}

TEST_F(HandlersTest, IfBlockWithElseifsAndElse) {
  ASSERT_EQ(run(HANDLER_IFTHEN), 0);
  // ELSEIF and ENDIF place their labels at start_address, the start of the statement, whereas ELSE
  // works from the program counter. Distinct values of 40, 50, 60 and 70 show which source each
  // label took.
  codegen_statement_state.start_address = 40;
  ASSERT_EQ(run(HANDLER_ELSEIF), 0);
  codegen_statement_state.start_address = 50;
  ASSERT_EQ(run(HANDLER_ELSEIF), 0);
  compiler_state.program_counter = 60;
  ASSERT_EQ(run(HANDLER_ELSE), 0);
  codegen_statement_state.start_address = 70;
  ASSERT_EQ(run(HANDLER_ENDIF), 0);

  EXPECT_EQ(address_of("   1EL"), 40);
  EXPECT_EQ(address_of("   1A0"), 50);
  // ELSE at 60 first emits a four-word jump past the rest of the block, and only then defines the
  // label for the last failed test: 60 + 4 = 64.
  EXPECT_EQ(address_of("   1A1"), 64);  // the ELSE branch starts after its jump to the end
  EXPECT_EQ(address_of("   1EI"), 70);
  EXPECT_EQ(ifthen_depth(), 0);
  // ENDIF's labels are the statement's label, so a loop ending at its source label stays open.
  int32_t number = 0;
  int32_t attributes[SYM_ATTRIBUTE_COUNT];
  symtab_lookup_program("   1EI", &number, attributes);
  EXPECT_EQ(codegen_statement_state.defined_label, number);

  const Words codes = code_words();
  EXPECT_EQ(Words(codes.begin(), codes.begin() + 3), (Words{HANDLER_CODE_IFTHEN, 3, 1}));
  EXPECT_EQ(Words(codes.end() - 2, codes.end()), (Words{HANDLER_CODE_ENDIF, 0}));
  EXPECT_EQ(compiler_state.error_count, 0);
}

TEST_F(HandlersTest, ElseifLabelsRunUpToThirtySix) {
  ASSERT_EQ(run(HANDLER_IFTHEN), 0);
  // Each ELSEIF generates one label. The last character runs from 0 to 8, then from A to Z, and
  // ends with '[', the ASCII character after Z: 9 + 26 + 1 = 36.
  for (int32_t k = 1; k <= 36; ++k) ASSERT_EQ(run(HANDLER_ELSEIF), 0) << k;
  EXPECT_TRUE(exists("   1A8"));
  EXPECT_TRUE(exists("   1AA"));
  EXPECT_TRUE(exists("   1AZ"));
  EXPECT_TRUE(exists("   1A["));
  EXPECT_EQ(run(HANDLER_ELSEIF), -1);
  EXPECT_TRUE(listed("Error no. 88 in line no. 12: Too many ELSEIFs in IFTHEN statement."));
}

TEST_F(HandlersTest, UnmatchedBlockStatements) {
  EXPECT_EQ(run(HANDLER_ELSE), -1);
  EXPECT_EQ(run(HANDLER_ENDIF), -1);
  EXPECT_EQ(run(HANDLER_ELSEIF), -1);
  ASSERT_EQ(run(HANDLER_IFTHEN), 0);
  ASSERT_EQ(run(HANDLER_ELSE), 0);
  // After an ELSE the block accepts neither another ELSE nor an ELSEIF. These two refusals and the
  // three without an open block make the five errors, and the block itself stays intact, so its
  // ENDIF still succeeds.
  EXPECT_EQ(run(HANDLER_ELSE), -1);
  EXPECT_EQ(run(HANDLER_ELSEIF), -1);
  EXPECT_EQ(compiler_state.error_count, 5);
  EXPECT_TRUE(listed("Error no. 86 in line no. 12: Unmatched ELSE, ELSEIF, or ENDIF."));
  EXPECT_EQ(run(HANDLER_ENDIF), 0);
}

TEST_F(HandlersTest, NestingAndCountLimitsOfIfthen) {
  for (int32_t k = 1; k <= IFTHEN_DEPTH_MAXIMUM; ++k) ASSERT_EQ(run(HANDLER_IFTHEN), 0);
  EXPECT_EQ(run(HANDLER_IFTHEN), -1);
  EXPECT_TRUE(listed("Error no. 89 in line no. 12: IFTHEN statements nested too deeply."));
  // The blocks of the first part were never closed. They are dropped here and the label counter
  // restarts, so that the second part measures the number of blocks alone.
  handlers_reset();
  compiler_state.label_count = 0;
  for (int32_t k = 1; k <= IFTHEN_COUNT_MAXIMUM; ++k) {
    ASSERT_EQ(run(HANDLER_IFTHEN), 0);
    // Each block is closed at once, so the depth stays at one and the nesting limit cannot be what
    // refuses the last IFTHEN.
    ASSERT_EQ(run(HANDLER_ENDIF), 0);
  }
  EXPECT_EQ(run(HANDLER_IFTHEN), -1);
  EXPECT_TRUE(listed("Error no. 87 in line no. 12: Too many IFTHEN statements."));
  // No source label is defined in this test, so it is the labels generated for the blocks that
  // pass this limit.
  EXPECT_TRUE(listed("Error no. 109 in line no. 12: More than 1000 statement labels."));
}

TEST_F(HandlersTest, CallEntersTheSubprogramOnce) {
  ASSERT_EQ(call_with("SUBA", {{NUM_ADDRESS, 0}, {NUM_CONSTANT, 0}, {STR_ADDRESS, 0}, {NUM_SECTION, 4}}),
            0);
  // A 4-character name takes (4 + 1) / 2 = 2 words: the name, then four blanks.
  const Words entry{4, 0x41425553, 0x20202020, 4, 24, 0, 24, 0, 27, 0, 25, 4};
  // The table opens with its number of entries. The entry follows as name length, name words,
  // argument count and a type and dimension pair for each argument, here 1 + 2 + 1 + 8 = 12 words.
  // The name is packed with its first character in the low byte.
  Words expected{1};
  expected.insert(expected.end(), entry.begin(), entry.end());
  EXPECT_EQ(call_table(), expected);
  EXPECT_EQ(records(), (Records{{1, HANDLER_CODE_CALL}, {1, 1}, {1, 4}, {4, 1}}));

  // The second argument was a constant before and is an address now. Both are stored as 24, so the
  // call agrees with the entry and adds none.
  ASSERT_EQ(call_with("SUBA", {{NUM_ADDRESS, 0}, {NUM_ADDRESS, 0}, {STR_ADDRESS, 0}, {NUM_SECTION, 4}}),
            0);
  ASSERT_EQ(call_with("SUBB", {}), 0);
  EXPECT_EQ(compiler_state.call_table[0], 2);
  // The last record of a CALL refers to its entry by number, counted from 1, so SUBB gives 2.
  EXPECT_EQ(records().back(), (Record{4, 2}));
  EXPECT_EQ(compiler_state.error_count, 0);
}

TEST_F(HandlersTest, CallDisagreeingWithAnEarlierCall) {
  ASSERT_EQ(call_with("SUB1", {{NUM_ADDRESS, 0}, {NUM_SECTION, 5}}), 0);
  const struct {
    // Brace initialisation of the array keeps the lists' storage alive as long as cases itself. A
    // list assigned to a member afterwards would dangle.
    std::initializer_list<Record> arguments;
    const char* message;
  } cases[] = {
      {{{NUM_ADDRESS, 0}}, "Error no. 72 "},
      {{{STR_ADDRESS, 0}, {NUM_SECTION, 5}},
       "at argument no. 1 in line no. 12: \n\tArgument has a different type"},
      {{{NUM_ADDRESS, 0}, {NUM_SECTION, 6}},
       "at argument no. 2 in line no. 12: \n\tArray has a different dimension"},
      {{{NUM_ADDRESS, 0}, {NUM_VALUE, 0}}, "at argument no. 2 in line no. 12: Illegal argument."},
      {{{NUM_ADDRESS, 0}, {NUM_SECTION, 0}},
       "at argument no. 2 in line no. 12: Negative array subrange."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Without this, a message from an earlier case could satisfy the check of a later one.
    lines().clear();
    EXPECT_EQ(call_with("SUB1", c.arguments), -1);
    EXPECT_TRUE(listed(c.message)) << (lines().empty() ? "" : lines()[0]);
  }
  // A refused CALL neither adds an entry nor changes the first one, so each case is compared with
  // the same two arguments.
  EXPECT_EQ(compiler_state.call_table[0], 1);
  EXPECT_EQ(code_words().size(), 3u);  // only the first CALL was emitted
}

TEST_F(HandlersTest, CallArgumentAndSpaceLimits) {
  set_call_name("MANY");
  for (int32_t k = 0; k < CALL_ARGUMENT_MAXIMUM + 1; ++k) push(NUM_ADDRESS);
  EXPECT_EQ(run(HANDLER_CALL, CALL_ARGUMENT_MAXIMUM + 1), -1);
  EXPECT_TRUE(listed("Error no. 76 in line no. 12: Too many arguments."));

  // Entries of 30-character names and 25 arguments: 67 words each.
  char name[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD";
  int32_t status = 0;
  // The first letter differs each time, so each call needs an entry of its own. An entry takes 1 +
  // 15 + 1 + 50 = 67 words, so fourteen and the leading count fill 1 + 938 = 939, and a fifteenth
  // would bring the table to 1006.
  for (int32_t k = 0; k < 15 && status == 0; ++k) {
    name[0] = static_cast<char>('A' + k);
    set_call_name(name);
    compiler_state.operand_stack_top = 3;
    for (int32_t a = 0; a < CALL_ARGUMENT_MAXIMUM; ++a) push(NUM_ADDRESS);
    status = run(HANDLER_CALL, CALL_ARGUMENT_MAXIMUM);
  }
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(listed("Error no. 111 "));
  EXPECT_EQ(compiler_state.fatal_flag, 1);
  // As the index counts from 1, a completely full table leaves it one past the last word. The
  // refused entry must not move it further.
  EXPECT_LE(compiler_state.call_table_next_free, CALL_TABLE_WORDS + 1);
  EXPECT_EQ(compiler_state.call_table[0], 14);
}

TEST_F(HandlersTest, ReturnOnlyInASubprogram) {
  EXPECT_EQ(run(HANDLER_RETURN), -1);
  EXPECT_TRUE(listed("Error no. 77 in line no. 12: RETURN appears in the main program."));
  // proc_flag is what tells a subprogram from the main program, and nothing else changes between
  // the two RETURNs.
  compiler_state.proc_flag = 1;
  EXPECT_EQ(run(HANDLER_RETURN), 0);
  EXPECT_EQ(records(), (Records{{1, HANDLER_CODE_RETURN}, {1, 0}, {3, 0}}));
}

}  // namespace
