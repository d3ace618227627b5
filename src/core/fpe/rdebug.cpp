// Debug tokens: an inert registry. Nothing is ever registered.

#include "core/fpe/rdebug.h"

#include "core/error/error.h"

namespace {

// Setters discard their arguments and queries return constants, so no state is kept and call order
// does not matter.
constexpr int32_t hash_debug_answer = -7;

}  // namespace

void RDEBUG_init_module() {}

void RDEBUG_init_debug_flags(const char*) {}

void RDEBUG_register_token(const char*) {}

void RDEBUG_set_flag(const char*, int32_t) {}

int32_t RDEBUG_ask_flag(const char*, int32_t) { return RDEBUG_UNKNOWN_TOKEN; }

int32_t RDEBUG_get_list(RDEBUG_token_list** list, int32_t) {
  // Tested before the store below, which would otherwise write through a null address.
  if (list == nullptr) ERROR_internal(__FILE__, __LINE__, "Null list passed to RDEBUG module");
  *list = nullptr;
  return 0;
}

void RDEBUG_free_list(RDEBUG_token_list*) {}

int32_t RDEBUG_ask_hash_debug() { return hash_debug_answer; }
