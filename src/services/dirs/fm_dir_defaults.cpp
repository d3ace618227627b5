// Default directories: 1 current, 2 first library, 3 second library.
#include "services/dirs/cfi_dir.h"
#include "services/cfi/cfi_layer.h"
#include "services/ud/ud.h"

namespace {

// The default-directory number of an index, or 0 when it names none.
int32_t default_number(const int32_t* index) {
  const int32_t number = *index % CFI_TYPE_MODULUS;
  return (number >= UD_DEF_CURRENT && number <= UD_DEF_LIBRARY2) ? number : 0;
}

}  // namespace

void fm1600_(const int32_t* index, CMSG* spec, int32_t* status) {
  if (CFI__debug_hook(1600, status)) return;
  const int32_t number = default_number(index);
  *status = number == 0 ? CFI_BAD_PARAMETER : udGetDef(number, spec);
}

// Setting the current directory changes the process's working directory too.
void fm1610_(const int32_t* index, const CMSG* spec, int32_t* status) {
  if (!CFI__enter_file_routine(1610, spec, CFI_FILESPEC_TOO_LONG, status)) return;
  const int32_t number = default_number(index);
  *status = number == 0 ? CFI_BAD_PARAMETER : udSetDef(number, spec);
}
