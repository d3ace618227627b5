// File management: existence, delete, purge, rename, directories, reservations.
#include "services/cfi/cfi_dir.h"

void fm1510_(const CMSG*, const int32_t*, int32_t* status) { *status = CFI_INVALID_REQUEST; }
