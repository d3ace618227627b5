// Linking one program. The linker's loading and resolving are not in this build yet:
// the main module is named and opened as the linker does it, so that bad names and
// missing modules give their real results; a module that opens is reported as not
// linked.
#include "linker/link/link_program.h"


#include "services/listing/listing.h"
#include "services/cfi/cfi_files.h"
#include "services/cfi/cfi_layer.h"
#include "services/cfi/cfi_names.h"
#include "services/cmsg/cmsg.h"
#include "services/xledit/xledit.h"

namespace {

constexpr int32_t LINK__SOURCE_TYPE = 55;
constexpr int32_t LINK__MODULE_TYPE = 5;
constexpr int32_t LINK__ACCESS_READ = 1;
constexpr int32_t LINK__KEEP = 0;
constexpr int32_t LINK__PROGRAM_NAME_MAX = 55;

// The fatal message of a module that cannot be opened.
void LINK__list_open_failure(const CMSG& module, int32_t status) {
  CMSG status_text;
  fm1930_(&status, &status_text);
  CMSG format;
  CMSG_convert_c_to_cmsg("Error linking module %c - %c", &format);
  CMSG line;
  xledit_(&line, &format, &module, &status_text);
  LIST_write_text({line.text, static_cast<size_t>(CMSG_bounded_length(line))});
}

}  // namespace

void vant_link_program(const char* name, int32_t* result, int32_t name_length) {
  *result = LINK_RESULT_WRITTEN;
  CMSG given;
  const int32_t maximum = L_SPEC;
  cmsg_ftn_convert_char_to_cmsg_(name, &maximum, &given, name_length);
  CMSG without_source;
  fm1831_(&given, &LINK__SOURCE_TYPE, &without_source, result);
  if (*result < 0) return;
  CMSG program_name;
  fm1831_(&without_source, &LINK__MODULE_TYPE, &program_name, result);
  if (*result < 0) return;
  if (program_name.length > LINK__PROGRAM_NAME_MAX) program_name.length = LINK__PROGRAM_NAME_MAX;
  while (program_name.length > 0 && program_name.text[program_name.length - 1] == ' ') {
    --program_name.length;
  }

  int32_t channel = 0;
  fm1000_(&program_name, &LINK__ACCESS_READ, &LINK__MODULE_TYPE, &channel);
  if (channel < 0) {
    LINK__list_open_failure(program_name, channel);
    *result = LINK_RESULT_FATAL;
    return;
  }
  LIST_write_text("*** THE VELT LINKER IS NOT AVAILABLE, NOTHING WAS LINKED");
  int32_t status = 0;
  fm1400_(&channel, &LINK__KEEP, &status);
  *result = LINK_RESULT_NOT_WRITTEN;
}
