// The listing device: selecting, starting, writing and ending the listing.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "services/listing/listing.h"
#include "services/cfi/cfi.h"
#include "services/files/cfi_files.h"
#include "services/state/state.h"
#include "services/ud/ud.h"
#include "services/ui/uistubs.h"

LIST_device list_device_record{0, -1, {}, LIST_STATE_CLOSED, {}, 0, LIST_CONSOLE_NONE};

namespace {

constexpr int32_t LIST__ACCESS_NEW = 2;
constexpr int32_t LIST__ACCESS_REPLACE = 3;
constexpr int32_t LIST__ACCESS_APPEND = 4;
constexpr int32_t LIST__ACCESS_PRINT = 6;
constexpr int32_t LIST__TYPE_LISTING = 4;
constexpr int32_t LIST__TYPE_LOG = 2004;
constexpr int32_t LIST__TYPE_PRINT = 0;
constexpr int32_t LIST__KEEP = 0;

// The file kind's mode index to its access code; an unknown index creates a new file.
int32_t LIST__access_of(int32_t mode_index) {
  switch (mode_index) {
    case LIST_MODE_REPLACE: return LIST__ACCESS_REPLACE;
    case LIST_MODE_APPEND: return LIST__ACCESS_APPEND;
    default: return LIST__ACCESS_NEW;
  }
}

bool LIST__shows_console(int32_t kind) {
  return kind == LIST_KIND_CONSOLE || kind == LIST_KIND_CONSOLE_PRINTER || kind == LIST_KIND_CONSOLE_FILE;
}

bool LIST__prints(int32_t kind) { return kind == LIST_KIND_PRINTER || kind == LIST_KIND_CONSOLE_PRINTER; }

bool LIST__names_file(int32_t kind) { return kind == LIST_KIND_FILE || kind == LIST_KIND_CONSOLE_FILE; }

void LIST__report(const char* message, int32_t status) {
  koerr(message, &status, static_cast<int32_t>(std::strlen(message)));
}

// Closes a channel of the device, keeping its file, and reports a failure. A listing
// keeps what was written even after a failed write, which would make the file layer
// discard the file (a new one would be gone, and with it the record of the run).
void LIST__close_channel(int32_t channel) {
  CMSG file{};
  int32_t status = 0;
  fm1440_(&channel, &CFI_ITEM_SPEC, &file, &status);
  const int32_t no_failure = 0;
  fm1441_(&channel, &CFI_ITEM_STICKY, &no_failure, &status);
  fm1400_(&channel, &LIST__KEEP, &status);
  LIST__report_close_error(status, &file);
}

// Opens name as a text file and protects its channel; result: the channel or a
// negative status. A listing may hold what only its user should read: a file it creates
// gets mode 0600 (the file layer creates new files under the process's umask, narrowed
// while the file is opened). Each line reaches the file as it is written, so a full file
// system is told at the line that meets it, and what was listed before is on the disk.
int32_t LIST__open_protected(const CMSG* name, int32_t access, int32_t type) {
  int32_t channel = 0;
  const mode_t previous_mask = umask(077);
  fm1010_(name, &access, &type, &channel);
  umask(previous_mask);
  if (channel < 0) return channel;
  int32_t status = 0;
  fm1420_(&channel, &status);
  const int32_t on = 1;
  fm1441_(&channel, &CFI_ITEM_WRITE_THROUGH, &on, &status);
  return channel;
}

// The console's collected listing could not be written: what it holds is typed now and
// the file deleted, and the rest of the listing goes straight to standard output, so
// that nothing listed is lost and the failure shows where it happened.
void LIST__type_collected_early() {
  LIST_device& device = list_device_record;
  LIST__close_channel(device.channel);
  device.channel = -1;
  LIST__type_collected(&device.device_name);
  device.console_file = LIST_CONSOLE_DIRECT;
}

// The new file of a named-file kind; an existing file is appended to under
// LIST_MODE_NEW_OR_APPEND.
int32_t LIST__open_named_file(const CMSG* name, int32_t mode_index, int32_t access) {
  int32_t channel = LIST__open_protected(name, access, LIST__TYPE_LISTING);
  if (channel == CFI_FILE_EXISTS && mode_index == LIST_MODE_NEW_OR_APPEND) {
    channel = LIST__open_protected(name, LIST__ACCESS_APPEND, LIST__TYPE_LISTING);
  }
  return channel;
}

// Writes one piece to wherever the kind sends it; false ends the line (the device has
// failed).
bool LIST__write_piece(const char* text, int32_t length, int32_t* status) {
  LIST_device& device = list_device_record;
  if (LIST__shows_console(list_device)) {
    int32_t hook_status = 0;
    UI_write_list_line(&length, text, &hook_status);
    if (hook_status != 0) {
      device.state = LIST_STATE_FAILED;
      *status = 1;
      return false;
    }
  }
  if (device.console_file == LIST_CONSOLE_DIRECT) {
    LIST__type_line(text, length);
    return true;
  }
  if (device.channel >= 0) {
    int32_t write_status = 0;
    fm1210_(&device.channel, &length, text, &write_status);
    if (write_status < 0) {
      LIST__report("Listing device write error", write_status);
      if (device.console_file == LIST_CONSOLE_COLLECTING) {
        LIST__type_collected_early();
        LIST__type_line(text, length);
        return true;
      }
      device.state = LIST_STATE_FAILED;
      *status = 1;
      return false;
    }
  }
  return true;
}

}  // namespace

