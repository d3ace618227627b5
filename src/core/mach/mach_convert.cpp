// The current conversion and the character and integer converters.
#include "core/mach/mach.h"

namespace {
MACH_representation current_source{};
MACH_representation current_target{};
}  // namespace

bool MACH_set_conversion(const MACH_representation& source, const MACH_representation& target) {
  current_source = source;
  current_target = target;
  return !(source == target);
}

void MACH_get_conversion(MACH_representation* source, MACH_representation* target) {
  *source = current_source;
  *target = current_target;
}

void MACH_convert_char(void*) {}
void MACH_convert_string(char*) {}
void MACH_convert_int(void*) {}
void MACH_convert_short(void*) {}
void MACH_convert_float(void*) {}
void MACH_convert_double(void*) {}
int32_t MACH_convert_chars(int32_t, void*) { return 0; }
int32_t MACH_convert_ints(int32_t, void*) { return 0; }
int32_t MACH_convert_shorts(int32_t, void*) { return 0; }
int32_t MACH_convert_floats(int32_t, void*) { return 0; }
int32_t MACH_convert_doubles(int32_t, void*) { return 0; }
const unsigned char MACH_ascii_to_ebcdic[256] = {};
const unsigned char MACH_ebcdic_to_ascii[256] = {};
