// File management: existence, deletion, purging, renaming, directory creation and
// reservations, each one call of the OS layer with the type modulo 1000.
#include <cstring>

#include "services/dirs/cfi_dir.h"
#include "services/cfi/cfi_layer.h"
#include "services/names/cfi_names.h"
#include "services/ud/ud.h"

namespace {

using FileOperation = int32_t (*)(const CMSG* spec, int32_t type);

void run(int32_t routine, const CMSG* spec, const int32_t* type, FileOperation operation,
         int32_t* status) {
  if (CFI__enter_file_routine(routine, spec, CFI_FILESPEC_TOO_LONG, status)) {
    *status = operation(spec, *type % CFI_TYPE_MODULUS);
  }
}

bool is_specification(const CMSG* name) {
  return std::memchr(name->text, '/', static_cast<size_t>(CMSG_bounded_length(*name))) != nullptr;
}

}  // namespace

bool CFI__enter_file_routine(int32_t routine, const CMSG* spec, int32_t too_long, int32_t* status) {
  if (CFI__debug_hook(routine, status)) return false;
  if (spec->length < 0 || spec->length > L_SPEC) {
    *status = too_long;
    return false;
  }
  return true;
}

void fm1500_(const CMSG* spec, const int32_t* type, int32_t* status) {
  run(1500, spec, type, udCheck, status);
  if (*status == CFI_FILE_NOT_FOUND) *status = 1;
}

void fm1510_(const CMSG* spec, const int32_t* type, int32_t* status) {
  run(1510, spec, type, udDelete, status);
}

void fm1511_(const CMSG* spec, const int32_t* type, int32_t* status) {
  run(1511, spec, type, udPurge, status);
}

// The new name is a name component, or a whole specification when it names a
// directory; the OS layer never replaces an existing file.
void fm1520_(const CMSG* spec, const int32_t* type, const CMSG* new_name, int32_t* status) {
  if (!CFI__enter_file_routine(1520, spec, CFI_FILESPEC_TOO_LONG, status)) return;
  if (new_name->length < 0 || new_name->length > L_SPEC) {
    *status = CFI_FILESPEC_TOO_LONG;
    return;
  }
  if (new_name->length > UD_NAME_MAX && !is_specification(new_name)) {
    *status = CFI_NAME_TOO_LONG;
    return;
  }
  *status = udRename(spec, *type % CFI_TYPE_MODULUS, new_name);
}

void fm1530_(const CMSG* spec, const int32_t* /*unused*/, int32_t* status) {
  if (CFI__enter_file_routine(1530, spec, CFI_FILESPEC_TOO_LONG, status)) *status = udCreDir(spec);
}

void fm1540_(const CMSG* spec, const int32_t* type, const int32_t* /*mode*/, int32_t* status) {
  run(1540, spec, type, udReserve, status);
}

void fm1541_(const CMSG* spec, const int32_t* type, int32_t* status) {
  run(1541, spec, type, udUnreserve, status);
}
