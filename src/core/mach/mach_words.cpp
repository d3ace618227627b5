// By-reference division, bit-field and byte-compare helpers.
#include "core/mach/mach_words.h"

void idiv1_(const int32_t*, const int32_t*, int32_t* quotient, int32_t* remainder) {
  *quotient = 0;
  *remainder = 0;
}
void mbtin_(int32_t*, const int32_t*, const int32_t*, const int32_t*) {}
int32_t mbtout_(const int32_t*, const int32_t*, const int32_t*) { return 0; }
int32_t cmbyt_(const int32_t*, const void*, const int32_t*, const void*, const int32_t*) { return 0; }
