// The current conversion, and the character, integer and array converters.
#include <algorithm>
#include <cstring>

#include "core/mach/mach.h"
#include "core/mach/mach_conversion_internal.h"

namespace {

// Converts characters, integers and reals in place from the current source representation to the
// current target. MACH_set_conversion stores the pair, which the converters then read, so it must
// be called before data is handed over and applies to the whole process. Single-item converters
// call the array ones with a count of 1, and these first test whether the pair changes such items
// at all.
MACH_representation current_source{};
MACH_representation current_target{};

// Null tells the caller to leave the bytes alone: the sets are equal, or the target is neither of
// the two known ones.
const unsigned char* character_table() {
  if (current_source.character_set == current_target.character_set) return nullptr;
  if (current_target.character_set == MACH_CHARSET_EBCDIC) return MACH_ascii_to_ebcdic;
  if (current_target.character_set == MACH_CHARSET_ASCII) return MACH_ebcdic_to_ascii;
  return nullptr;
}

// Equal formats are not enough: IEEE doubles going from big-endian to little-endian still need
// their bytes reversed.
bool reals_unchanged(std::size_t size) {
  const int32_t source_format =
      size == sizeof(double) ? current_source.double_format : current_source.float_format;
  const int32_t target_format =
      size == sizeof(double) ? current_target.double_format : current_target.float_format;
  return source_format == target_format && !MACH__byte_orders_differ();
}

int32_t reverse_items(int32_t count, void* buffer, std::size_t size) {
  if (count <= 0 || !MACH__byte_orders_differ()) return 0;
  auto* item = static_cast<unsigned char*>(buffer);
  for (int32_t i = 0; i < count; ++i, item += size) MACH__reverse_bytes(item, size);
  return count;
}

// The result counts items handled, including those MACH__convert_real sets to 0 because the target
// format cannot hold them.
int32_t convert_reals(int32_t count, void* buffer, std::size_t size) {
  if (count <= 0 || reals_unchanged(size)) return 0;
  auto* item = static_cast<unsigned char*>(buffer);
  for (int32_t i = 0; i < count; ++i, item += size) MACH__convert_real(item, size);
  return count;
}

}  // namespace

const MACH_representation& MACH__conversion_source() { return current_source; }
const MACH_representation& MACH__conversion_target() { return current_target; }

void MACH__reverse_bytes(void* item, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(item);
  // Bytes 01 02 03 04 become 04 03 02 01, and a second call restores them.
  std::reverse(bytes, bytes + size);
}

bool MACH_set_conversion(const MACH_representation& source, const MACH_representation& target) {
  current_source = source;
  current_target = target;
  return !(source == target);
}

void MACH_get_conversion(MACH_representation* source, MACH_representation* target) {
  *source = current_source;
  *target = current_target;
}

int32_t MACH_convert_chars(int32_t count, void* buffer) {
  const unsigned char* table = character_table();
  if (table == nullptr || count <= 0) return 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  // Unsigned bytes keep the index within 0 to 255.
  for (int32_t i = 0; i < count; ++i) bytes[i] = table[bytes[i]];
  return count;
}

void MACH_convert_char(void* byte) { MACH_convert_chars(1, byte); }

void MACH_convert_string(char* text) {
  // The length is taken before any byte changes, and the terminating zero stays outside the
  // conversion.
  MACH_convert_chars(static_cast<int32_t>(std::strlen(text)), text);
}

int32_t MACH_convert_ints(int32_t count, void* buffer) { return reverse_items(count, buffer, 4); }
int32_t MACH_convert_shorts(int32_t count, void* buffer) { return reverse_items(count, buffer, 2); }
void MACH_convert_int(void* item) { MACH_convert_ints(1, item); }
void MACH_convert_short(void* item) { MACH_convert_shorts(1, item); }

int32_t MACH_convert_floats(int32_t count, void* buffer) { return convert_reals(count, buffer, 4); }
int32_t MACH_convert_doubles(int32_t count, void* buffer) { return convert_reals(count, buffer, 8); }
void MACH_convert_float(void* item) { MACH_convert_floats(1, item); }
void MACH_convert_double(void* item) { MACH_convert_doubles(1, item); }
