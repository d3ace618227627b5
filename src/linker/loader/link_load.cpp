// Loading one module: placement, module-table entry and map line, module number, CALL
// table, labels and records.
#include <cstdint>

#include "linker/loader/loader.h"
#include "linker/resolve/link_error.h"
#include "linker/resolve/resolve.h"
#include "services/files/cfi_files.h"
#include "services/cmsg/cmsg.h"
#include "services/listing/listing.h"

// Code comes first and data directly behind it: from word 0, a program size of 100 and a data size
// of 20 put the code at 0, the data at 100 and the next module at 120. Symbols are counted apart,
// as they go into a table of their own. The caller checks beforehand that the sums fit.
void link_place_module(const LINK_header* sizes, LINK_running_position* running,
                       LINK_placement* placement) {
  placement->code = running->position;
  link_add_address(&sizes->program_size, &running->position);
  placement->data = running->position;
  link_add_address(&sizes->data_size, &running->position);
  placement->symbol_offset = running->symbol_offset;
  running->symbol_offset += sizes->symbol_size;
  placement->size = sizes->program_size + sizes->data_size;
}

// Counts the module before anything else, as LINK_load_module takes the new count for the module's
// number. The status is that of the map line alone.
void link_list_module(const CMSG* name, const LINK_placement* placement, const LINK_arguments* arguments,
                      int32_t* status) {
  ++link_state.module_count;
  LINK_append_module(name, placement, arguments);
  *status = LIST_write_formatted(" %28.28C%-6I%-6I%-6I%-6I", name, &placement->code.block,
                                 &placement->code.word, &placement->data.block, &placement->data.word);
}

// A negative channel means closed, so a second call does nothing. link_main relies on this when
// LINK_load_module has closed the module already.
void LINK_close_module(LINK_module* module) {
  if (module->channel < 0) return;
  const int32_t keep = 0;
  int32_t status = 0;
  fm1400_(&module->channel, &keep, &status);
  module->channel = -1;
}

// Turns a failed header into one reported error. The channel stays open in either case, and
// closing it is left to the caller.
bool LINK_read_module_header(LINK_module* module) {
  int32_t status = 0;
  int32_t revision = 0;
  link_read_header(&module->channel, &module->header, &module->arguments, &status, &revision);
  if (status == LINK_HEADER_OLD_REVISION) {
    LINK_report(&module->name, nullptr, LINK_ERROR_OLD_REVISION);
  } else if (status == LINK_HEADER_BAD) {
    LINK_report(&module->name, nullptr, LINK_ERROR_BAD_FILE);
  } else if (status != 0) {
    // What remains is a status of the file layer, reported under its own number.
    LINK_report(&module->name, nullptr, status);
  }
  return status == 0;
}

namespace {

// The image grows by the module; false when it would pass LINK_IMAGE_SIZE_LIMIT words
// or the running symbol offset would overflow.
bool LINK__module_fits(const LINK_header& header) {
  // The sums are made in 64 bits, so that they cannot overflow before they are compared. An end
  // exactly at the limit still fits.
  const int64_t end =
      LINK_word_offset(link_state.running.position) + header.program_size + header.data_size;
  const int64_t symbols = int64_t{link_state.running.symbol_offset} + header.symbol_size;
  return end <= LINK_IMAGE_SIZE_LIMIT && symbols <= INT32_MAX;
}

// The status of a table or record step as a numbered error; false when loading stops.
bool LINK__loading_goes_on(LINK_module* module, int32_t status, int32_t too_long_error) {
  // Zero goes on. A negative status is reported as it is, a table over its limit gets the caller's
  // error number, and any other status counts as a bad file.
  if (status == 0) return true;
  if (status < 0) {
    LINK_report(&module->name, nullptr, status);
  } else if (status == LINK_TABLE_TOO_LONG) {
    LINK_report(&module->name, nullptr, too_long_error);
  } else {
    LINK_report(&module->name, nullptr, LINK_ERROR_BAD_FILE);
  }
  return false;
}

void LINK__load_records(LINK_module* module) {
  int32_t status = 0;
  link_load_records(module, &status);
  if (status == LINK_RECORDS_BAD_KIND) {
    LINK_report(&module->name, nullptr, LINK_ERROR_RELOCATION_FLAG);
  } else if (status == LINK_RECORDS_ADDRESS_ERROR) {
    // The address error carries two positions of two words each: the module's code position and
    // the start of its data area.
    const int32_t positions[4] = {module->code.block, module->code.word, module->placement.data.block,
                                  module->placement.data.word};
    LINK_report(&module->name, nullptr, LINK_ERROR_ADDRESS, positions);
  } else if (status != 0) {
    // The answer is not needed, since no section follows the records.
    LINK__loading_goes_on(module, status, LINK_ERROR_BAD_FILE);
  }
}

}  // namespace

void LINK_load_module(LINK_module* module, const LINK_arguments* call, const CMSG* calling) {
  // Tested before placement, so a refused module leaves the running position, the symbol offset
  // and the module count untouched.
  if (!LINK__module_fits(module->header)) {
    LINK_report(&module->name, nullptr, LINK_ERROR_BAD_FILE);
    LINK_close_module(module);
    return;
  }
  link_place_module(&module->header, &link_state.running, &module->placement);
  // The main module has no CALL that leads to it and comes with a null call, so there are no
  // arguments to compare.
  if (call != nullptr) LINK_check_call(call, &module->arguments, &module->name, calling);
  int32_t status = 0;
  link_list_module(&module->name, &module->placement, &module->arguments, &status);
  if (status != 0) link_error_count() = -1;
  // Only a negative count, the mark of a fatal error, stops the loading here. With ordinary errors
  // counted the module is still loaded, so that its own errors are reported too.
  if (link_error_count() < 0) {
    LINK_close_module(module);
    return;
  }
  // link_list_module has just raised the count, so the first module of a link gets number 1.
  module->number = link_state.module_count;
  fm_ftn_set_position(&LINK_IMAGE_SLOT, &module->placement.code);
  const int32_t one = 1;
  // The first code word of a module is its number, written here and not taken from the records.
  // The code position therefore starts one word later, while the data position starts at the very
  // beginning of its area.
  fm_ftn_write_words(&LINK_IMAGE_SLOT, &one, &module->number);
  module->code = module->placement.code;
  link_add_address(&one, &module->code);
  module->data = module->placement.data;

  // After a CALL table or label section that cannot be taken the records are not loaded:
  // the file is no longer at a known section.
  const int32_t channel = module->channel;
  // The sections are read in file order from one channel: CALL table, labels, records. Each read
  // starts where the one before it stopped.
  link_read_externals(&module->name, &channel, &module->header, &module->externals, module->names,
                      &status);
  if (LINK__loading_goes_on(module, status, LINK_ERROR_TOO_MANY_EXTERNALS)) {
    link_read_labels(&module->name, &module->labels, &status, &channel);
    if (LINK__loading_goes_on(module, status, LINK_ERROR_TOO_MANY_LABELS)) LINK__load_records(module);
  }
  LINK_close_module(module);
}
