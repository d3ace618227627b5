// String helpers: case-insensitive comparison, case-converting copies, last
// occurrence and wildcard matching.
#include "core/text/str.h"

#include <cctype>
#include <cstring>

namespace {

// Zero from program start; STR_init_hex_table fills in the sixteen digits, and other files see the
// table only through the const reference STR_hex_table.
unsigned char hex_table[256];

constexpr int CASE_DISTANCE = 'a' - 'A';

// Upper-case form of a lower-case letter of the current locale, as a signed byte.
int fold(char c) {
  // The character class functions accept only unsigned char values and EOF, so a negative char has
  // to be converted first.
  const auto byte = static_cast<unsigned char>(c);
  const int folded = std::islower(byte) ? byte - CASE_DISTANCE : byte;
  // Bytes of 128 and above become negative and so order before ASCII: 0xE9, when not folded, gives
  // 233 - 256 = -23.
  return static_cast<signed char>(folded);
}

int exact(char c) { return static_cast<signed char>(c); }

// The wildcard matcher: tokens other than any_sequence consume exactly one
// text character, so only the most recent any_sequence needs to be retried,
// one text position further each time.
bool match(char escape, char any_sequence, char any_one, const char* pattern, const char* text,
           int (*compare_form)(char)) {
  const char* retry_pattern = nullptr;  // just after the last any_sequence
  const char* retry_text = nullptr;     // where its run would end next
  while (*text != '\0') {
    const char p = *pattern;
    bool matched;
    // This test comes first, so any_sequence wins if the caller gives the same character two
    // roles. The check for zero keeps an any_sequence of 0 from matching the pattern's end.
    if (p != '\0' && p == any_sequence) {
      ++pattern;
      if (*pattern == '\0') return true;
      retry_pattern = pattern;
      retry_text = text;
      continue;
    }
    if (p == '\0') {
      matched = false;
    } else if (p == any_one) {
      matched = true;
      ++pattern;
    } else if (escape != '\0' && p == escape) {
      // An escape that ends the pattern matches nothing. The step of 2 then passes the terminating
      // zero, but a failed match reloads pattern or returns before it is read again.
      matched = pattern[1] != '\0' && compare_form(pattern[1]) == compare_form(*text);
      pattern += 2;
    } else {
      matched = compare_form(p) == compare_form(*text);
      ++pattern;
    }
    if (matched) {
      ++text;
    } else if (retry_pattern != nullptr) {
      // With any_sequence '*', pattern "*ab" and text "aab", the first try matches "a" and fails
      // at the second "a"; the retry starts one character later, matches "ab" and ends the text.
      pattern = retry_pattern;
      text = ++retry_text;
    } else {
      return false;
    }
  }
  while (*pattern != '\0' && *pattern == any_sequence) ++pattern;
  // Once the text is used up, what is left of the pattern can only match if it is all
  // any_sequence, which accepts an empty run.
  return *pattern == '\0';
}

}  // namespace

const unsigned char (&STR_hex_table)[256] = hex_table;

void STR_init_hex_table() {
  static constexpr char digits[] = "0123456789abcdef";
  for (unsigned char value = 0; value < 16; ++value) {
    hex_table[static_cast<unsigned char>(digits[value])] = value;
  }
}

int STR_compare_no_case(const char* a, const char* b) {
  // The end of a needs no test: its zero differs from b's character, so the loop returns there.
  // "ab" against "abc" gives 0 - 'C' = -67.
  for (; *b != '\0'; ++a, ++b) {
    const int difference = fold(*a) - fold(*b);
    if (difference != 0) return difference;
  }
  // This character is not folded: "abc" against "ab" gives 99 for 'c', not 67 for 'C'.
  return exact(*a);
}

int STR_compare_no_case_n(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i] == '\0' && b[i] == '\0') return 0;
    if (a[i] == '\0') return -fold(b[i]);
    if (b[i] == '\0') return fold(a[i]);
    const int difference = fold(a[i]) - fold(b[i]);
    if (difference != 0) return difference;
  }
  return 0;
}

// The terminating zero is copied too, so destination needs strlen(source) + 1 bytes. It may be
// source itself, as each character is read before its place is written.
void STR_copy_lower(char* destination, const char* source) {
  do {
    const auto byte = static_cast<unsigned char>(*source);
    *destination++ = static_cast<char>(std::isupper(byte) ? byte + CASE_DISTANCE : byte);
  } while (*source++ != '\0');
}

void STR_copy_upper(char* destination, const char* source) {
  do {
    *destination++ = static_cast<char>(fold(*source));
  } while (*source++ != '\0');
}

const char* STR_find_last(const char* text, const char* pattern) {
  const size_t text_length = std::strlen(text);
  const size_t pattern_length = std::strlen(pattern);
  if (pattern_length > text_length) return nullptr;
  // The search runs backwards from the last place where pattern fits, so the first hit is the last
  // occurrence: "an" in "banana" is tried at 4, then found at 3. Testing for text before stepping
  // back keeps the pointer inside the string.
  for (const char* at = text + (text_length - pattern_length);; --at) {
    if (std::memcmp(at, pattern, pattern_length) == 0) return at;
    if (at == text) return nullptr;
  }
}

bool STR_match(char escape, char any_sequence, char any_one, const char* pattern, const char* text) {
  return match(escape, any_sequence, any_one, pattern, text, exact);
}

bool STR_match_no_case(char escape, char any_sequence, char any_one, const char* pattern,
                       const char* text) {
  return match(escape, any_sequence, any_one, pattern, text, fold);
}
