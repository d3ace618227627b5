// The driver's wrappers of the listing device: opening the device that the switches
// chose, and closing it, which for the console kind types the collected listing.
#include <cstring>

#include "services/listing/listing.h"
#include "core/posix/posix.h"
#include "services/cfi/cfi.h"
#include "services/dirs/cfi_dir.h"
#include "services/files/cfi_files.h"
#include "services/names/cfi_names.h"
#include "services/cmsg/cmsg.h"
#include "services/startup/startup.h"

namespace {

constexpr int32_t LIST__ACCESS_READ = 1;
// The type the temporary listing is read back and deleted under: taken modulo 1000,
// the type it was created with.
constexpr int32_t LIST__TYPE_TEMPORARY = 2000;
constexpr int32_t LIST__KEEP = 0;
// New names tried when a temporary listing's name is taken by another file.
constexpr int32_t LIST__NAME_ATTEMPTS = 100;

CMSG LIST__counted(const char* field, int32_t field_length) {
  CMSG spec;
  const int32_t maximum = L_SPEC;
  cmsg_ftn_convert_char_to_cmsg_(field, &maximum, &spec, field_length);
  return spec;
}

// A new file of a unique name as the named-file kind; a name already taken (perhaps
// another run's listing) is never appended to: a new name is chosen instead. On success
// the name goes into the caller's field.
bool LIST__create_temporary(char* name, int32_t* status, int32_t name_length) {
  const int32_t kind = LIST_KIND_FILE;
  const int32_t mode_index = LIST_MODE_NEW;
  for (int32_t attempt = 0; attempt < LIST__NAME_ATTEMPTS; ++attempt) {
    CMSG unique;
    fm1811_(&unique, status);
    if (*status < 0) return false;
    list_device_select(&kind, &unique, &mode_index, status);
    if (*status >= 0) {
      cmsg_ftn_convert_cmsg_to_char_(&unique, name, name_length);
      return true;
    }
    if (*status != CFI_FILE_EXISTS) return false;
  }
  return false;
}

// The console kind collects the listing in a temporary file (mode 0600, as every listing
// file the device creates), which a signal that ends the run removes; signals wait while
// the file is made and named for removal. On failure the field is left blank, so that
// closing never reads or deletes a file of another.
void LIST__open_temporary(char* name, int32_t* status, int32_t name_length) {
  const posix::SignalsHeld held;
  if (!LIST__create_temporary(name, status, name_length)) {
    std::memset(name, ' ', static_cast<size_t>(name_length));
    return;
  }
  LIST_device& device = list_device_record;
  device.console_file = LIST_CONSOLE_COLLECTING;
  CMSG path;
  int32_t spec_status = 0;
  fm1440_(&device.channel, &CFI_ITEM_SPEC, &path, &spec_status);
  if (spec_status < 0) return;
  path.text[CMSG_bounded_length(path)] = '\0';
  SYS_remove_on_terminate(path.text);
}

}  // namespace

void LIST__type_line(const char* text, int32_t length) {
  if (length > 0) vant_write_console_record(text, length);
  else vant_write_console_record(" ", 1);
}

// One record per line. The file is no longer the terminate signal's to remove.
void LIST__type_collected(const CMSG* spec) {
  int32_t channel = 0;
  fm1010_(spec, &LIST__ACCESS_READ, &LIST__TYPE_TEMPORARY, &channel);
  if (channel < 0) return;
  char line[L_SPEC + 1];
  for (;;) {
    int32_t length = 0;
    int32_t status = 0;
    fm1110_(&channel, &length, line, &status);
    if (status < 0) break;
    LIST__type_line(line, length);
  }
  int32_t status = 0;
  fm1400_(&channel, &LIST__KEEP, &status);
  fm1510_(spec, &LIST__TYPE_TEMPORARY, &status);
  SYS_remove_on_terminate(nullptr);
}

void vant_open_listing(const int32_t* kind, char* name, int32_t* status, int32_t name_length) {
  *status = 0;
  if (*kind == LIST_KIND_CONSOLE) {
    LIST__open_temporary(name, status, name_length);
  } else {
    const CMSG spec = LIST__counted(name, name_length);
    const int32_t mode_index = LIST_MODE_NEW_OR_APPEND;
    list_device_select(kind, &spec, &mode_index, status);
  }
  if (*status < 0) return;
  int32_t open_status = 0;
  list_device_open(&open_status);
  // A print file that cannot be opened would lose the whole listing: the open fails
  // with the file layer's status (list_device_open has reported it).
  *status = open_status == LIST_OPEN_PRINT_FILE_FAILED ? list_device_record.open_failure : 0;
}

void vant_close_listing(const int32_t* kind, const char* name, int32_t* status, int32_t name_length) {
  const int32_t closed = LIST_KIND_NONE;
  const int32_t mode_index = LIST_MODE_APPEND;
  const CMSG no_name{0, {}};
  // A collected listing typed early (its file could not be written) is gone already.
  const bool typed = list_device_record.console_file == LIST_CONSOLE_DIRECT;
  list_device_select(&closed, &no_name, &mode_index, status);
  if (*kind != LIST_KIND_CONSOLE || typed) return;
  const CMSG spec = LIST__counted(name, name_length);
  if (spec.length > 0) LIST__type_collected(&spec);
}
