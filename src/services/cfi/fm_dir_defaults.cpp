// Default directories: asked and changed.
#include "services/cfi/cfi_dir.h"

// Both routines answer CFI_INVALID_REQUEST; fm1600_ also empties the caller's spec.
void fm1600_(const int32_t*, CMSG* spec, int32_t* status) {
  spec->length = 0;
  *status = CFI_INVALID_REQUEST;
}
void fm1610_(const int32_t*, const CMSG*, int32_t* status) { *status = CFI_INVALID_REQUEST; }
