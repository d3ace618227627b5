// Wildcard matching of names: "*" any run of characters, "?" any one character,
// other characters equal when equal after folding to lower case.
#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

// Backtracks only to the latest "*", so the time stays bounded by the product of the
// two lengths whatever the pattern.
int32_t udMatchRange(const char* pattern, const char* pattern_end, const char* name,
                     const char* name_end) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (name < name_end) {
    if (pattern < pattern_end && *pattern == '*') {
      star = ++pattern;
      resume = name;
    } else if (pattern < pattern_end &&
               (*pattern == '?' || UD__to_lower(*pattern) == UD__to_lower(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star;
      name = ++resume;
    } else {
      return 0;
    }
  }
  while (pattern < pattern_end && *pattern == '*') ++pattern;
  return pattern == pattern_end ? 1 : 0;
}

int32_t udMatch(const CMSG* pattern, const CMSG* name) {
  return udMatchRange(pattern->text, pattern->text + CMSG_bounded_length(*pattern), name->text,
                      name->text + CMSG_bounded_length(*name));
}
