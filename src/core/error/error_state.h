// Process-wide state of the error module, shared by its source files only.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/error/error.h"

struct ERROR__handler_entry {
  ERROR_handler_fn routine;
  int32_t kind;
  intptr_t value;
};

// Start-up states.
inline constexpr int32_t ERROR__NOT_STARTED = 0;
inline constexpr int32_t ERROR__STARTED_NO_LOG = 1;
inline constexpr int32_t ERROR__STARTED_WITH_LOG = 2;

inline constexpr int ERROR__CAUGHT_SIGNAL_COUNT = 5;

// The fields that start-up sets come first and the large buffers last, so that a run that
// meets no error touches few of the record's pages.
struct ERROR__state_record {
  int32_t startup = ERROR__NOT_STARTED;
  int32_t keep_rule = ERROR_LOG_KEEP_NONE;
  bool summary = false;

  int32_t errors = 0;
  int32_t notes = 0;
  int32_t internal_errors = 0;

  int32_t failure_code = 0;
  int32_t signal_code = 0;
  // The caught signal being raised as an error (0 for none), and that of the last raise:
  // a run that a raised signal ends ends as that signal ends a run (ERROR_end_by_signal).
  int raising_signal = 0;
  int raised_signal = 0;
  int32_t last_type = 0;
  int32_t handlers_run = 0;
  bool pending = false;
  bool acknowledged = false;
  unsigned char traceback = 0;

  // The stream this process opened on the log (the only one it may close).
  FILE* opened_log = nullptr;
  int opened_log_fd = -1;
  long utc_offset_seconds = 0;  // local time offset, for the signal-safe end line (set with the header)

  int32_t rewind_count = 0;
  int32_t collapse_depth = 0;
  int32_t traceback_depth = 0;

  ERROR_suppressor_fn suppressor = nullptr;
  ERROR_note_handler_fn note_handler = nullptr;
  ERROR_debug_handler_fn debug_handler = nullptr;
  intptr_t debug_value = 0;
  ERROR_signal_resetter_fn signal_resetter = nullptr;
  ERROR_signal_handler_fn signal_handler = nullptr;

  int32_t handler_top = 0;
  bool signals_installed = false;
  struct sigaction saved_actions[ERROR__CAUGHT_SIGNAL_COUNT] = {};

  char log_name[ERROR_LOG_NAME_SIZE] = {};
  // The file this process created for the log (the only one it may remove).
  char created_log_path[ERROR_LOG_NAME_SIZE] = {};

  int32_t last_line = -1;
  char last_file[ERROR_FILE_NAME_SIZE] = {};
  char last_message[ERROR_MESSAGE_SIZE] = {};

  ERROR__handler_entry handlers[ERROR_MAX_HANDLERS] = {};
};

extern ERROR__state_record ERROR__state;

// Copies the last (size - 1) characters of text into a buffer of size bytes.
void ERROR__copy_tail(char* buffer, std::size_t size, const char* text);

// Closes the log stream this process opened (never the error stream) and
// forgets it.
void ERROR__close_log_stream();

// Writes what the file takes of the text, stopping at the first failure: the count
// written. Only write(2) is used, so a signal handler may call it.
std::size_t ERROR__write_what_fits(int fd, const char* text, std::size_t size);

// Opens the log's stream on the log file; the header is owed until the first byte
// goes through the stream. Null when no stream can be made.
FILE* ERROR__open_log_stream(int fd);

// Writes the header's lead, which needs no look-up, to the opened log; when the file
// cannot take it the header has failed.
void ERROR__begin_log_header();

// Sends the log's buffered lines to its file (paying the header when it is owed); a
// failed write rewinds the log behind its header. True when the write failed.
bool ERROR__flush_log(FILE* log);

// Writes the owed header at once, as part of the start-up: when the file cannot take
// it the start-up is aborted (ERROR__abandon_log_on_header_failure).
void ERROR__write_log_header_now(FILE* log);

// The header could not be written at the start-up: the log is removed and the run ends
// with status 1.
[[noreturn]] void ERROR__abandon_log_on_header_failure();
// The header owed until the log's first use could not be written: the log is removed,
// the failure told once on the error stream, and the run goes on without a log.
void ERROR__drop_log_on_header_failure(int error);

// The runtime library's 24-character date and time with its newline.
inline constexpr std::size_t ERROR__DATE_SIZE = 32;
void ERROR__format_local_date(char (&buffer)[ERROR__DATE_SIZE], std::time_t when);

// Puts back the signal actions that were in place before the module started.
void ERROR__restore_signal_handlers();
