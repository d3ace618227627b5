// The family's batch-queue operations, which this platform has no queue for, and the
// own process id.
#include <unistd.h>

#include "services/cfi/cfi.h"
#include "services/proc/proc_internal.h"

void fm2342_(const int32_t* /*job*/, int32_t* status) { *status = CFI_OPERATION_FAILED; }

void fm2360_(const int32_t* /*ignored*/, int32_t* status) { *status = 1; }

void fm2361_(const CMSG* name, int32_t* status) { *status = PROC__check_file(name); }

void fm2370_(int32_t* process_id, int32_t* status) {
  *process_id = static_cast<int32_t>(getpid());
  *status = 0;
}
