// Making, measuring, joining and cutting strings of the text module.

#include <algorithm>
#include <cstring>

#include "core/error/error.h"
#include "core/text/text.h"
#include "core/text/text_internal.h"

namespace {

// Makes, measures, joins and cuts zero-terminated strings, counting each byte as one character.
// Null measures as length 0, so copying or joining it works as with an empty string. New strings
// belong to the caller, and TEXT_append also frees its first argument once the joined string is
// complete.
bool is_ascii_byte(char byte) { return static_cast<unsigned char>(byte) < 128; }

}  // namespace

char* TEXT_init_string(const char* string) {
  if (string == nullptr) return TEXT__new_string("", 0);
  // A raise does not return, so report the first dropped byte before allocating.
  if (TEXT__raising()) {
    for (const char* p = string; *p != '\0'; ++p) {
      if (!is_ascii_byte(*p)) {
        ERROR_raise(__FILE__, __LINE__, TEXT_INVALID_LEAD_BYTE, "Invalid character 0x%x\n",
                    static_cast<unsigned>(static_cast<unsigned char>(*p)));
      }
    }
  }
  const int32_t length = TEXT_strlen(string);
  // Sized for the whole input, since dropping bytes can only shorten it: 3 bytes with one above
  // 127 get a block of 4, of which 3 are used.
  char* copy = TEXT__alloc_string(length);
  if (copy == nullptr) return nullptr;
  char* end = std::copy_if(string, string + length, copy, is_ascii_byte);
  *end = '\0';
  return copy;
}

char* TEXT_copy(const char* string) { return TEXT__new_string(string, TEXT_strlen(string)); }

int32_t TEXT_strlen(const char* string) {
  return string == nullptr ? 0 : static_cast<int32_t>(std::strlen(string));
}

int32_t TEXT_count_characters(const char* string) { return TEXT_strlen(string); }

char* TEXT_append(char* a, const char* b) {
  const int64_t length_a = TEXT_strlen(a);
  const int64_t length_b = TEXT_strlen(b);
  // The 64-bit sum cannot wrap, and staying below INT32_MAX leaves room for the zero. When this or
  // the allocation below fails, a is not freed and is still the caller's.
  if (length_a + length_b >= INT32_MAX) return nullptr;
  char* joined = TEXT__alloc_string(static_cast<int32_t>(length_a + length_b));
  if (joined == nullptr) return nullptr;
  if (length_a > 0) std::memcpy(joined, a, static_cast<size_t>(length_a));
  if (length_b > 0) std::memcpy(joined + length_a, b, static_cast<size_t>(length_b));
  // Freed only after both copies, so b may be a itself or point into it.
  TEXT_free(a);
  return joined;
}

int32_t TEXT_truncate(char** out, const char* string, int32_t n) {
  if (n < 1 && TEXT__raising()) {
    ERROR_internal(__FILE__, __LINE__, "Zero or Negative count passed to TEXT_truncate\n");
  }
  if (n < 1 || string == nullptr) {
    *out = TEXT__new_string("", 0);
    return 0;
  }
  // At most n bytes are looked at, so string needs no zero within them. "abc" with n at 5 gives 3.
  const int32_t length = static_cast<int32_t>(strnlen(string, static_cast<size_t>(n)));
  *out = TEXT__new_string(string, length);
  return length;
}

bool TEXT_extract_characters(char** out, const char* string, int32_t start, int32_t n) {
  *out = nullptr;
  if (string == nullptr || start < 0 || n < 0) return false;
  // Only the bytes up to start + n are looked at, so a long string costs nothing.
  const int64_t wanted = static_cast<int64_t>(start) + n;
  // Too few bytes is a failure, not a shorter result: start 2 and n 3 need 5 bytes, so "abcd"
  // gives false. Start 4 and n 0 on it give an empty string.
  if (static_cast<int64_t>(strnlen(string, static_cast<size_t>(wanted))) < wanted) return false;
  *out = TEXT__new_string(string + start, n);
  return *out != nullptr;
}

const char* TEXT_skip_characters(const char* string, int32_t n) {
  if (string == nullptr) return nullptr;
  // A negative n skips nothing, and a large one stops at the terminating zero, so the result stays
  // inside the string.
  return string + strnlen(string, static_cast<size_t>(std::max(n, 0)));
}

int32_t TEXT_null_terminate(int32_t n, char* buffer) {
  if (buffer == nullptr) return n;
  const int32_t position = std::max(n, 0);
  // The buffer must hold at least n + 1 bytes, as its size is not known here.
  buffer[position] = '\0';
  return position;
}
