// The argument list of the next child: each slot becomes one word of its argv.
#include <cstring>

#include "services/cfi/cfi.h"
#include "services/proc/proc_internal.h"

PROC__argument_list PROC__arguments{{}, 1};

namespace {

// Room of a slot in characters, less the terminating zero.
constexpr int32_t SLOT_TEXT_ROOM = PROC_SLOT_SIZE - 1;

bool valid_length(const CMSG* text, int32_t limit) { return text->length >= 0 && text->length <= limit; }

// A zero byte would cut the argument short in the child.
bool has_zero_byte(const CMSG* text) {
  return std::memchr(text->text, '\0', static_cast<size_t>(text->length)) != nullptr;
}

// The next free slot, or null when all 127 argument slots are taken.
char* next_slot() {
  if (PROC__arguments.count >= PROC_SLOT_COUNT) return nullptr;
  return PROC__arguments.slots[PROC__arguments.count];
}

char* append_text(char* out, const CMSG* text) {
  std::memcpy(out, text->text, static_cast<size_t>(text->length));
  return out + text->length;
}

}  // namespace

void fm2310_(int32_t* status) {
  PROC__arguments.count = 1;
  *status = 0;
}

void fm2320_(const int32_t* /*ignored*/, const CMSG* text, int32_t* status) {
  char* slot = next_slot();
  if (slot == nullptr || !valid_length(text, PROC_ARGUMENT_MAX) || has_zero_byte(text)) {
    *status = CFI_BAD_PARAMETER;
    return;
  }
  *append_text(slot, text) = '\0';
  ++PROC__arguments.count;
  *status = 0;
}

void fm2330_(const CMSG* key, const CMSG* value, int32_t* status) {
  char* slot = next_slot();
  const bool fits = valid_length(key, SLOT_TEXT_ROOM) && valid_length(value, SLOT_TEXT_ROOM) &&
                    key->length + value->length + 3 <= PROC_SLOT_SIZE;
  if (slot == nullptr || !fits || has_zero_byte(key) || has_zero_byte(value)) {
    *status = CFI_BAD_PARAMETER;
    return;
  }
  char* out = slot;
  *out++ = '-';
  out = append_text(out, key);
  if (value->length > 0) {
    *out++ = ':';
    out = append_text(out, value);
  }
  *out = '\0';
  ++PROC__arguments.count;
  *status = 0;
}
