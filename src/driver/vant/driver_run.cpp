// One vant run: switches, default directory, listing device, the compile loop and the
// link loop over the named programs with their summaries, and the end of the listing.
// Each program's success or failure is told only in the listing.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/driver/compile_program.h"
#include "driver/vant/driver.h"
#include "linker/link/link_program.h"
#include "linker/loader/link_state.h"
#include "linker/resolve/link_error.h"
#include "services/listing/listing.h"
#include "services/cfi/cfi.h"
#include "services/dirs/cfi_dir.h"
#include "services/files/cfi_files.h"
#include "services/cfi/cfi_layer.h"
#include "services/cmsg/cmsg.h"
#include "services/startup/startup.h"
#include "services/state/failed_compiles.h"
#include "services/state/state.h"
#include "services/xledit/xledit.h"

namespace {

constexpr std::string_view VANT__SEPARATOR =
    "=====================================================================";
// Default directory 1 (the current directory, which also becomes the working directory);
// the file layer takes the index modulo 1000.
constexpr int32_t VANT__CURRENT_DIRECTORY = 3001;
constexpr int32_t VANT__ACCESS_READ = 1;
constexpr int32_t VANT__LIST_FILE_TYPE = 0;  // no default extension
constexpr int32_t VANT__KEEP = 0;
// Characters of a program name shown in "COULD NOT COMPILE".
constexpr size_t VANT__NAME_SHOWN = 49;
// On the error stream when the terminate signal ends a run before its end.
constexpr const char* VANT__ENDED_EARLY = "***ERROR*** VANT RUN ENDED EARLY BY THE TERMINATE SIGNAL";

// Text of a blank-padded field without its trailing blanks.
std::string_view VANT__trimmed(const char* text, size_t length) {
  std::string_view view(text, length);
  const size_t end = view.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : view.substr(0, end + 1);
}

// A switch field as a file specification.
CMSG VANT__counted(const char* field) {
  CMSG spec;
  const int32_t maximum = L_SPEC;
  cmsg_ftn_convert_char_to_cmsg_(field, &maximum, &spec, VANT_FIELD_LENGTH);
  return spec;
}

// The driver goes on whatever a listing write gives.
void VANT__list(std::string_view text) { LIST_write_text(text); }

void VANT__list_blank() { VANT__list({}); }
void VANT__list_separator() { VANT__list(VANT__SEPARATOR); }

std::string_view VANT__status_text(int32_t status, CMSG* text) {
  fm1930_(&status, text);
  return VANT__trimmed(text->text, static_cast<size_t>(CMSG_bounded_length(*text)));
}

void VANT__list_status_text(int32_t status) {
  CMSG text;
  VANT__list(VANT__status_text(status, &text));
}

void VANT__console(std::string_view text) {
  vant_write_console_record(text.data(), static_cast<int32_t>(text.size()));
}

// The block that ends a run whose directory or listing device could not be set up; no
// listing exists yet, so it goes to standard output. The message names nothing: the reason
// line names the directory or listing file it is about ("path: reason"), when there is one.
void VANT__console_access_failure(int32_t status, std::string_view about) {
  VANT__console({});
  VANT__console("***ERROR*** COULD NOT ACCESS DIRECTORY");
  VANT__console({});
  CMSG text;
  const std::string_view reason = VANT__status_text(status, &text);
  VANT__console(about.empty() ? std::string(reason) : std::string(about) + ": " + std::string(reason));
  VANT__console({});
  VANT__console({});
}

// What differs between the compile loop and the link loop.
struct VANT__phase {
  bool compiles;                 // the compile loop: its results decide which programs are linked
  bool reports_unusual_results;  // "COULD NOT COMPILE" for results other than 0 and 1
  const char* succeeded_one;
  const char* succeeded_many;
  const char* failed_one;
  const char* failed_many;
};

struct VANT__run {
  int32_t compile = 0;
  int32_t link = 0;
  int32_t erlst = 0;
  int32_t list = 0;
  int32_t device_kind = 0;
  char file_name[VANT_FIELD_LENGTH];
  char device_name[VANT_FIELD_LENGTH];
  char directory[VANT_FIELD_LENGTH];
  // The list file and its current line (status 0 while there is one).
  int32_t list_channel = -1;
  char line[L_SPEC + 1];
  int32_t line_length = 0;
  int32_t line_status = 0;
  // Bookkeeping of the current loop.
  int32_t successes = 0;
  int32_t failures = 0;
  std::vector<std::string> failed_names;
  // The loop's count of programs so far, and, by that count, which failed to compile:
  // the link loop goes through the same names in the same order.
  size_t ordinal = 0;
  std::vector<bool> compile_failed;
};

void VANT__read_line(VANT__run& run) {
  fm1110_(&run.list_channel, &run.line_length, run.line, &run.line_status);
  run.line_length = std::clamp(run.line_length, 0, L_SPEC);
}

// A line of format with the count filled in.
void VANT__list_count(const char* format, int32_t count) {
  CMSG format_text;
  CMSG_convert_c_to_cmsg(format, &format_text);
  CMSG line{};  // xledit_ reads the length it starts from (the Z letter)
  xledit_(&line, &format_text, &count);
  VANT__list(VANT__trimmed(line.text, static_cast<size_t>(CMSG_bounded_length(line))));
}

// The link loop's answer for a program whose compile in this run failed: its old
// module, if any, is not what the user asked to link.
void VANT__refuse_link_of_failed_compile(std::string_view shown, int32_t* result) {
  LINK_list_failed_compile(shown.substr(0, VANT__NAME_SHOWN));
  *result = 1;
}

// Nor is it what a program that calls it is to be linked with: the linker refuses that.
void VANT__note_failed_compile(const char* name, std::string_view shown) {
  CMSG module;
  if (LINK_module_spec_of(name, VANT_FIELD_LENGTH, &module) >= 0)
    sys_note_failed_compile(&module, shown.substr(0, VANT__NAME_SHOWN));
}

// Where the listing goes nowhere, a failed program still gets a line on the error stream.
void VANT__tell_unlisted_failure(const VANT__phase& phase, std::string_view shown, int32_t result) {
  std::string line = std::string(shown) + (phase.compiles ? ": compilation failed" : ": linking failed");
  CMSG text;
  if (result < 0) line += ": " + std::string(VANT__status_text(result, &text));
  LIST_report_unlisted(line);
}

void VANT__program(VANT__run& run, const VANT__phase& phase, VANT_program_fn routine, const char* name) {
  int32_t result = 0;
  const std::string_view shown = VANT__trimmed(name, VANT_FIELD_LENGTH);
  const size_t ordinal = run.ordinal++;
  if (!phase.compiles && ordinal < run.compile_failed.size() && run.compile_failed[ordinal]) {
    VANT__refuse_link_of_failed_compile(shown, &result);
  } else {
    routine(name, &result, VANT_FIELD_LENGTH);
  }
  if (phase.compiles) run.compile_failed.push_back(result != 0);
  if (phase.compiles && result != 0) VANT__note_failed_compile(name, shown);
  if (result == 0) {
    ++run.successes;
  } else {
    ++run.failures;
    VANT__tell_unlisted_failure(phase, shown, result);
    if (run.failures <= VANT_FAILURE_LIST_MAX) run.failed_names.emplace_back(shown);
    if (phase.reports_unusual_results && result != 1) {
      VANT__list_blank();
      VANT__list("***ERROR*** COULD NOT COMPILE: " + std::string(shown.substr(0, VANT__NAME_SHOWN)));
      VANT__list_blank();
      if (result < 0) {
        VANT__list_status_text(result);
        VANT__list_blank();
      }
    }
  }
  VANT__list_separator();
}

// Handles one name unless it is empty or blank.
void VANT__name(VANT__run& run, const VANT__phase& phase, VANT_program_fn routine, const char* field) {
  if (!VANT__trimmed(field, VANT_FIELD_LENGTH).empty()) VANT__program(run, phase, routine, field);
}

// The single name, or every line of the list file from the current one.
void VANT__names(VANT__run& run, const VANT__phase& phase, VANT_program_fn routine) {
  if (run.list == 0) {
    VANT__name(run, phase, routine, run.file_name);
    return;
  }
  while (run.line_status == 0) {
    char field[VANT_FIELD_LENGTH];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, run.line, static_cast<size_t>(run.line_length));
    VANT__name(run, phase, routine, field);
    VANT__read_line(run);
  }
  // Only the end of the file ends the names quietly: a failed read is told, and it
  // ends the names too, so a file that keeps failing cannot hold the run for ever.
  if (run.line_status != CFI_END_OF_FILE) {
    VANT__list_blank();
    VANT__list("***ERROR*** COULD NOT READ FILE NAMES IN LIST FILE");
    VANT__list_blank();
    VANT__list_status_text(run.line_status);
    VANT__list_blank();
    VANT__list_separator();
  }
}

