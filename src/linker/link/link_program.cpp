// Linking one program for the driver: the work files of the link, the link itself and
// its closing lines, and the executable link file.
#include "linker/link/link_program.h"

#include "linker/image/image.h"
#include "linker/loader/loader.h"
#include "services/cfi/cfi_layer.h"
#include "services/names/cfi_names.h"
#include "services/cmsg/cmsg.h"
#include "services/listing/listing.h"
#include "services/state/state.h"

namespace {

constexpr int32_t LINK__NOT_WRITTEN_NAME = 52;

// The work file of a slot, opened empty.
void LINK__open_empty(int32_t slot, int32_t offset) {
  const int32_t file_number = sys_parameter(SYS_PARAMETER_UNIT_BASE) + offset;
  int32_t id = 0;
  fm_ftn_find_work_file(&slot, &file_number, &id);
  const int32_t one_page = 0;
  wf_clear(&id, &one_page);
}

void LINK__close(int32_t slot) {
  int32_t result = 0;
  fm_ftn_close(&slot, &result);
}

// The closing lines write nothing more once one has failed; each routine is true when
// all of its lines were written.
bool LINK__list_size() {
  return LIST_write_formatted("PROGRAM SIZE = %-04I %-04I", &link_state.image_size.block,
                              &link_state.image_size.word) == 0;
}

bool LINK__list_terminated(int32_t errors) {
  return LIST_write_text("") == 0 &&
         LIST_write_formatted(errors == 1 ? "%-4I LINKER ERROR" : "%-4I LINKER ERRORS", &errors) == 0 &&
         LINK__list_size() && LIST_write_text("LINKING TERMINATED") == 0;
}

bool LINK__list_complete() {
  return LIST_write_text("") == 0 && LIST_write_text("LINKING COMPLETE") == 0 &&
         LIST_write_text("") == 0 && LINK__list_size();
}

// A closing line that cannot be written makes the link fatal, as a failed line of the
// link map does: the listing must not end short of the link's outcome while the link
// passes for done.
int32_t LINK__listing_failed() {
  link_error_count() = LINK_RESULT_FATAL;
  return LINK_RESULT_FATAL;
}

// The executable could not be written: the name and the file layer's text.
void LINK__list_not_written(const CMSG* name, int32_t status) {
  CMSG shown = *name;
  if (shown.length > LINK__NOT_WRITTEN_NAME) shown.length = LINK__NOT_WRITTEN_NAME;
  LIST_write_text("");
  LIST_write_formatted("***ERROR*** COULD NOT LINK: %c", &shown);
  LIST_write_text("");
  CMSG text;
  fm1930_(&status, &text);
  LIST_write_text({text.text, static_cast<size_t>(CMSG_bounded_length(text))});
  LIST_write_text("");
}

}  // namespace

int32_t LINK_module_spec_of(const char* name, int32_t name_length, CMSG* spec) {
  CMSG given;
  const int32_t maximum = L_SPEC;
  cmsg_ftn_convert_char_to_cmsg_(name, &maximum, &given, name_length);
  CMSG without_source;
  int32_t status = 0;
  fm1831_(&given, &MODULE_SOURCE_TYPE, &without_source, &status);
  if (status >= 0) fm1831_(&without_source, &MODULE_TYPE_UNIVERSAL, spec, &status);
  return status;
}

void vant_link_program(const char* name, int32_t* result, int32_t name_length) {
  *result = LINK_RESULT_WRITTEN;
  link_output_type() = LINK_NO_OUTPUT;
  CMSG given;
  const int32_t maximum = L_SPEC;
  cmsg_ftn_convert_char_to_cmsg_(name, &maximum, &given, name_length);
  CMSG& program_name = link_state.program_name;
  *result = LINK_module_spec_of(name, name_length, &program_name);
  if (*result < 0) return;
  if (program_name.length > LINK_PROGRAM_NAME_MAX) program_name.length = LINK_PROGRAM_NAME_MAX;
  while (program_name.length > 0 && program_name.text[program_name.length - 1] == ' ')
    --program_name.length;

  LINK__open_empty(LINK_IMAGE_SLOT, LINK_IMAGE_OFFSET);
  LINK__open_empty(LINK_MODULE_TABLE_SLOT, LINK_MODULE_TABLE_OFFSET);
  LINK__open_empty(LINK_REFERENCE_SLOT, LINK_REFERENCE_OFFSET);
  link_main(&program_name);
  LINK__close(LINK_MODULE_TABLE_SLOT);
  LINK__close(LINK_REFERENCE_SLOT);

  const int32_t errors = link_error_count();
  if (link_output_type() == LINK_NO_OUTPUT || errors < 0) {
    *result = errors;
  } else if (errors > 0) {
    *result = LINK__list_terminated(errors) ? errors : LINK__listing_failed();
  } else if (!LINK__list_complete()) {
    *result = LINK__listing_failed();
  } else {
    int32_t status = 0;
    link_write_executable(&program_name, &status);
    if (link_error_count() < 0) {
      *result = LINK_RESULT_FATAL;
    } else if (status < 0) {
      LINK__list_not_written(&given, status);
      *result = LINK_RESULT_NOT_WRITTEN;
    }
  }
  LINK__close(LINK_IMAGE_SLOT);
}
