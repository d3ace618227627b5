// Counted strings: the module's start-up and the converters for zero-terminated
// strings.

#include "services/cmsg/cmsg.h"

#include <cstring>

#include "core/error/error.h"

namespace {

bool module_started = false;

constexpr ERROR_decode_entry cmsg_error_texts[] = {
    {CMSG_SOURCE_NULL, "Source pointer points to NULL"},
    {CMSG_DESTINATION_NULL, "destination pointer points to NULL"},
    {CMSG_INPUT_TOO_LONG, "The input string is longer then L_SPEC"},
    {CMSG_SOURCE_CORRUPT, "The source CMSG struct is corrupt"},
    {0, nullptr},
};

}  // namespace

void CMSG_init_module() {
  if (module_started) return;
  module_started = true;
  CMSG__register_decoder();
}

void CMSG__register_decoder() {
  ERROR_register_decoder_fn(CMSG_ERROR_BASE, CMSG_ERROR_COUNT, ERROR_decode_in_table, cmsg_error_texts);
}

void CMSG__reset_module() { module_started = false; }

int32_t CMSG_convert_c_to_cmsg(const char* source, CMSG* destination) {
  if (source == nullptr) return CMSG_SOURCE_NULL;
  if (destination == nullptr) return CMSG_DESTINATION_NULL;
  // Look no further than one character past the limit: the source may be long.
  const std::size_t length = strnlen(source, L_SPEC + 1);
  if (length > static_cast<std::size_t>(L_SPEC)) return CMSG_INPUT_TOO_LONG;
  std::memcpy(destination->text, source, length + 1);
  destination->length = static_cast<int32_t>(length);
  return 0;
}

int32_t CMSG_convert_cmsg_to_c(const CMSG* source, char* destination) {
  if (source == nullptr) return CMSG_SOURCE_NULL;
  if (destination == nullptr) return CMSG_DESTINATION_NULL;
  // Taken as unsigned, a negative length is above the limit as well.
  if (static_cast<uint32_t>(source->length) > static_cast<uint32_t>(L_SPEC)) {
    return CMSG_SOURCE_CORRUPT;
  }
  std::memcpy(destination, source->text, static_cast<std::size_t>(source->length));
  destination[source->length] = '\0';
  return 0;
}
