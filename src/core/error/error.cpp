// State of the error module: start-up, settings and queries.
#include "core/error/error.h"

#include <cstdlib>
#include <cstring>

#include "core/error/error_state.h"

// Holds the error module's one shared state record and moves it between not started, started
// without a log and started with one. The two starts that open a log first run the plain start,
// which clears the counters and the handler stack, and then open the file. Most setters and
// queries touch the record directly, with no lock and no check that the module has started. A
// value set before the start therefore lasts only if the start does not overwrite it.
ERROR__state_record ERROR__state;
FILE* ERROR_system_log = nullptr;

namespace {

bool exit_hook_registered = false;

void read_traceback_setting() {
  const char* value = std::getenv("TRACEBACK");
  if (value == nullptr) return;
  // Other spellings, such as "On", leave the setting as it was.
  if (std::strcmp(value, "ON") == 0 || std::strcmp(value, "on") == 0) {
    ERROR__state.traceback = 1;
  } else if (std::strcmp(value, "OFF") == 0 || std::strcmp(value, "off") == 0) {
    ERROR__state.traceback = 0;
  }
}

}  // namespace

// A text that does not fit loses its beginning: with size 4, "abcdef" has length 6, so text moves
// on by 6 - 3 = 3 and "def" is stored. The size must be at least 1, because size - 1 would wrap at
// 0.
void ERROR__copy_tail(char* buffer, std::size_t size, const char* text) {
  if (text == nullptr) text = "";
  std::size_t length = std::strlen(text);
  if (length >= size) {
    text += length - (size - 1);
    length = size - 1;
  }
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

void ERROR_init_module_no_log_file() {
  ERROR__state_record& s = ERROR__state;
  if (s.startup != ERROR__NOT_STARTED) return;
  s.last_line = -1;
  s.last_file[0] = '\0';
  ERROR__set_signal_handlers();
  s.errors = s.notes = s.internal_errors = 0;
  s.failure_code = s.signal_code = s.last_type = s.handlers_run = 0;
  s.handler_top = 0;
  // A note handler set before the start is dropped here, while the suppressor and the debug
  // handler are kept.
  s.note_handler = nullptr;
  read_traceback_setting();
  ERROR_trace_set_output(stderr);
  // An atexit registration cannot be withdrawn, so the flag lives outside the state record and
  // survives ERROR__reset_module. If registering fails, the next start tries again.
  if (!exit_hook_registered) {
    exit_hook_registered = std::atexit(ERROR_exit_module) == 0;
  }
  s.startup = ERROR__STARTED_NO_LOG;
}

namespace {

void init_module_with_log(bool header_now) {
  if (ERROR__state.startup == ERROR__STARTED_WITH_LOG) return;
  // Returns at once when the module already runs without a log, so its counts and handlers carry
  // over.
  ERROR_init_module_no_log_file();
  ERROR__open_system_log(header_now);
  ERROR__state.startup = ERROR__STARTED_WITH_LOG;
}

}  // namespace

void ERROR_init_module() { init_module_with_log(true); }

void ERROR_init_module_with_deferred_header() { init_module_with_log(false); }

void ERROR__reset_module() {
  // Must come before the record is cleared, since the open stream is held there. Closing also
  // points the trace output at stderr, hence the null set afterwards.
  ERROR__close_log_stream();
  ERROR__restore_signal_handlers();
  ERROR_trace_set_output(nullptr);
  ERROR__state = ERROR__state_record{};
}

void ERROR_set_system_log(const char* name) {
  if (name == nullptr) return;
  std::size_t length = std::strlen(name);
  // Accepts 1 to 254 characters; otherwise the earlier name stays. An open log is not renamed.
  if (length < 1 || length >= ERROR_LOG_NAME_SIZE) return;
  std::memcpy(ERROR__state.log_name, name, length + 1);
}

const char* ERROR_ask_system_log() { return ERROR__state.log_name; }
FILE* ERROR_ask_system_log_stream() { return ERROR_system_log; }

void ERROR_set_log_file_status(int32_t rule) {
  ERROR__state.keep_rule = rule;
  ERROR__state.summary = true;
  // A log that stays whatever the run counts takes its header now, as at its opening.
  const bool kept_by_counts =
      rule == ERROR_LOG_KEEP_ON_NOTES_OR_ERRORS || rule == ERROR_LOG_KEEP_ON_ERRORS;
  if (!kept_by_counts && ERROR__state.opened_log != nullptr) {
    ERROR__write_log_header_now(ERROR__state.opened_log);
  }
}

int32_t ERROR_ask_log_file_status() { return ERROR__state.keep_rule; }
void ERROR_set_traceback(int flag) { ERROR__state.traceback = static_cast<unsigned char>(flag); }
int ERROR_ask_traceback() { return ERROR__state.traceback; }

void ERROR_set_error_suppressor(ERROR_suppressor_fn fn) { ERROR__state.suppressor = fn; }
void ERROR_set_note_handler(ERROR_note_handler_fn fn) { ERROR__state.note_handler = fn; }
void ERROR_cancel_note_handler() { ERROR__state.note_handler = nullptr; }

void ERROR_set_debug_handler(ERROR_debug_handler_fn fn, intptr_t value) {
  ERROR__state.debug_handler = fn;
  ERROR__state.debug_value = value;
}

void ERROR_ask_debug_handler(ERROR_debug_handler_fn* fn, intptr_t* value) {
  if (fn != nullptr) *fn = ERROR__state.debug_handler;
  if (value != nullptr) *value = ERROR__state.debug_value;
}

void ERROR_set_signal_resetter(ERROR_signal_resetter_fn fn) { ERROR__state.signal_resetter = fn; }
void ERROR_set_signal_handler(ERROR_signal_handler_fn fn) { ERROR__state.signal_handler = fn; }
ERROR_signal_handler_fn ERROR_ask_signal_handler() { return ERROR__state.signal_handler; }

void ERROR_set_failure_code(int32_t code) { ERROR__state.failure_code = code; }
int32_t ERROR_ask_failure_code() { return ERROR__state.failure_code; }
int32_t ERROR_ask_signal_code() { return ERROR__state.signal_code; }
int32_t ERROR_ask_exception_type() { return ERROR__state.last_type; }

// Null arguments are skipped. The line is -1 after a start until an error is recorded.
void ERROR_ask_last_error(char* file, int32_t* line, char* message) {
  if (file != nullptr) ERROR__copy_tail(file, ERROR_FILE_NAME_SIZE, ERROR__state.last_file);
  if (line != nullptr) *line = ERROR__state.last_line;
  if (message != nullptr) {
    ERROR__copy_tail(message, ERROR_MESSAGE_SIZE, ERROR__state.last_message);
  }
}

void ERROR_ask_statistics(int32_t* notes, int32_t* errors, int32_t* internal_errors) {
  if (notes != nullptr) *notes = ERROR__state.notes;
  if (errors != nullptr) *errors = ERROR__state.errors;
  if (internal_errors != nullptr) *internal_errors = ERROR__state.internal_errors;
}
