// The work-file stack: padding of strings, growth in 4096-byte steps, and underflow.
#include <gtest/gtest.h>

#include <vector>

#include "core/mem/sm.h"
#include "services/wf/wfstak.h"
#include "support/raise_catcher.h"

namespace {

// Each test starts and ends without a stack buffer, so the depths and capacities it checks owe
// nothing to another test.
class WorkFileStack : public ::testing::Test {
 protected:
  void SetUp() override {
    SM_init_module();
    wfstak_destroy();
  }
  void TearDown() override { wfstak_destroy(); }
};

TEST_F(WorkFileStack, ValuesComeBackInReverseOrder) {
  wfstak_create();
  const int32_t i = 42, five = 5, three = 3, ints[3] = {1, 2, 3};
  const double r = 2.5;
  wfstak_push_int(&i);
  wfstak_push_real(&r);
  // The five characters are padded to a multiple of four, so the push reports 8 bytes and the
  // depth below comes to 32.
  EXPECT_EQ(wfstak_push_string(&five, "hello"), 8);
  wfstak_push_ints(&three, ints);
  EXPECT_EQ(wfstak_ask_depth(), 4 + 8 + 8 + 12);

  int32_t ints_back[3] = {};
  char text[6] = "-----";
  double real_back = 0;
  int32_t int_back = 0;
  // Pops mirror the pushes in reverse, with the same counts. The string pop is given 5 yet must
  // also drop the padding, or the depth would not end at 0.
  wfstak_pop_ints(&three, ints_back);
  wfstak_pop_string(&five, text);
  wfstak_pop_real(&real_back);
  wfstak_pop_int(&int_back);
  EXPECT_EQ(std::vector<int32_t>(ints_back, ints_back + 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(real_back, 2.5);
  EXPECT_EQ(int_back, 42);
  EXPECT_EQ(wfstak_ask_depth(), 0);
}

TEST_F(WorkFileStack, GrowsInWholeSteps) {
  wfstak_create();
  EXPECT_EQ(wfstak_ask_capacity(), 4096);
  // 1024 integers of 4 bytes fill the 4096 bytes exactly; only the next push makes the buffer
  // grow.
  for (int32_t i = 1; i <= 1024; ++i) wfstak_push_int(&i);
  EXPECT_EQ(wfstak_ask_capacity(), 4096);
  const int32_t last = 1025;
  wfstak_push_int(&last);
  EXPECT_EQ(wfstak_ask_capacity(), 8192);
  int32_t top = 0;
  wfstak_pop_int(&top);
  EXPECT_EQ(top, 1025);

  // The 4096 bytes still on the stack are discarded by this create. 2000 reals take 16000 bytes,
  // which rounds up to four steps, 16384; with the old entries kept, five steps would be needed.
  wfstak_create();
  const std::vector<double> reals(2000, 1.0);
  const int32_t n = 2000;
  wfstak_push_reals(&n, reals.data());
  EXPECT_EQ(wfstak_ask_capacity(), 16384);

  wfstak_destroy();  // a push before create makes the buffer
  wfstak_push_int(&last);
  EXPECT_EQ(wfstak_ask_capacity(), 4096);
}

TEST_F(WorkFileStack, PoppingMoreThanTheStackHoldsIsAnInternalError) {
  RaiseCatcher catcher;
  int32_t i = 0;
  double r = 0;
  EXPECT_TRUE(catcher.raises([&] { wfstak_pop_int(&i); }, 65, "No entries on stack to pop integer from"));
  wfstak_create();
  const int32_t one = 7;
  wfstak_push_int(&one);
  // The stack holds 4 bytes and a real needs 8. The marker -1 and the depth show that a refused
  // pop changes neither the output nor the stack.
  r = -1;
  EXPECT_TRUE(catcher.raises([&] { wfstak_pop_real(&r); }, 65, "No entries on stack to pop real from"));
  EXPECT_EQ(r, -1);
  EXPECT_EQ(wfstak_ask_depth(), 4);
  const int32_t two = 2;
  int32_t pair[2];
  EXPECT_TRUE(catcher.raises([&] { wfstak_pop_entities(&two, pair); }, 65,
                             "No entries on stack to pop entity array from"));
  wfstak_pop_int(&i);
  EXPECT_EQ(i, 7);
}

}  // namespace
