// Waiting for recorded children, polling them and forgetting finished ones.
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "proc_fixture.h"
#include "services/cfi/cfi.h"
#include "services/proc/proc.h"
#include "services/proc/proc_internal.h"

namespace {

using WaitTest = ProcTest;

// The count starts at -99, so a call that writes no answer cannot pass for one that found no
// running children.
int32_t poll(int32_t process_id) {
  int32_t count = -99;
  fm2341_(&process_id, &count);
  return count;
}

int32_t wait_status(int32_t process_id, int32_t* exit_value) {
  int32_t status = 1;
  fm2340_(&process_id, exit_value, &status);
  return status;
}

int32_t forget(int32_t process_id) {
  int32_t status = 1;
  fm2301_(&process_id, &status);
  return status;
}

TEST_F(WaitTest, PollingARunningChildAndEndingIt) {
  setenv("PROC_TEST_SLEEP", "30", 1);
  int32_t process_id = 0;
  int32_t exit_value = -5;
  // Mode 203 returns without waiting for the child, and the exit value is set to 0 although none
  // is known yet.
  ASSERT_EQ(start(203, helper(), &process_id, &exit_value), 0);
  EXPECT_GT(process_id, 0);
  EXPECT_EQ(exit_value, 0);
  helper_report();  // the helper has reached its sleep
  // A single id gives 1 while that child runs; id 0 gives the number of children still running.
  EXPECT_EQ(poll(process_id), 1);
  EXPECT_EQ(poll(0), 1);
  // A running child cannot be forgotten, so its record stays available for the wait below.
  EXPECT_EQ(forget(process_id), CFI_OPERATION_FAILED);

  ASSERT_EQ(kill(process_id, SIGKILL), 0);
  EXPECT_EQ(wait_status(process_id, &exit_value), 0);
  EXPECT_EQ(exit_value, PROC_EXIT_FAILURE);
  EXPECT_EQ(poll(process_id), 0);
  EXPECT_EQ(poll(0), 0);
  EXPECT_EQ(forget(process_id), 0);
  // Once forgotten, the id is unknown to a wait, whereas forgetting it a second time still
  // succeeds.
  EXPECT_EQ(wait_status(process_id, &exit_value), PROC_NO_SUCH_CHILD);
  EXPECT_EQ(forget(process_id), 0);
}

TEST_F(WaitTest, UnknownIdsAreRefused) {
  int32_t exit_value = -5;
  // Process 1 exists on the system but was not started here; only recorded children count.
  for (int32_t process_id : {-1, 1, 999999}) {
    EXPECT_EQ(wait_status(process_id, &exit_value), PROC_NO_SUCH_CHILD) << process_id;
    EXPECT_EQ(poll(process_id), PROC_NO_SUCH_CHILD) << process_id;
  }
  EXPECT_EQ(exit_value, -5);
  EXPECT_EQ(wait_status(0, &exit_value), 0);
  EXPECT_EQ(poll(0), 0);
}

TEST_F(WaitTest, WaitingForEveryRunningChild) {
  int32_t first = 0;
  int32_t second = 0;
  int32_t exit_value = 0;
  ASSERT_EQ(start(203, helper(), &first, &exit_value), 0);
  // Set between the two starts, so only the second child inherits it: the first exits with 0, the
  // second with 4.
  setenv("PROC_TEST_EXIT", "4", 1);
  ASSERT_EQ(start(203, helper(), &second, &exit_value), 0);
  EXPECT_EQ(wait_status(0, &exit_value), 0);
  EXPECT_EQ(poll(0), 0);
  for (const PROC_child* child = PROC__children; child != nullptr; child = child->next) {
    EXPECT_EQ(child->running, 0);
  }
  // Waiting for all children keeps their records, so each exit value can still be asked for one by
  // one.
  EXPECT_EQ(wait_status(first, &exit_value), 0);
  EXPECT_EQ(exit_value, PROC_EXIT_SUCCESS);
  EXPECT_EQ(wait_status(second, &exit_value), 0);
  EXPECT_EQ(exit_value, PROC_EXIT_FAILURE);
  // Newest first.
  ASSERT_NE(PROC__children, nullptr);
  EXPECT_EQ(PROC__children->process_id, second);
}

TEST_F(WaitTest, ForgettingAnEndedChildReapsIt) {
  int32_t process_id = 0;
  int32_t exit_value = 0;
  ASSERT_EQ(start(203, helper(), &process_id, &exit_value), 0);
  int32_t status = CFI_OPERATION_FAILED;
  // No wait or poll is made in between, so forget itself has to notice that the child has ended.
  // The loop gives up after about 5 seconds.
  for (int attempt = 0; attempt < 500 && status == CFI_OPERATION_FAILED; ++attempt) {
    status = forget(process_id);
    if (status == CFI_OPERATION_FAILED) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(PROC__children, nullptr);
  int termination = 0;
  // ECHILD shows that the ended child was collected as well as dropped from the list.
  EXPECT_EQ(waitpid(process_id, &termination, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(WaitTest, AChildReapedElsewhereCountsAsFailed) {
  int32_t process_id = 0;
  int32_t exit_value = 0;
  ASSERT_EQ(start(203, helper(), &process_id, &exit_value), 0);
  int termination = 0;
  // Collects the child behind the module's back. Its exit code 0 can then no longer be learnt, so
  // the module's own wait reports a failure.
  ASSERT_EQ(waitpid(process_id, &termination, 0), process_id);
  ASSERT_TRUE(WIFEXITED(termination) && WEXITSTATUS(termination) == 0);
  EXPECT_EQ(wait_status(process_id, &exit_value), 0);
  EXPECT_EQ(exit_value, PROC_EXIT_FAILURE);
}

}  // namespace
