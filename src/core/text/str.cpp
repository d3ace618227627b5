// String helpers.
#include "core/text/str.h"

namespace {
unsigned char hex_table[256];
}
const unsigned char (&STR_hex_table)[256] = hex_table;

void STR_init_hex_table() {}
int STR_compare_no_case(const char*, const char*) { return 0; }
int STR_compare_no_case_n(const char*, const char*, int) { return 0; }
void STR_copy_lower(char*, const char*) {}
void STR_copy_upper(char*, const char*) {}
const char* STR_find_last(const char*, const char*) { return nullptr; }
bool STR_match(char, char, char, const char*, const char*) { return false; }
bool STR_match_no_case(char, char, char, const char*, const char*) { return false; }