void list_device_select(const int32_t* kind, const CMSG* name, const int32_t* mode_index,
                        int32_t* status) {
  LIST_device& device = list_device_record;
  list_device_close();
  device.console_file = LIST_CONSOLE_NONE;
  if (list_device == LIST_KIND_LOG) {
    if (device.channel >= 0) LIST__close_channel(device.channel);
    device.channel = -1;
    list_device = LIST_KIND_NONE;
  }
  *status = 0;
  int32_t channel = -1;
  int32_t mode = 0;
  if (LIST__prints(*kind)) {
    mode = LIST__ACCESS_PRINT;  // the print file is opened when the listing starts
  } else if (LIST__names_file(*kind)) {
    mode = LIST__access_of(*mode_index);
    channel = LIST__open_named_file(name, *mode_index, mode);
  } else if (*kind == LIST_KIND_LOG) {
    mode = LIST__ACCESS_APPEND;
    channel = LIST__open_protected(name, mode, LIST__TYPE_LOG);
  }
  const bool opens_file = LIST__names_file(*kind) || *kind == LIST_KIND_LOG;
  if (opens_file && channel < 0) {
    *status = channel;
    return;
  }
  if (list_device >= LIST_KIND_PRINTER && list_device <= LIST_KIND_CONSOLE_FILE && device.channel >= 0) {
    LIST__close_channel(device.channel);
  }
  list_device = *kind;
  device.open_mode = mode;
  device.channel = channel;
  device.device_name = *name;
  device.device_name.length = CMSG_bounded_length(*name);
}

void list_device_open(int32_t* status) {
  LIST_device& device = list_device_record;
  *status = LIST_OPEN_STARTED;
  if (device.state == LIST_STATE_OPEN) return;
  device.state = LIST_STATE_OPEN;
  device.open_failure = 0;
  if (LIST__prints(list_device) && device.channel < 0) {
    const int32_t channel =
        LIST__open_protected(&device.default_name, LIST__ACCESS_PRINT, LIST__TYPE_PRINT);
    if (channel < 0) {
      *status = LIST_OPEN_PRINT_FILE_FAILED;
      device.state = LIST_STATE_FAILED;
      device.open_failure = channel;
      LIST__report("Listing device not opened", channel);
      return;
    }
    device.channel = channel;
  }
  if (LIST__shows_console(list_device)) UI_flush_list();
}

void list_device_write(const char* text, const int32_t* length, int32_t* status) {
  if (list_device_record.state != LIST_STATE_OPEN) {
    *status = 1;
    return;
  }
  *status = 0;
  const int32_t total = std::clamp(*length, 0, LIST_PIECE_LENGTH * LIST_PIECE_COUNT);
  int32_t offset = 0;
  do {
    const int32_t piece = std::min(total - offset, LIST_PIECE_LENGTH);
    if (!LIST__write_piece(text + offset, piece, status)) return;
    offset += piece;
  } while (offset < total);
}

int32_t LIST_write_text(std::string_view text) {
  const auto length = static_cast<int32_t>(text.size());
  int32_t status = 0;
  list_device_write(text.data(), &length, &status);
  return status;
}

void list_device_close() {
  LIST_device& device = list_device_record;
  if (device.state != LIST_STATE_CLOSED) {
    device.state = LIST_STATE_CLOSED;
    // Closing the print file hands it to the printer.
    if (LIST__prints(list_device) && device.channel >= 0) {
      LIST__close_channel(device.channel);
      device.channel = -1;
    }
  }
  if (LIST__shows_console(list_device)) UI_flush_list();
}

bool LIST_is_same_file(const CMSG* listing, const CMSG* input, int32_t input_type) {
  return udSameFile(listing, LIST__TYPE_LISTING, input, input_type);
}

void LIST__reset_device() {
  list_device = LIST_KIND_CONSOLE;
  list_device_record = LIST_device{0, -1, {}, LIST_STATE_CLOSED, {}, 0, LIST_CONSOLE_NONE};
}
