// Binary items stored in the universal representation: reads convert to the local
// representation after the transfer, writes convert the caller's items in place
// before it.
#include "services/files/cfi_files.h"
#include "services/files/fm_transfer_internal.h"

namespace {

void read_converted(int32_t channel, int32_t count, int32_t size, MACH_converter converter, void* buffer,
                    int32_t* status) {
  const int64_t bytes = FM__bytes_of(count, size, false);
  *status = FM__read_bytes(channel, bytes, buffer);
  // A count too large for any transfer names no buffer to convert.
  if (FM__fits(bytes))
    fmConvertData(count, buffer, MACH_UNIVERSAL_REPRESENTATION, MACH_ask_local_machine(), converter);
}

void write_converted(int32_t channel, int32_t count, int32_t size, MACH_converter converter, void* buffer,
                     int32_t* status) {
  const int64_t bytes = FM__bytes_of(count, size, false);
  if (FM__fits(bytes))
    fmConvertData(count, buffer, MACH_ask_local_machine(), MACH_UNIVERSAL_REPRESENTATION, converter);
  *status = FM__write_bytes(channel, bytes, buffer);
}

}  // namespace

void fmConvertData(int32_t count, void* buffer, int32_t source, int32_t target,
                   MACH_converter converter) {
  MACH_representation saved_source{};
  MACH_representation saved_target{};
  MACH_get_conversion(&saved_source, &saved_target);
  if (MACH_set_conversion(MACH_representations[source].representation,
                          MACH_representations[target].representation)) {
    converter(count, buffer);
  }
  MACH_set_conversion(saved_source, saved_target);
}

// The 4-byte words of fm1101u_ and fm1201u_ are converted as integers: their bytes
// keep their values whatever the float formats.
// clang-format off
void fm1101u_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { read_converted(*c, *n, 4, MACH_convert_ints, b, s); }
void fm1102u_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { read_converted(*c, *n, 8, MACH_convert_doubles, b, s); }
void fm1104u_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { read_converted(*c, *n, 4, MACH_convert_ints, b, s); }
void fm1106u_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { read_converted(*c, *n, 4, MACH_convert_floats, b, s); }
void fm1107u_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { read_converted(*c, *n, 2, MACH_convert_shorts, b, s); }

void fm1201u_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { write_converted(*c, *n, 4, MACH_convert_ints, b, s); }
void fm1202u_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { write_converted(*c, *n, 8, MACH_convert_doubles, b, s); }
void fm1204u_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { write_converted(*c, *n, 4, MACH_convert_ints, b, s); }
void fm1206u_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { write_converted(*c, *n, 4, MACH_convert_floats, b, s); }
void fm1207u_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { write_converted(*c, *n, 2, MACH_convert_shorts, b, s); }
// clang-format on
