// Searching and comparing strings of the text module.

#include <cstring>

#include "core/text/text.h"

// Wraps the C library's span, search and compare routines so that null arguments get a defined
// answer.
int32_t TEXT_strspn(const char* string, const char* set) {
  if (string == nullptr || set == nullptr) return 0;
  return static_cast<int32_t>(std::strspn(string, set));
}

int32_t TEXT_strcspn(const char* string, const char* set) {
  if (string == nullptr || set == nullptr) return 0;
  return static_cast<int32_t>(std::strcspn(string, set));
}

bool TEXT_find_string(const char** position, const char* string, const char* pattern) {
  *position = string;
  // A null pattern leaves *position at string, while a pattern that is not found sets it to null.
  if (string == nullptr || pattern == nullptr) return false;
  *position = std::strstr(string, pattern);
  return *position != nullptr;
}

int TEXT_strcmp(const char* a, const char* b) {
  // Null sorts before every string, even an empty one: null against "" gives 0 - 1 = -1, and two
  // nulls give 0.
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  // strcmp compares the bytes as unsigned char.
  const int order = std::strcmp(a, b);
  return (order > 0) - (order < 0);
}