void VANT__summary(const VANT__run& run, const VANT__phase& phase) {
  VANT__list_blank();
  VANT__list_count(run.successes == 1 ? phase.succeeded_one : phase.succeeded_many, run.successes);
  if (run.failures > 0) {
    VANT__list_blank();
    VANT__list_count(run.failures == 1 ? phase.failed_one : phase.failed_many, run.failures);
    for (const std::string& name : run.failed_names) VANT__list(name);
  }
  VANT__list_blank();
  VANT__list_separator();
}

// One loop: the counts from 0, every name through routine, the summary.
void VANT__loop(VANT__run& run, const VANT__phase& phase, VANT_program_fn routine) {
  run.successes = 0;
  run.failures = 0;
  run.failed_names.clear();
  run.ordinal = 0;
  VANT__names(run, phase, routine);
  VANT__summary(run, phase);
}

// Opens the list file and reads its first line; false (after the message in the
// listing) when the run cannot go on.
bool VANT__open_list_file(VANT__run& run) {
  const CMSG spec = VANT__counted(run.file_name);
  int32_t channel = 0;
  fm1010_(&spec, &VANT__ACCESS_READ, &VANT__LIST_FILE_TYPE, &channel);
  if (channel < 0) {
    VANT__list_blank();
    VANT__list("***ERROR*** COULD NOT OPEN LIST FILE");
    VANT__list_blank();
    VANT__list_status_text(channel);
    VANT__list_blank();
    VANT__list_separator();
    return false;
  }
  run.list_channel = channel;
  VANT__read_line(run);
  if (run.line_status < 0 || run.line_length == 0) {
    VANT__list_blank();
    VANT__list("***ERROR*** COULD NOT READ FILE NAMES IN LIST FILE");
    VANT__list_blank();
    VANT__list_separator();
    return false;
  }
  return true;
}

