// String helpers on zero-terminated strings: comparison without regard to
// case, case-converting copies, the last occurrence of a pattern, and a
// wildcard matcher whose special characters the caller chooses. Case folding
// follows the current locale's character classes.
#pragma once

#include <cstdint>

// Fills the table of hexadecimal digit values ("0123456789abcdef", lower case
// only; every other character has value 0).
void STR_init_hex_table();
extern const unsigned char (&STR_hex_table)[256];

// Compare folded characters as signed bytes while b has characters: the
// difference at the first unequal position; when b ends, a's character there
// (0 when a ends too).
int STR_compare_no_case(const char* a, const char* b);
// At most n positions (n <= 0 gives 0): 0 when both end together or after n
// equal positions; when one ends first the other's folded character (negated
// for b); else the difference of the first unequal folded characters.
int STR_compare_no_case_n(const char* a, const char* b, int n);

void STR_copy_lower(char* destination, const char* source);
void STR_copy_upper(char* destination, const char* source);

// The last occurrence of pattern in text (occurrences may overlap), null when
// there is none. An empty pattern matches last at the terminating zero.
const char* STR_find_last(const char* text, const char* pattern);

// True when the whole text matches the pattern. any_sequence matches any run
// of characters, any_one any one character, and escape (0 for none) makes the
// next pattern character literal.
bool STR_match(char escape, char any_sequence, char any_one, const char* pattern, const char* text);
// The same with literal characters compared after case folding.
bool STR_match_no_case(char escape, char any_sequence, char any_one, const char* pattern,
                       const char* text);
