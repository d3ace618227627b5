// Compiling one program. The passes are not in this build yet: the source is named and
// opened as the compiler does it, so that bad names, missing sources and directories
// give their real results; a source that opens is reported as not compiled.
#include "compiler/driver/compile_program.h"

#include "services/listing/listing.h"
#include "services/cfi/cfi_files.h"
#include "services/cfi/cfi_names.h"
#include "services/cmsg/cmsg.h"

namespace {

constexpr int32_t COMPILE__SOURCE_TYPE = 55;
constexpr int32_t COMPILE__DIRECTORY_TYPE = 100;
constexpr int32_t COMPILE__PLAIN_TYPE = 0;
constexpr int32_t COMPILE__ACCESS_READ = 1;
constexpr int32_t COMPILE__KEEP = 0;

int32_t COMPILE__type_of(const CMSG* spec, int32_t default_type) {
  int32_t file_type = -1;
  int32_t status = 0;
  fm1810_(spec, &default_type, &file_type, &status);
  return file_type;
}

// A directory answers 100 under the directory and the plain type and no source type.
bool COMPILE__is_directory(const CMSG* spec) {
  return COMPILE__type_of(spec, COMPILE__DIRECTORY_TYPE) == COMPILE__DIRECTORY_TYPE &&
         COMPILE__type_of(spec, COMPILE__PLAIN_TYPE) == COMPILE__DIRECTORY_TYPE &&
         COMPILE__type_of(spec, COMPILE__SOURCE_TYPE) != COMPILE__SOURCE_TYPE;
}

}  // namespace

void vant_compile_program(const char* name, int32_t* result, int32_t name_length) {
  *result = COMPILE_RESULT_CLEAN;
  CMSG given;
  const int32_t maximum = L_SPEC;
  cmsg_ftn_convert_char_to_cmsg_(name, &maximum, &given, name_length);
  CMSG program_name;
  fm1831_(&given, &COMPILE__SOURCE_TYPE, &program_name, result);
  if (*result < 0) return;
  int32_t channel = 0;
  fm1010_(&program_name, &COMPILE__ACCESS_READ, &COMPILE__SOURCE_TYPE, &channel);
  if (channel < 0) {
    *result = channel;
    return;
  }
  const bool directory = COMPILE__is_directory(&program_name);
  if (!directory) LIST_write_text("*** THE VELT COMPILER IS NOT AVAILABLE, NOTHING WAS COMPILED");
  // Closed in both cases: a run over many directory names must not run out of channels.
  int32_t status = 0;
  fm1400_(&channel, &COMPILE__KEEP, &status);
  if (directory) *result = COMPILE_RESULT_DIRECTORY;
  else *result = status != 0 ? status : COMPILE_RESULT_ERRORS;
}