// The files of a program that a listing must never be written over: its source, and
// the module and executable that the run reads or replaces.
bool VANT__is_program_file(const CMSG& listing, const CMSG& program) {
  for (int32_t type : {MODULE_SOURCE_TYPE, MODULE_TYPE_UNIVERSAL, LINK_EXECUTABLE_TYPE}) {
    if (LIST_is_same_file(&listing, &program, type)) return true;
  }
  return false;
}

// True when the listing file the switches name is one of the run's files: the list
// file, or a file of a program it names (or of the single program). Appending the
// listing there would spoil the input or be lost with the replaced output.
bool VANT__listing_is_a_run_file(const VANT__run& run) {
  if (run.device_kind != LIST_KIND_FILE && run.device_kind != LIST_KIND_CONSOLE_FILE) return false;
  const CMSG listing = VANT__counted(run.device_name);
  const CMSG named = VANT__counted(run.file_name);
  if (run.list == 0) return VANT__is_program_file(listing, named);
  if (LIST_is_same_file(&listing, &named, VANT__LIST_FILE_TYPE)) return true;
  int32_t channel = 0;
  fm1010_(&named, &VANT__ACCESS_READ, &VANT__LIST_FILE_TYPE, &channel);
  if (channel < 0) return false;  // the run tells this when it opens the list
  bool found = false;
  char line[L_SPEC + 1];
  int32_t length = 0;
  int32_t status = 0;
  for (fm1110_(&channel, &length, line, &status); status == 0 && !found;
       fm1110_(&channel, &length, line, &status)) {
    CMSG program{};
    program.length = std::clamp(length, 0, L_SPEC);
    std::memcpy(program.text, line, static_cast<size_t>(program.length));
    found = program.length > 0 && VANT__is_program_file(listing, program);
  }
  fm1400_(&channel, &VANT__KEEP, &status);
  return found;
}

