// The handler stack: pushing, cancelling, which handlers run for which raise,
// handlers that return, acknowledging and re-raising.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "core/error/error.h"
#include "support/raise_catcher.h"

namespace {

// Drives the stack of error handlers through pushes, cancels and raises, and checks which handlers
// ran and in what order. The recording handlers append to a shared list and return, so a raise
// moves on down the stack until the RaiseCatcher stops it. Code that raises runs inside
// catcher.run, which reports what arrived. Positions are compared with the first handle a test
// receives, not with fixed numbers. The two collapse tests end their process and run as death
// tests.
constexpr const char* kFile = "h.cpp";

// Handlers that record their calls and return.
std::vector<std::string> calls;

// Leaves entries such as "a:700:10", so a test can check both the code and the value given when
// the handler was set.
void record_a(int32_t code, intptr_t value) {
  calls.push_back("a:" + std::to_string(code) + ":" + std::to_string(value));
}
void record_b(int32_t code, intptr_t) { calls.push_back("b:" + std::to_string(code)); }

class Handlers : public ::testing::Test {
 protected:
  // The list is global and would otherwise still hold the calls of the previous test.
  void SetUp() override { calls.clear(); }
  RaiseCatcher catcher;
};

TEST_F(Handlers, HandlesAreOneBasedPositionsAndCancelCutsTheStack) {
  int32_t first = ERROR_set_handler(record_a, 1);
  int32_t second = ERROR_set_escape_handler(record_b, 2);
  int32_t third = ERROR_set_handler(record_a, 3);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(third, first + 2);

  // Cancelling cuts the stack at this position, so the handler above goes as well and the next
  // push gets the same handle again.
  ERROR_cancel_handler(second);  // removes second and third
  EXPECT_EQ(ERROR_set_handler(record_a, 4), second);
  ERROR_cancel_handler(first);
}

TEST_F(Handlers, CancellingABadHandleOnlyWritesANote) {
  int32_t handle = ERROR_set_handler(record_a, 1);
  ERROR_cancel_handler(0);
  // One past the top is already out of range, just as 0 is; the note names the current top as the
  // upper bound.
  ERROR_cancel_handler(handle + 1);
  ASSERT_EQ(catcher.notes().size(), 2u);
  EXPECT_EQ(catcher.notes()[0],
            "attempt to cancel bad handler 0, should be between 1 and " + std::to_string(handle));
  EXPECT_EQ(ERROR_set_handler(record_a, 1), handle + 1);  // nothing was cancelled
  ERROR_cancel_handler(handle);
}

TEST_F(Handlers, ReturningHandlersRunTopFirstAndErrorHandlersSkipEscapes) {
  RaiseCatcher::Raise raise = catcher.run([] {
    // The escape handler is pushed last and therefore runs first. Both return, so the raise still
    // has to reach the catcher.
    ERROR_set_handler(record_a, 10);
    ERROR_set_escape_handler(record_b, 0);
    ERROR_raise(kFile, 1, 700, "e");
  });
  EXPECT_TRUE(raise.raised);
  EXPECT_EQ(calls, (std::vector<std::string>{"b:700", "a:700:10"}));

  calls.clear();
  raise = catcher.run([] {
    ERROR_set_handler(record_a, 10);
    // An escape passes over ordinary handlers, so record_a is never called although it is on the
    // stack.
    ERROR_escape(kFile, 1, 701);
  });
  EXPECT_TRUE(raise.raised);
  EXPECT_TRUE(calls.empty());
}

// Returns with one handler more than it found, which breaks the rule that a handler leaves the
// stack as it was.
void push_and_return(int32_t, intptr_t) { ERROR_set_handler(record_a, 99); }

TEST_F(Handlers, HandlerLeavingHandlersSetIsWarnedAndTheStackRestored) {
  RaiseCatcher::Raise raise = catcher.run([] {
    ERROR_set_handler(push_and_return, 0);
    ERROR_raise(kFile, 1, 702, "e");
  });
  EXPECT_TRUE(raise.raised);
  EXPECT_TRUE(calls.empty());  // the handler it pushed was dropped, not run
  EXPECT_NE(catcher.log().find(
                "*** WARNING: Current handler has left handlers set or cancelled too many.\n"),
            std::string::npos);
}

// Global because a handler receives just an integer value: the address of this buffer is passed
// through it.
jmp_buf outer_jump;

void debug_record(int32_t code, intptr_t value) {
  calls.push_back("debug:" + std::to_string(code) + ":" + std::to_string(value));
}

TEST_F(Handlers, DebugHandlerSeesErrorsButNotEscapes) {
  ERROR_set_debug_handler(debug_record, 5);
  ERROR_debug_handler_fn fn = nullptr;
  intptr_t value = 0;
  ERROR_ask_debug_handler(&fn, &value);
  EXPECT_EQ(fn, debug_record);
  EXPECT_EQ(value, 5);
  // The escape comes first and must leave no entry, so the list ends up with the error alone.
  catcher.run([] { ERROR_escape(kFile, 1, 703); });
  catcher.run([] { ERROR_raise(kFile, 1, 704, "e"); });
  EXPECT_EQ(calls, (std::vector<std::string>{"debug:704:5"}));
}

// Raises under the given handler, whose value is outer_jump; true when the
// raise came back through it.
bool raise_jumps_back(ERROR_handler_fn handler) {
  ERROR_set_handler(handler, reinterpret_cast<intptr_t>(&outer_jump));
  // setjmp returns 0 the first time, and the raise follows. The handler's jump comes back here
  // with another value. This function must still be active at that moment, so the raise has to
  // happen inside it.
  if (setjmp(outer_jump) != 0) return true;
  ERROR_raise(kFile, 1, 705, "e");
}

TEST_F(Handlers, LongjumpHandlersReturnToTheirJumpBuffer) {
  for (ERROR_handler_fn handler : {ERROR_longjump_handler, ERROR__default_handler}) {
    // Pushing and cancelling at once reveals the next free position, which is compared after the
    // jump to show that nothing was left on the stack.
    int32_t handle = ERROR_set_handler(record_a, 0);
    ERROR_cancel_handler(handle);
    EXPECT_TRUE(raise_jumps_back(handler));
    EXPECT_EQ(ERROR_set_handler(record_a, 0), handle);  // the raise took its handler off
    ERROR_cancel_handler(handle);
  }
}

TEST_F(Handlers, AcknowledgeAndReraise) {
  catcher.run([] { ERROR_raise(kFile, 1, 706, "e"); });
  int32_t errors = 0;
  // Acknowledging takes the error out of the statistics. The outputs that are not wanted may be
  // null.
  ERROR_acknowledge_handled();
  ERROR_ask_statistics(nullptr, &errors, nullptr);
  EXPECT_EQ(errors, 0);
  EXPECT_NE(catcher.log().find(">>>> last error successfully handled and acknowledged\n"),
            std::string::npos);

  // Raising again repeats the code 706 and withdraws the acknowledgement, so the error counts once
  // more and can be acknowledged a second time below.
  EXPECT_TRUE(catcher.raises([] { ERROR_reraise(); }, 706));
  ERROR_ask_statistics(nullptr, &errors, nullptr);
  EXPECT_EQ(errors, 1);
  EXPECT_NE(catcher.log().find(">>>> cancelling last error acknowledgement on ERROR_reraise\n"),
            std::string::npos);

  ERROR_acknowledge_handled();
  EXPECT_TRUE(catcher.raises([] { ERROR_acknowledge_handled(); }, 65,
                             "You can not acknowledge the same error twice"));
}

TEST_F(Handlers, AcknowledgingAQuietRaiseDoesNothing) {
  catcher.run([] { ERROR_exception(kFile, 1, 707, "quiet"); });
  ERROR_acknowledge_handled();
  // For an error this second call would raise 65. A quiet raise was never counted, so both calls
  // pass without a trace in the log.
  ERROR_acknowledge_handled();
  int32_t errors = -1;
  ERROR_ask_statistics(nullptr, &errors, nullptr);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(catcher.log(), "");
}

TEST_F(Handlers, FullStackRefusesTheNextHandler) {
  int32_t first = ERROR_set_handler(record_a, 0);
  // The first handler sits at position first, and the loop pushes on until position
  // ERROR_MAX_HANDLERS - 1 is taken, leaving one place free.
  for (int32_t top = first; top < ERROR_MAX_HANDLERS - 1; ++top) ERROR_set_handler(record_a, 0);
  // The catcher's own handler takes the last place.
  RaiseCatcher::Raise raise = catcher.run([] { ERROR_set_handler(record_a, 0); });
  EXPECT_EQ(raise.failure_code, 65);
  EXPECT_EQ(raise.message, "trying to set too many error handlers");
}

TEST(HandlersDeathTest, HandlersThatNeverJumpEndInACollapse) {
  // EXPECT_EXIT runs the statement in a child process, so the exit and the 150 handlers do not
  // touch the other tests. The log is sent to stderr because the expected text is matched there,
  // and the parentheses are escaped because that text is a regular expression.
  EXPECT_EXIT(
      {
        RaiseCatcher catcher;
        ERROR_system_log = stderr;
        for (int i = 0; i < 150; ++i) ERROR_set_handler(record_b, 0);
        ERROR_raise(kFile, 1, 708, "loop");
      },
      ::testing::ExitedWithCode(1),
      "Too many handlers run without an ERROR_longjump \\(error handling stuck in a loop\\?\\)");
}

TEST(HandlersDeathTest, PushingBeforeStartUpCollapses) {
  // Resetting the module returns it to the state before start-up. This happens in the child
  // process, so the tests that follow keep a working module.
  EXPECT_EXIT(
      {
        ERROR__reset_module();
        ERROR_set_escape_handler(record_a, 0);
      },
      ::testing::ExitedWithCode(1), "attempt to set exception handler before initialising ERROR module");
}

}  // namespace
