// The operator stack's limits: 41 entries fit, a 42nd and a pop of the empty stack are
// fatal internal conditions that never reach outside the stack.
#include "compiler/parser/parser_fixture.h"

namespace {

using OpstackTest = ParserTest;

TEST_F(OpstackTest, PushAndPopKeepTheEntryWords) {
  const opstack_entry pushed{OPSTACK_CODE_SUBSCRIPT, -7, 3, 99, 1};
  opstack_push(&pushed);
  opstack_entry popped{1, 1, 1, 1, 1};
  opstack_pop(&popped);
  EXPECT_EQ(popped.code, OPSTACK_CODE_SUBSCRIPT);
  EXPECT_EQ(popped.value, -7);
  EXPECT_EQ(popped.count, 3);
  EXPECT_EQ(popped.subrange, 0);  // a new entry's subrange and seen start at 0
  EXPECT_EQ(popped.seen, 0);
  EXPECT_EQ(compiler_state.error_count, 0);
}

TEST_F(OpstackTest, FullAndEmptyStacksAreFatal) {
  const opstack_entry entry{11, 43, 0, 0, 0};
  for (int32_t i = 0; i < OPSTACK_CAPACITY; ++i) opstack_push(&entry);
  EXPECT_EQ(compiler_state.error_count, 0);
  const int32_t full = compiler_state.operand_stack_top;
  EXPECT_EQ(full, 1 + OPSTACK_CAPACITY * OPSTACK_ENTRY_WORDS);
  opstack_push(&entry);
  EXPECT_EQ(compiler_state.operand_stack_top, full);
  EXPECT_EQ(last_error(), "Error no. 104 in line no. 7: Statement too complex.");
  EXPECT_EQ(compiler_state.fatal_flag, 1);

  opstack_entry taken{};
  for (int32_t i = 0; i < OPSTACK_CAPACITY; ++i) opstack_pop(&taken);
  EXPECT_EQ(taken.code, 11);
  lines().clear();
  opstack_entry popped{1, 1, 1, 1, 1};
  opstack_pop(&popped);
  EXPECT_EQ(last_error(), "Error no. 104 in line no. 7: Statement too complex.");
  EXPECT_EQ(popped.code, 0);
  EXPECT_EQ(popped.count, 0);
  EXPECT_EQ(compiler_state.operand_stack_top, 1);
}

}  // namespace
