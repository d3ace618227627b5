// Numbered specification services: length checks and the type modulo 1000 around one
// call of the OS layer's name services each.
#include <algorithm>

#include "services/cfi/cfi.h"
#include "services/cfi/cfi_layer.h"
#include "services/names/cfi_names.h"
#include "services/ud/ud.h"

namespace {

constexpr int32_t TYPE_MODULUS = 1000;

int32_t plain_type(const int32_t* type) { return *type % TYPE_MODULUS; }

bool longer_than(const CMSG* text, int32_t limit) { return text->length < 0 || text->length > limit; }

// The common head of the routines taking one specification: the hook, then the
// specification's length. True when the routine goes on.
bool enter(int32_t routine, const CMSG* spec, int32_t* status) {
  if (CFI__debug_hook(routine, status)) return false;
  if (longer_than(spec, L_SPEC)) {
    *status = CFI_FILESPEC_TOO_LONG;
    return false;
  }
  return true;
}

void validate(int32_t routine, const CMSG* spec, const int32_t* type, int32_t kind, int32_t* status) {
  if (enter(routine, spec, status)) *status = udValid(spec, plain_type(type), kind);
}

}  // namespace

void fm1800_(const CMSG* spec, const int32_t* type, int32_t* status) {
  validate(1800, spec, type, 0, status);
}

void fm1801_(const CMSG* spec, const int32_t* type, int32_t* status) {
  validate(1801, spec, type, 1, status);
}

void fm1802_(const CMSG* spec, const int32_t* type, int32_t* status) {
  validate(1802, spec, type, 2, status);
}

bool CFI_is_name_component(const CMSG* name, int32_t type) {
  if (name->length < 1 || name->length > UD_NAME_MAX) return false;
  if (std::find(name->text, name->text + name->length, '/') != name->text + name->length) return false;
  int32_t status = 0;
  fm1800_(name, &type, &status);
  return status >= 0;
}

void fm1810_(const CMSG* spec, const int32_t* type, int32_t* file_type, int32_t* status) {
  if (!enter(1810, spec, status)) return;
  const int32_t result = udGetType(spec, plain_type(type));
  if (result < 0) {
    *status = result;
    return;
  }
  *file_type = result;
  *status = 0;
}

// The name is built from the login name, a per-process seed and a counter, so another
// process can foresee it: callers create the file exclusively (access 2 or 7), as the
// OS layer does, and never open an existing file under such a name.
void fm1811_(CMSG* name, int32_t* status) {
  if (CFI__debug_hook(1811, status)) return;
  *status = udUnique(name);
}

void fm1820_(const CMSG* spec, const int32_t* type, CMSG* full, int32_t* status) {
  if (enter(1820, spec, status)) *status = udExpand(spec, plain_type(type), full);
}

void fm1821_(const CMSG* spec, const int32_t* type, CMSG* full, int32_t* status) {
  if (!enter(1821, spec, status)) return;
  const int32_t result = udExpand(spec, plain_type(type), full);
  *status = result < 0 ? result : 0;
}

void fm1830_(const CMSG* spec, const int32_t* type, CMSG* result, int32_t* status) {
  if (enter(1830, spec, status)) *status = udExten(spec, plain_type(type), result);
}

void fm1831_(const CMSG* spec, const int32_t* type, CMSG* result, int32_t* status) {
  if (enter(1831, spec, status)) *status = udNoexten(spec, plain_type(type), result);
}

void fm1840_(const CMSG* name, const int32_t* type, CMSG* result, int32_t* status) {
  if (CFI__debug_hook(1840, status)) return;
  if (longer_than(name, UD_NAME_MAX)) {
    *status = CFI_FILESPEC_TOO_LONG;
    return;
  }
  CMSG component = *name;
  *status = udGlobl(&component, plain_type(type), result);
}

void fm1850_(const CMSG* spec, const int32_t* type, CMSG* name, int32_t* status) {
  if (enter(1850, spec, status)) *status = udSimple(spec, plain_type(type), name);
}

void fm1860_(const CMSG* dir, const int32_t* type, const CMSG* name, CMSG* result, int32_t* status) {
  if (!enter(1860, dir, status)) return;
  if (longer_than(name, UD_NAME_MAX)) {
    *status = CFI_NAME_TOO_LONG;
    return;
  }
  CMSG component = *name;
  *status = udMerge(dir, plain_type(type), &component, result);
}

void fm1861_(const CMSG* spec, const int32_t* type, CMSG* dir, CMSG* name, int32_t* status) {
  if (enter(1861, spec, status)) *status = udSplit(spec, plain_type(type), dir, name);
}
