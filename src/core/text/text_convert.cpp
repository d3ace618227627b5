// Numbers, single characters and the locale form of strings of the text module.

#include <cstdlib>

#include "core/error/error.h"
#include "core/text/text.h"
#include "core/text/text_internal.h"

namespace {

// Turns strings into numbers and byte values, tests and replaces single ASCII bytes, and copies a
// string as its locale form. Null input gets a plain answer such as 0, and the two ASCII routines
// share this test for 0 to 127.
bool is_ascii_value(int32_t value) { return value >= 0 && value < 128; }

}  // namespace

int32_t TEXT_to_locale(char** out, const char* string) {
  *out = TEXT_copy(string);
  return 1;
}

int32_t TEXT_atoi(const char* string) {
  if (string == nullptr) return 0;
  // Held to the int32 range as strtol is on a platform with 32-bit long.
  const long value = std::strtol(string, nullptr, 10);
  // With a 64-bit long, "3000000000" is read whole and comes back as 2147483647.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

double TEXT_ator(const char* string) { return string == nullptr ? 0.0 : std::strtod(string, nullptr); }

int32_t TEXT_to_rune(const char* string, int32_t* n) {
  if (string == nullptr) {
    *n = 0;
    return 0;
  }
  *n = 1;
  // The cast gives byte 0xE9 as 233 even where char is signed. An empty string gives 0 with *n at
  // 1, which tells it from null.
  return static_cast<unsigned char>(*string);
}

int TEXT_is_ascii(const unsigned char* byte, int32_t* value) {
  *value = 0;
  if (byte == nullptr || !is_ascii_value(*byte)) return 0;
  *value = *byte;
  return 1;
}

bool TEXT_replace_ascii(unsigned char* byte, int32_t character) {
  if (byte == nullptr) return true;
  const char* refusal = nullptr;
  if (!is_ascii_value(character)) {
    refusal = "Tried to replace ascii character with non-ascii character\n";
  } else if (!is_ascii_value(*byte)) {
    refusal = "Tried to replace non-ascii character with ascii character\n";
  }
  if (refusal == nullptr) {
    *byte = static_cast<unsigned char>(character);
    return true;
  }
  // With raising off, the false result alone tells of the refusal, and the byte keeps its old
  // value.
  if (TEXT__raising()) ERROR_raise(__FILE__, __LINE__, TEXT_NOT_ASCII, "%s", refusal);
  return false;
}
