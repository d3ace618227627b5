// Compiling one program: the source named, opened and listed under its banner, the four
// passes run, the source closed, and the outcome turned into the driver's result.
#include "compiler/driver/compile_program.h"

#include "compiler/driver/compile_passes.h"
#include "compiler/state/compiler_state.h"
#include "services/files/cfi_files.h"
#include "services/names/cfi_names.h"
#include "services/cmsg/cmsg.h"

namespace {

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
// The source type is asked first: a source that opened answers it, and the name without
// its extension, which seldom exists, is then never looked up (a name that does not exist
// makes the file layer read its whole directory for a match without regard to case).
bool COMPILE__is_directory(const CMSG* spec) {
  return COMPILE__type_of(spec, COMPILER_SOURCE_TYPE) != COMPILER_SOURCE_TYPE &&
         COMPILE__type_of(spec, COMPILE__DIRECTORY_TYPE) == COMPILE__DIRECTORY_TYPE &&
         COMPILE__type_of(spec, COMPILE__PLAIN_TYPE) == COMPILE__DIRECTORY_TYPE;
}

int32_t COMPILE__close_source() {
  int32_t status = 0;
  fm1400_(&compiler_state.source_channel, &COMPILE__KEEP, &status);
  return status;
}

}  // namespace

void vant_compile_program(const char* name, int32_t* result, int32_t name_length) {
  COMPILER_state& state = compiler_state;
  *result = COMPILE_RESULT_CLEAN;
  state.fatal_flag = 0;
  state.pushback_flag = 0;
  state.source_failure = 0;
  CMSG given;
  const int32_t maximum = L_SPEC;
  cmsg_ftn_convert_char_to_cmsg_(name, &maximum, &given, name_length);
  fm1831_(&given, &COMPILER_SOURCE_TYPE, &state.program_name, result);
  if (*result < 0) return;
  int32_t channel = 0;
  fm1010_(&state.program_name, &COMPILE__ACCESS_READ, &COMPILER_SOURCE_TYPE, &channel);
  if (channel < 0) {
    *result = channel;
    return;
  }
  state.source_channel = channel;
  if (COMPILE__is_directory(&state.program_name)) {
    // Closed all the same: a run over many directory names must not run out of channels.
    COMPILE__close_source();
    *result = COMPILE_RESULT_DIRECTORY;
    return;
  }
  state.error_count = 0;
  state.module_revision = COMPILER_MODULE_REVISION;
  compile_banner(&state.program_name);
  state.interactive_flag = 0;
  compile_passes(result);
  const int32_t closed = COMPILE__close_source();
  if (closed != 0) *result = closed;
  else if (state.error_count > 0) *result = COMPILE_RESULT_ERRORS;
}
