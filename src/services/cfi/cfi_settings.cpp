// Queries and changes of the file layer's settings, the privilege check and the
// entry debug hook.
#include <cstring>

#include "services/cfi/cfi_layer.h"
#include "services/ud/ud.h"

namespace {

// Reads and writes single settings of cfiCom by item number, and passes OS matters on to the OS
// layer. fm1920_ hands items it does not know to udQuery, while fm1921_ rejects them. fm1940_
// stores the routine number that CFI__debug_hook later compares with its caller's, so it decides
// which routine stops at its hook. None of these routines checks whether the layer has been
// started.
constexpr int32_t ITEM_MODULUS = 1000;
constexpr int32_t ROUTINE_QUERY = 1920;
constexpr int32_t PRIVILEGE_COUNT = 16;

enum Item : int32_t {
  ITEM_INIT_MODE = 10,
  ITEM_FIRST_NAME = 12,
  ITEM_SETTING13 = 13,
  ITEM_STORED_SPEC = 15,
  ITEM_OS_SETUP = 18,
  ITEM_FLAG19 = 19,
  ITEM_ACCEPTED20 = 20,
  ITEM_ACCEPTED22 = 22,
  ITEM_LETTER_CASE = 23,
};

// Exactly one mode must be given; zero or a combination of modes is refused.
bool is_letter_case_mode(int32_t mode) {
  return mode == CFI_FLAG_UPPER || mode == CFI_FLAG_LOWER || mode == CFI_FLAG_HINAME ||
         mode == CFI_FLAG_LONAME;
}

// Copied bytewise, because an untyped pointer promises no alignment for an int32.
int32_t as_int(const void* value) {
  int32_t n;
  std::memcpy(&n, value, sizeof n);
  return n;
}

void put_int(void* value, int32_t n) { std::memcpy(value, &n, sizeof n); }

}  // namespace

bool CFI__debug_hook(int32_t routine, int32_t* status) {
  // udDebug runs only when the routine number matches; otherwise status stays untouched.
  return cfiCom.debug_routine == routine && udDebug(status) != 0;
}

void fm1920_(const int32_t* item, void* value, int32_t* status) {
  if (CFI__debug_hook(ROUTINE_QUERY, status)) return;
  // Thousands are dropped, so 1013 asks for item 13. The remainder keeps its sign, so a negative
  // item falls through to udQuery.
  const int32_t which = *item % ITEM_MODULUS;
  *status = 0;
  switch (which) {
    case ITEM_INIT_MODE: put_int(value, cfiCom.init_mode); break;
    case ITEM_SETTING13: put_int(value, cfiCom.setting13); break;
    // The caller's buffer must hold all CFI_SPEC_BYTES bytes, however short the stored
    // specification is.
    case ITEM_STORED_SPEC: std::memcpy(value, &cfiCom.stored_spec, CFI_SPEC_BYTES); break;
    case ITEM_LETTER_CASE: put_int(value, cfiCom.flags & CFI_FLAG_CASE_BITS); break;
    default: *status = udQuery(which, value); break;
  }
}

void fm1921_(const int32_t* item, const void* value, int32_t* status) {
  *status = 0;
  // The item is taken whole here: 1013 is a bad parameter, not item 13.
  switch (*item) {
    case ITEM_FIRST_NAME: std::memcpy(&cfiCom.names[0], value, sizeof cfiCom.names[0]); break;
    // Narrowed to 16 bits, so only values in the int16 range come back unchanged from fm1920_.
    case ITEM_SETTING13: cfiCom.setting13 = static_cast<int16_t>(as_int(value)); break;
    case ITEM_STORED_SPEC: std::memcpy(&cfiCom.stored_spec, value, CFI_SPEC_BYTES); break;
    case ITEM_OS_SETUP: *status = udSetup(); break;
    case ITEM_FLAG19: cfiCom.flags |= CFI_FLAG_ITEM19; break;
    // Both items report success and change nothing; value is not read.
    case ITEM_ACCEPTED20:
    case ITEM_ACCEPTED22: break;
    case ITEM_LETTER_CASE: {
      const int32_t mode = as_int(value);
      if (!is_letter_case_mode(mode)) {
        *status = CFI_BAD_PARAMETER;
        break;
      }
      // The old case bits are cleared first, so one mode replaces another and the remaining flags
      // stay as they are.
      cfiCom.flags = static_cast<int16_t>((cfiCom.flags & ~CFI_FLAG_CASE_BITS) | mode);
      break;
    }
    default: *status = CFI_BAD_PARAMETER; break;
  }
}

void fm1925_(const int32_t* number, int32_t* result) {
  // 1003 asks for privilege 3. Results outside 0 to 15, negative ones included, answer 0 without
  // asking the OS layer.
  const int32_t privilege = *number % ITEM_MODULUS;
  *result = (privilege >= 0 && privilege < PRIVILEGE_COUNT) ? udChkPriv(privilege) : 0;
}

void fm1940_(const int32_t* routine, const int32_t* sub_number) {
  cfiCom.debug_routine = static_cast<int16_t>(*routine);
  cfiCom.debug_sub_number = static_cast<int16_t>(*sub_number);
}
