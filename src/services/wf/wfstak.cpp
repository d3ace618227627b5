// The work-file stack: raw values in one buffer of the storage manager.
#include "services/wf/wfstak.h"

#include <cstring>

#include "core/error/error.h"
#include "core/mem/sm.h"

namespace {

// The bytes from base to top are in use and those from top to end are free; end is base plus
// capacity. Without a buffer all fields are zero.
struct WFSTAK__stack {
  int32_t capacity;
  char* base;
  char* top;
  char* end;
};

// Starts zeroed, so a push without wfstak_create finds no free bytes and allocates the buffer
// through wfstak__grow.
WFSTAK__stack wfstak__stack;

constexpr int32_t WFSTAK__WORD = 4;

// Byte count of n values of a given size, refused when it does not fit in int32.
int32_t WFSTAK__bytes(int32_t n, int32_t size) {
  // Zero and negative counts give no bytes. For 8-byte values, 268435455 still fit, while
  // 268435456 make 2^31 bytes and are refused.
  const int64_t bytes = n <= 0 ? 0 : int64_t{n} * size;
  if (bytes > INT32_MAX)
    ERROR_internal(__FILE__, __LINE__, "Stack push or pop of %d values is too large", n);
  return static_cast<int32_t>(bytes);
}

// A string's n bytes take whole words.
int32_t WFSTAK__padded(int32_t n) {
  // 5 bytes take (5 + 3) / 4 = 2 words, so 8 bytes on the stack.
  return WFSTAK__bytes(static_cast<int32_t>((int64_t{n} + WFSTAK__WORD - 1) / WFSTAK__WORD),
                       WFSTAK__WORD);
}

// Needs copied <= stored. The difference is a string's padding, which is skipped and not cleared.
void WFSTAK__push(const void* bytes, int32_t copied, int32_t stored) {
  if (stored == 0) return;
  WFSTAK__stack& s = wfstak__stack;
  const int32_t free_bytes = static_cast<int32_t>(s.end - s.top);
  // Growing may move the buffer, so s.top is used only after this.
  if (free_bytes < stored) wfstak__grow(free_bytes, stored);
  std::memcpy(s.top, bytes, static_cast<size_t>(copied));
  s.top += stored;
}

void WFSTAK__pop(void* bytes, int32_t delivered, int32_t stored, const char* kind) {
  WFSTAK__stack& s = wfstak__stack;
  // An empty pop also raises when there is no buffer, although an empty push is accepted then.
  if (s.base == nullptr || s.top - s.base < stored)
    ERROR_internal(__FILE__, __LINE__, "No entries on stack to pop %s from", kind);
  // Top steps back over the padding too and lands on the first byte of the value, so arrays come
  // back in the order they were pushed. The buffer does not shrink.
  s.top -= stored;
  std::memcpy(bytes, s.top, static_cast<size_t>(delivered));
}

}  // namespace

void wfstak_destroy() {
  SM_free(wfstak__stack.base);
  wfstak__stack = WFSTAK__stack{};
}

// Drops whatever an existing stack holds and starts with one step of 4096 bytes.
void wfstak_create() {
  wfstak_destroy();
  wfstak__grow(0, WFSTAK_STEP);
}

void wfstak__grow(int32_t free_bytes, int32_t needed) {
  WFSTAK__stack& s = wfstak__stack;
  const int64_t shortfall = int64_t{needed} - free_bytes;
  int64_t steps = shortfall / WFSTAK_STEP;
  // A part step counts as a whole one: 5000 bytes needed with 100 free lack 4900, which takes two
  // steps, or 8192 more bytes.
  if (shortfall % WFSTAK_STEP != 0 || steps == 0) ++steps;
  const int64_t capacity = s.capacity + steps * WFSTAK_STEP;
  if (capacity > INT32_MAX)
    ERROR_internal(__FILE__, __LINE__, "Stack of %lld bytes is too large",
                   static_cast<long long>(capacity));
  // Taken as a distance before the reallocation, because top would point into the old buffer if
  // the block moves.
  const int64_t depth = s.top - s.base;
  char* base = static_cast<char*>(SM_realloc_persistent(s.base, static_cast<int32_t>(capacity)));
  if (base == nullptr)
    ERROR_internal(__FILE__, __LINE__, "No memory for a stack of %lld bytes",
                   static_cast<long long>(capacity));
  s.capacity = static_cast<int32_t>(capacity);
  s.base = base;
  s.top = base + depth;
  s.end = base + capacity;
}

int32_t wfstak_ask_capacity() { return wfstak__stack.capacity; }
// Includes the padding of strings.
int32_t wfstak_ask_depth() { return static_cast<int32_t>(wfstak__stack.top - wfstak__stack.base); }

void wfstak_push_int(const int32_t* value) { WFSTAK__push(value, sizeof *value, sizeof *value); }
void wfstak_push_real(const double* value) { WFSTAK__push(value, sizeof *value, sizeof *value); }
int32_t wfstak_push_string(const int32_t* n, const char* bytes) {
  const int32_t stored = WFSTAK__padded(*n);
  WFSTAK__push(bytes, *n > 0 ? *n : 0, stored);
  return stored;
}
void wfstak_push_ints(const int32_t* n, const int32_t* values) {
  const int32_t bytes = WFSTAK__bytes(*n, sizeof *values);
  WFSTAK__push(values, bytes, bytes);
}
void wfstak_push_reals(const int32_t* n, const double* values) {
  const int32_t bytes = WFSTAK__bytes(*n, sizeof *values);
  WFSTAK__push(values, bytes, bytes);
}
void wfstak_push_entities(const int32_t* n, const int32_t* values) { wfstak_push_ints(n, values); }

void wfstak_pop_int(int32_t* value) { WFSTAK__pop(value, sizeof *value, sizeof *value, "integer"); }
void wfstak_pop_real(double* value) { WFSTAK__pop(value, sizeof *value, sizeof *value, "real"); }
void wfstak_pop_string(const int32_t* n, char* bytes) {
  // Takes the same n as the push, not the padded size it returned; the padding is worked out again
  // here.
  WFSTAK__pop(bytes, *n > 0 ? *n : 0, WFSTAK__padded(*n), "KO string");
}
void wfstak_pop_ints(const int32_t* n, int32_t* values) {
  const int32_t bytes = WFSTAK__bytes(*n, sizeof *values);
  WFSTAK__pop(values, bytes, bytes, "integer array");
}
void wfstak_pop_reals(const int32_t* n, double* values) {
  const int32_t bytes = WFSTAK__bytes(*n, sizeof *values);
  WFSTAK__pop(values, bytes, bytes, "real array");
}
// Same layout as the integer pop; only the kind named in the error message differs.
void wfstak_pop_entities(const int32_t* n, int32_t* values) {
  const int32_t bytes = WFSTAK__bytes(*n, sizeof *values);
  WFSTAK__pop(values, bytes, bytes, "entity array");
}
