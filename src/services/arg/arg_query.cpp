// Questions about the kept words: switch values and the words that are not switches.

#include "services/arg/arg.h"

namespace {

// A lone "-" counts as a switch, an empty word does not.
bool is_switch(const char* word) { return word[0] == '-'; }

// Only ASCII letters fold: switch names must not depend on the user's locale.
char ascii_upper(char character) {
  return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

}  // namespace

bool ARG__is_value_separator(char character) { return character == '=' || character == ':'; }

int32_t ARG_get_count() {
  int32_t count;
  char** words;
  ARG_get_argv(&count, &words);
  int32_t arguments = 0;
  for (int32_t i = 1; i < count; ++i) {
    if (!is_switch(words[i])) ++arguments;
  }
  return arguments;
}

const char* ARG_get_switch(const char* name, int32_t minimum, int32_t* status) {
  int32_t count;
  char** words;
  ARG_get_argv(&count, &words);
  // Word 0 is the program, so the search starts at 1; a null name skips the loop and ends as not
  // found.
  for (int32_t i = 1; name != nullptr && i < count; ++i) {
    if (!is_switch(words[i])) continue;
    const char* letters = words[i] + 1;
    int32_t agreed = 0;
    while (name[agreed] != '\0' && letters[agreed] != '\0' &&
           ascii_upper(name[agreed]) == ascii_upper(letters[agreed])) {
      ++agreed;
    }
    const char next = letters[agreed];
    // With name "output" and minimum 3, "-OUT=x" agrees in 3 letters and stops at "=", so it
    // matches. "-OUTX" also agrees in 3 but stops at "X", so it is passed over.
    if (agreed < minimum || (next != '\0' && !ARG__is_value_separator(next))) continue;
    if (next == '\0') {
      *status = ARG_SWITCH_WITHOUT_VALUE;
      return nullptr;
    }
    *status = 0;
    // The result points into the kept word and is not a copy. "-OUT=" gives an empty string, not
    // null.
    return letters + agreed + 1;
  }
  *status = ARG_SWITCH_NOT_FOUND;
  return nullptr;
}

const char* ARG_get_argument(int32_t n) {
  int32_t count;
  char** words;
  ARG_get_argv(&count, &words);
  if (n < 0 || count == 0) return nullptr;
  if (n == 0) return words[0];
  for (int32_t i = 1; i < count; ++i) {
    // Only words that are not switches lower n. For "prog -v a b" and n = 2, "a" leaves 1 and "b"
    // reaches 0, so "b" is returned.
    if (!is_switch(words[i]) && --n == 0) return words[i];
  }
  return nullptr;
}
