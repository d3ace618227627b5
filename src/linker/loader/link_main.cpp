// One link: the main module, the reference loop that loads the sub-programs, and the
// finished image.
#include "linker/image/image.h"
#include "linker/loader/loader.h"
#include "linker/resolve/link_error.h"
#include "linker/resolve/resolve.h"
#include "services/files/cfi_files.h"
#include "services/names/cfi_names.h"
#include "services/listing/listing.h"

namespace {

constexpr int32_t LINK__ACCESS_READ = 1;
constexpr int32_t LINK__NO_REALS = 0;
constexpr int32_t LINK__VARIABLE_RECORDS = 0;

// Resets what an earlier link left behind. The work files of the slots must be open and empty by
// now, as their present positions are taken for the start of each table; an end equal to its start
// means an empty table.
void LINK__start_link_state() {
  link_error_count() = 0;
  link_state.module_count = 0;
  link_state.references_read = 0;
  link_state.references_total = 0;
  link_state.forward_count = 0;
  link_state.running = {};
  link_state.last_called.length = 0;
  link_state.last_calling.length = 0;
  fm_ftn_ask_position(&LINK_MODULE_TABLE_SLOT, &link_state.module_table_start);
  link_state.module_table_end = link_state.module_table_start;
  fm_ftn_ask_position(&LINK_REFERENCE_SLOT, &link_state.reference_read);
  link_state.reference_write = link_state.reference_read;
  fm_ftn_ask_position(&LINK_IMAGE_SLOT, &link_state.image_size);
  // These two files live for one link: link_main deletes both at its end. The last argument is the
  // length of the name.
  wf_create_and_open("FOREF", &LINK__VARIABLE_RECORDS, &LINK__NO_REALS, &link_state.foref_id, 5);
  wf_create_and_open("SYMTBL", &LINK__VARIABLE_RECORDS, &LINK__NO_REALS, &link_state.symtbl_id, 6);
  wf_tell(&link_state.symtbl_id, &link_state.symtbl_start);
  link_state.symtbl_end = link_state.symtbl_start;
}

// The head of the link map; false when the listing failed.
bool LINK__list_map_head() {
  for (const char* line :
       {"TESSARIMATH VELT LINKER", "", " PROGRAM NAME                  PROG  PROG  DATA  DATA",
        "                               SECT  DISP  SECT  DISP"}) {
    if (LIST_write_text(line) != 0) return false;
  }
  return true;
}

// Opens, checks and loads the main module.
void LINK__load_main(const CMSG* program_name, LINK_module* module) {
  // A negative channel is the status of the failed open, so it is reported before the channel is
  // set to the closed mark.
  fm1000_(program_name, &LINK__ACCESS_READ, &MODULE_TYPE_UNIVERSAL, &module->channel);
  if (module->channel < 0) {
    LINK_report(&module->name, nullptr, module->channel);
    module->channel = -1;
    return;
  }
  // Set only once the file is open. After a failed open the type stays as the caller set it, and
  // with LINK_NO_OUTPUT link_main skips both the reference loop and the finishing.
  link_output_type() = LINK_EXECUTABLE_TYPE;
  int32_t type = 0;
  int32_t status = 0;
  fm1440_(&module->channel, &CFI_ITEM_TYPE, &type, &status);
  if (type == MODULE_TYPE_INTERACTIVE) {
    link_output_type() = LINK_INTERACTIVE_EXECUTABLE_TYPE;
  } else if (type != MODULE_TYPE_UNIVERSAL) {
    LINK_report(&module->name, nullptr, LINK_ERROR_MAIN_NOT_VEI);
    // The channel is still open on this and the later error returns; link_main closes it.
    return;
  }
  if (!LINK_read_module_header(module)) return;
  // The flag is tested before the map head is listed, so a module that is no main program leaves
  // no empty map behind.
  if (module->header.flag != LINK_MAIN_PROGRAM) {
    LINK_report(&module->name, nullptr, LINK_ERROR_NOT_MAIN);
  } else if (!LINK__list_map_head()) {
    link_error_count() = -1;
  } else {
    LINK_load_module(module, nullptr, nullptr);
  }
}

}  // namespace

// Runs the steps of a link in order and cleans up at the end whatever their outcome. The result is
// left in the error count, the output type and the image work file.
void link_main(const CMSG* program_name) {
  LINK__start_link_state();
  static LINK_module module;
  // The module is static and keeps its values between links, so the channel must be marked closed
  // before anything can fail.
  module.channel = -1;
  int32_t status = 0;
  fm1850_(program_name, &MODULE_TYPE_UNIVERSAL, &module.name, &status);
  // Without a name from the file layer, the messages and the map show the name as given.
  if (status < 0) module.name = *program_name;
  LINK__load_main(program_name, &module);
  // Errors counted so far do not stop the loop, only a fatal one does, so that one link reports
  // the errors of the sub-programs as well. Finishing asks for a count of exactly 0: with 2 errors
  // the sub-programs are loaded but no tables are written.
  if (link_error_count() >= 0 && link_output_type() != LINK_NO_OUTPUT) LINK_reference_loop();
  if (link_error_count() == 0 && link_output_type() != LINK_NO_OUTPUT) LINK_finish_image();
  LINK_close_module(&module);
  LINK_free_search_list();
  wf_close_and_delete(&link_state.foref_id);
  wf_close_and_delete(&link_state.symtbl_id);
}
