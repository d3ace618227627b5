// Formatting into a new string of the text module.

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "core/text/text.h"
#include "core/text/text_internal.h"

char* TEXT_format_string(const char* format, ...) {
  if (format == nullptr) return nullptr;
  va_list args;
  va_start(args, format);
  va_list sizing;
  va_copy(sizing, args);
  // Measuring first gives a buffer of exactly the needed size, however long.
  const int length = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  char* string = (length < 0 || length == INT32_MAX) ? nullptr : TEXT__alloc_string(length);
  if (string != nullptr) std::vsnprintf(string, static_cast<size_t>(length) + 1, format, args);
  va_end(args);
  return string;
}
