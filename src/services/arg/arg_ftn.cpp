// By-reference forms of the argument queries: results copied into counted strings,
// failures returned as statuses.

#include <algorithm>
#include <cstring>

#include "services/arg/arg.h"

namespace {

// Copies text into value: whole when it has at most whole_limit characters (status
// 0), else its first maximum - 1 characters (ARG_BUFFER_TOO_SMALL). Both limits are
// held to the counted string's room.
int32_t copy_bounded(const char* text, int64_t whole_limit, int64_t maximum, CMSG* value) {
  const auto room = [](int64_t limit) {
    return static_cast<size_t>(std::clamp<int64_t>(limit, 0, L_SPEC));
  };
  const size_t length = std::strlen(text);
  const bool whole = length <= room(whole_limit);
  const size_t kept = whole ? length : room(maximum - 1);
  std::memcpy(value->text, text, kept);
  value->length = static_cast<int32_t>(kept);
  return whole ? 0 : ARG_BUFFER_TOO_SMALL;
}

}  // namespace

int32_t arg_ftn_get_count_() { return ARG_get_count(); }

int32_t arg_ftn_get_switch_(const CMSG* name, const int32_t* minimum, const int32_t* maximum,
                            CMSG* value) {
  char name_text[L_SPEC + 1];
  const int32_t name_length = CMSG_bounded_length(*name);
  std::memcpy(name_text, name->text, static_cast<size_t>(name_length));
  name_text[name_length] = '\0';

  int32_t status;
  const char* found = ARG_get_switch(name_text, *minimum, &status);
  value->length = 0;
  if (found == nullptr) return status;
  return copy_bounded(found, *maximum, *maximum, value);
}

int32_t arg_ftn_get_argument_(const int32_t* n, const int32_t* maximum, CMSG* value) {
  const char* found = ARG_get_argument(*n);
  value->length = 0;
  if (found == nullptr) return ARG_ARGUMENT_NOT_FOUND;
  // A word of maximum characters is cut too: the caller's field keeps one byte spare.
  return copy_bounded(found, int64_t{*maximum} - 1, *maximum, value);
}

void arg__ftn_getarg_(const int32_t* n, const int32_t* maximum, CMSG* value) {
  getarg_(n, value->text, std::clamp(*maximum, 0, L_SPEC));
}
