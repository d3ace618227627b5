// Recorded children: waiting for them, polling them and forgetting finished ones.
// Each wait names its child's process id, so children started elsewhere in the
// process are never reaped here.
#include <sys/wait.h>

#include <cerrno>

#include "core/mem/sm.h"
#include "services/cfi/cfi.h"
#include "services/proc/proc_internal.h"
#include "services/ud/ud.h"

PROC_child* PROC__children = nullptr;

namespace {

int32_t exit_value_of(int32_t termination_status) {
  const bool succeeded = termination_status != PROC_UNKNOWN_TERMINATION &&
                         WIFEXITED(termination_status) && WEXITSTATUS(termination_status) == 0;
  return succeeded ? PROC_EXIT_SUCCESS : PROC_EXIT_FAILURE;
}

// Waits for (or polls) the recorded child with that id, or every running one for 0.
// Result: how many of them still run (polling only), or the first negative result.
int32_t wait_recorded(int32_t process_id, int32_t* exit_value, bool poll) {
  if (process_id < 0) return PROC_NO_SUCH_CHILD;
  if (process_id > 0) {
    PROC_child* child = PROC__find_child(process_id);
    return child == nullptr ? PROC_NO_SUCH_CHILD : fmWaitChild(child, exit_value, poll);
  }
  int32_t still_running = 0;
  for (PROC_child* child = PROC__children; child != nullptr; child = child->next) {
    if (!child->running) continue;
    const int32_t result = fmWaitChild(child, exit_value, poll);
    if (result < 0) return result;
    still_running += result;
  }
  return still_running;
}

void unlink_child(PROC_child* child) {
  for (PROC_child** link = &PROC__children; *link != nullptr; link = &(*link)->next) {
    if (*link == child) {
      *link = child->next;
      SM_free(child);
      return;
    }
  }
}

}  // namespace

PROC_child* PROC__find_child(int32_t process_id) {
  for (PROC_child* child = PROC__children; child != nullptr; child = child->next) {
    if (child->process_id == process_id) return child;
  }
  return nullptr;
}

void PROC__forget_children() {
  while (PROC__children != nullptr) unlink_child(PROC__children);
}

int32_t fmWaitChild(PROC_child* child, int32_t* exit_value, bool poll) {
  if (child->running) {
    int termination = 0;
    pid_t waited = 0;
    do {
      waited = waitpid(child->process_id, &termination, poll ? WNOHANG : 0);
    } while (waited < 0 && errno == EINTR);
    if (waited == 0) return 1;
    if (waited < 0 && errno != ECHILD) return udSysErr(-1);
    child->termination_status = waited < 0 ? PROC_UNKNOWN_TERMINATION : termination;
    child->running = 0;
  }
  *exit_value = exit_value_of(child->termination_status);
  return 0;
}

int32_t PROC_ask_termination_status(int32_t process_id) {
  const PROC_child* child = process_id > 0 ? PROC__find_child(process_id) : nullptr;
  return child == nullptr || child->running ? PROC_UNKNOWN_TERMINATION : child->termination_status;
}

void fm2340_(const int32_t* process_id, int32_t* exit_value, int32_t* status) {
  const int32_t result = wait_recorded(*process_id, exit_value, false);
  *status = result < 0 ? result : 0;
}

void fm2341_(const int32_t* process_id, int32_t* count) {
  int32_t exit_value = 0;
  *count = wait_recorded(*process_id, &exit_value, true);
}

// A child that has ended but was not yet waited for counts as finished: it is reaped
// here, so forgetting it leaves no zombie.
void fm2301_(const int32_t* process_id, int32_t* status) {
  *status = 0;
  PROC_child* child = *process_id > 0 ? PROC__find_child(*process_id) : nullptr;
  if (child == nullptr) return;
  int32_t exit_value = 0;
  const int32_t result = fmWaitChild(child, &exit_value, true);
  if (result != 0) {
    *status = result < 0 ? result : CFI_OPERATION_FAILED;
    return;
  }
  unlink_child(child);
}
