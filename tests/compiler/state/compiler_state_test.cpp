/*
 * Checks which words of the global compiler state a reset for a new program clears and which it
 * keeps, and that a double stored in a token leaves the words around it alone. The state is one
 * global object, so the fixture resets it before and after each test to keep values from leaking
 * into the next.
 */
#include "compiler/state/compiler_state.h"

#include <gtest/gtest.h>

namespace {

class CompilerStateTest : public ::testing::Test {
 protected:
  void SetUp() override { COMPILER__reset_state(); }
  void TearDown() override { COMPILER__reset_state(); }
};

TEST_F(CompilerStateTest, ProgramResetClearsCountersButKeepsTheEntryWords) {
  COMPILER_state& state = compiler_state;
  // The fields get values that differ from their reset values, so a field the reset misses shows
  // up below.
  state.error_count = 3;
  state.fatal_flag = 1;
  state.pushback_flag = 1;
  state.interactive_flag = INTERACTIVE_YES;
  state.source_channel = 7;
  state.program_counter = 40;
  state.data_size = 12;
  state.label_count = 5;
  state.call_table[0] = 2;
  state.call_table_next_free = 30;
  state.symbol_count = 9;
  state.line_count = 17;
  state.argument_count = 2;
  state.proc_flag = 1;
  state.statement_seen = 1;
  state.executable_seen = 1;
  state.line_buffer.length = 4;
  state.line_buffer.column = 3;

  compiler_state_reset_program();

  // The program counter restarts at 1, unlike the counters below, which restart at 0.
  EXPECT_EQ(state.program_counter, 1);
  EXPECT_EQ(state.data_size, 0);
  EXPECT_EQ(state.label_count, 0);
  EXPECT_EQ(state.call_table[0], 0);
  EXPECT_EQ(state.call_table_next_free, CALL_TABLE_FIRST_FREE);
  EXPECT_EQ(state.symbol_count, 0);
  EXPECT_EQ(state.line_count, 0);
  EXPECT_EQ(state.argument_count, 0);
  EXPECT_EQ(state.proc_flag, 0);
  EXPECT_EQ(state.statement_seen, 0);
  EXPECT_EQ(state.executable_seen, 0);
  EXPECT_EQ(state.line_buffer.length, 0);
  EXPECT_EQ(state.line_buffer.column, 0);
  // The compile entry's words survive the reset of pass 1.
  EXPECT_EQ(state.error_count, 3);
  EXPECT_EQ(state.fatal_flag, 1);
  EXPECT_EQ(state.pushback_flag, 1);
  EXPECT_EQ(state.interactive_flag, INTERACTIVE_YES);
  EXPECT_EQ(state.source_channel, 7);
}

TEST_F(CompilerStateTest, TokenDoubleLivesInWordsTwoAndThree) {
  COMPILER_token_record& token = compiler_state.token_record;
  // The words on either side of the double are filled first, so a write outside words two and
  // three would change one of them.
  token.word[TOKEN_TYPE] = 21;
  token.word[TOKEN_WORD4] = -5;
  TOKEN_set_double(&token, 1234.5e-3);
  EXPECT_EQ(TOKEN_double(&token), 1234.5e-3);
  EXPECT_EQ(token.word[TOKEN_TYPE], 21);
  EXPECT_EQ(token.word[TOKEN_WORD4], -5);
}

}  // namespace
