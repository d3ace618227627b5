// Return strings: a child leaves one counted string for its parent, which fetches it
// once the child has ended.
#include <unistd.h>

#include "services/proc/proc_internal.h"

void fm2350_(const CMSG* text, int32_t* status) {
  *status = PROC__write_return_file(static_cast<int32_t>(getpid()), text);
}

void fm2351_(const int32_t* process_id, CMSG* text, int32_t* status) {
  text->length = 0;
  PROC_child* child = *process_id > 0 ? PROC__find_child(*process_id) : nullptr;
  if (child == nullptr) {
    *status = PROC_NO_SUCH_CHILD;
    return;
  }
  int32_t exit_value = 0;
  const int32_t waited = fmWaitChild(child, &exit_value, false);
  if (waited < 0) {
    *status = waited;
    return;
  }
  *status = PROC__read_return_file(child->process_id, text);
}