// Sets the default directory; false (after the message) when it cannot be set.
bool VANT__enter_directory(const VANT__run& run) {
  const CMSG spec = VANT__counted(run.directory);
  if (spec.length == 0) return true;
  int32_t status = 0;
  fm1610_(&VANT__CURRENT_DIRECTORY, &spec, &status);
  if (status >= 0) return true;
  VANT__console_access_failure(status, VANT__trimmed(run.directory, VANT_FIELD_LENGTH));
  return false;
}

constexpr VANT__phase VANT__COMPILE_PHASE{true,
                                          true,
                                          "*** %i VELT PROGRAM COMPILED WITHOUT ERROR",
                                          "*** %i VELT PROGRAMS COMPILED WITHOUT ERROR",
                                          "*** %i VELT PROGRAM FAILED COMPILATION, IT IS:",
                                          "*** %i VELT PROGRAMS FAILED COMPILATION, THEY ARE:"};
constexpr VANT__phase VANT__LINK_PHASE{false,
                                       false,
                                       "*** %i VELT PROGRAM LINKED WITHOUT ERROR",
                                       "*** %i VELT PROGRAMS LINKED WITHOUT ERROR",
                                       "*** %i VELT PROGRAM FAILED LINKING, IT IS:",
                                       "*** %i VELT PROGRAMS FAILED LINKING, THEY ARE:"};

// The programs of the run, compiled and then linked; the listing is open.
void VANT__programs(VANT__run& run, const VANT_program_routines& routines) {
  VANT__list_separator();
  if (run.list != 0 && !VANT__open_list_file(run)) return;
  if (run.compile != 0) {
    if (run.erlst != 0) {
      int32_t mode = 0;
      vant_toggle_error_listing(&mode);
    }
    VANT__loop(run, VANT__COMPILE_PHASE, routines.compile);
  }
  if (run.link != 0) {
    if (run.list != 0) {
      int32_t status = 0;
      fm1320_(&run.list_channel, &status);
      VANT__read_line(run);
    }
    VANT__loop(run, VANT__LINK_PHASE, routines.link);
  }
}

}  // namespace

void vant_run(const VANT_program_routines* routines) {
  vant_init();
  VANT__run run;
  std::memset(run.device_name, ' ', sizeof run.device_name);
  std::memset(run.directory, ' ', sizeof run.directory);
  int32_t status = 0;
  vant_get_switches(&run.compile, &run.link, &run.erlst, run.file_name, &run.list, &run.device_kind,
                    run.device_name, run.directory, &status, VANT_FIELD_LENGTH, VANT_FIELD_LENGTH,
                    VANT_FIELD_LENGTH);
  SYS_note_on_terminate(VANT__ENDED_EARLY);
  if (status == VANT_SWITCHES_GOOD && VANT__enter_directory(run)) {
    // The listing file the switches name; the console's and the printer's files have none
    // until they are opened.
    const std::string listing(VANT__trimmed(run.device_name, VANT_FIELD_LENGTH));
    if (VANT__listing_is_a_run_file(run)) {
      VANT__console_access_failure(CFI_INVALID_REQUEST, listing);
    } else {
      vant_open_listing(&run.device_kind, run.device_name, &status, VANT_FIELD_LENGTH);
      if (status < 0) VANT__console_access_failure(status, listing);
      else VANT__programs(run, *routines);
    }
  }
  vant_close_listing(&run.device_kind, run.device_name, &status, VANT_FIELD_LENGTH);
  if (run.list_channel >= 0) fm1400_(&run.list_channel, &VANT__KEEP, &status);
  SYS_note_on_terminate(nullptr);
}

void vant_main() {
  const VANT_program_routines routines{vant_compile_program, vant_link_program};
  vant_run(&routines);
}
