// The text module's start-up, error texts, raising switch and string maker.

#include <cstring>

#include "core/error/error.h"
#include "core/mem/sm.h"
#include "core/text/text.h"
#include "core/text/text_internal.h"

namespace {

// Registers the module's error texts, holds the switch that says whether its routines raise
// errors, and makes and frees its strings. New strings get their block from TEXT__alloc_string, so
// they end in a zero and go back through TEXT_free.
const ERROR_decode_entry text_error_texts[] = {
    {TEXT_NO_TRANSLATION, "No translation exists for the given character"},
    {TEXT_INVALID_LEAD_BYTE, "Lead byte is invalid for UTF-8 character"},
    {TEXT_LEAD_BYTE_TOO_LONG, "Lead byte indicates UTF-8 character with more than 3 bytes"},
    {TEXT_NOT_ASCII, "Tried to replace non-ascii character with ascii character\n"},
    {TEXT_LOCALE_UNSUPPORTED, "The current locale is not yet supported by Tessarimath\n"},
    {TEXT_BUFFER_OVERWRITTEN, "A buffer was overwritten by the TEXT module\n"},
    {TEXT_NULL_POINTER, "A NULL pointer was passed to the TEXT module\n"},
    {TEXT_EXTRACT_PAST_END, "Tried to extract past the end of a string\n"},
    {0, nullptr},
};

bool text_module_started = false;
bool text_raising = false;

}  // namespace

void TEXT_init_module() {
  // A repeated start-up returns here, so the decoder is registered once.
  if (text_module_started) return;
  text_module_started = true;
  ERROR_register_decoder_fn(TEXT_ERROR_BASE, TEXT_ERROR_COUNT, ERROR_decode_in_table, text_error_texts);
}

bool TEXT_error_raise_error(bool raise) {
  const bool previous = text_raising;
  text_raising = raise;
  // The old setting is handed back so that a caller can restore it later.
  return previous;
}

bool TEXT__raising() { return text_raising; }

char* TEXT__alloc_string(int32_t n) {
  // The extra byte holds the zero, so n must be below INT32_MAX or n + 1 overflows.
  char* string = static_cast<char*>(SM_alloc_persistent(n + 1));
  if (string != nullptr) string[n] = '\0';
  return string;
}

char* TEXT__new_string(const char* bytes, int32_t n) {
  char* string = TEXT__alloc_string(n);
  // With n at 0 bytes is not touched, which lets TEXT_copy pass a null string and get an empty
  // one.
  if (string != nullptr && n > 0) std::memcpy(string, bytes, static_cast<size_t>(n));
  return string;
}

void TEXT_free(char* string) { SM_free(string); }
