// The directory listing of the menus: on the screen, or into a temporary list file of
// the sources or compiled modules that match a wildcard request.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/requests/requests.h"
#include "core/posix/posix.h"
#include "services/cfi/cfi.h"
#include "services/dirs/cfi_dir.h"
#include "services/files/cfi_files.h"
#include "services/names/cfi_names.h"
#include "services/startup/startup.h"

namespace {

constexpr int32_t CURRENT_DIRECTORY = 1;
constexpr int32_t NO_TYPE = 0;
constexpr int32_t ACCESS_NEW = 2;
constexpr int32_t KEEP = 0;
constexpr int32_t DISCARD = 1;
constexpr int32_t LISTING_OPTIONS = 2048;  // the pattern is an argument of the listing
// New names tried when a unique name is already taken by another file.
constexpr int32_t NAME_ATTEMPTS = 100;

// Creates a new list file of a unique name (readable by this user only); the channel,
// or the failure. A name that is taken is never opened: another is chosen.
int32_t create_list_file(CMSG* name) {
  const mode_t previous_mask = umask(077);
  int32_t status = CFI_FILE_EXISTS;
  for (int32_t attempt = 0; attempt < NAME_ATTEMPTS && status == CFI_FILE_EXISTS; ++attempt) {
    fm1811_(name, &status);
    if (status >= 0) fm1010_(name, &ACCESS_NEW, &NO_TYPE, &status);
  }
  umask(previous_mask);
  return status;
}

bool ends_with(const udHdr& entry, const char* suffix) {
  const auto length = static_cast<int32_t>(std::strlen(suffix));
  return entry.name.length >= length && std::memcmp(entry.name.text + entry.name.length - length, suffix,
                                                    static_cast<size_t>(length)) == 0;
}

// The entry belongs in the list file of the mode (only these two mixes of case).
bool wanted(int32_t mode, const udHdr& entry) {
  if (mode == TOLM_LIST_SOURCES) return ends_with(entry, ".ves") || ends_with(entry, ".VES");
  return ends_with(entry, ".vei") || ends_with(entry, ".VEI");
}

void report_list_failure(int32_t status) {
  std::printf("\n*ERROR* writing the list file: %s [RETURN]", TOLM_status_text(status).c_str());
  TOLM_pause();
}

// Closes the list file, removing it, and forgets its name.
void discard_list_file(int32_t channel, TOLM_text* name) {
  int32_t status = 0;
  fm1400_(&channel, &DISCARD, &status);
  *name = TOLM_text{};
}

// The listing cannot be had: why, then the error line and a pause.
void report_directory_failure(const std::string& reason) {
  std::printf("\n%s\n*ERROR* trying to open directory [RETURN]", reason.c_str());
  TOLM_pause();
}

// Every entry of the listing: on the screen (mode 3) or the wanted ones into the list
// file. Result: the count of entries, or a failed write's status.
int32_t take_entries(int32_t mode, int32_t listing, int32_t list_channel) {
  int32_t count = 0;
  for (;;) {
    udHdr entry{};
    int32_t status = 0;
    fm1160_(&listing, &entry, &status);
    if (status != 0) return count;
    ++count;
    if (mode == TOLM_LIST_SCREEN) {
      std::printf("%.*s\n", static_cast<int>(entry.name.length), entry.name.text);
    } else if (wanted(mode, entry)) {
      fm1210_(&list_channel, &entry.name.length, entry.name.text, &status);
      if (status < 0) return status;
    }
  }
}

}  // namespace

int32_t tolm_get_list(const int32_t* mode, const TOLM_text* pattern, TOLM_text* list_file) {
  CMSG directory{};
  int32_t status = 0;
  fm1600_(&CURRENT_DIRECTORY, &directory, &status);
  if (status < 0 || directory.length == 0) {
    report_directory_failure(status < 0
                                 ? "The current directory cannot be had: " + TOLM_status_text(status)
                                 : TOLM_directory_refusal());
    return status < 0 ? status : CFI_INVALID_NAME;
  }
  const bool to_file = *mode != TOLM_LIST_SCREEN;
  int32_t list_channel = -1;
  *list_file = TOLM_text{};
  if (to_file) {
    // Signals wait until the new file is named for removal.
    const posix::SignalsHeld held;
    CMSG name{};
    list_channel = create_list_file(&name);
    if (list_channel < 0) {
      report_list_failure(list_channel);
      return list_channel;
    }
    *list_file = TOLM_text_of_cmsg(name);
    // A signal that ends tolma while the file exists removes it.
    CMSG path{};
    fm1440_(&list_channel, &CFI_ITEM_SPEC, &path, &status);
    path.text[CMSG_bounded_length(path)] = '\0';
    if (status >= 0) SYS_remove_on_terminate(path.text);
    status = 0;
  }

  const CMSG pattern_spec = TOLM_cmsg_of(*pattern);
  int32_t listing = 0;
  fm1060_(&directory, &LISTING_OPTIONS, nullptr, &pattern_spec, &listing);
  if (listing < 0) {
    if (to_file) discard_list_file(list_channel, list_file);
    report_directory_failure("Cannot list " + std::string(pattern->text) + ": " +
                             TOLM_status_text(listing));
    return listing;
  }
  const int32_t count = take_entries(*mode, listing, list_channel);
  fm1400_(&listing, &KEEP, &status);
  if (!to_file) {
    std::printf("\n%d file(s) were listed  [RETURN]\n", static_cast<int>(count));
    TOLM_pause();
    return 0;
  }
  if (count < 0) {
    discard_list_file(list_channel, list_file);
    report_list_failure(count);
    return count;
  }
  fm1400_(&list_channel, &KEEP, &status);
  if (status < 0) report_list_failure(status);
  return status < 0 ? status : 0;
}
