// Raising errors, escapes, notes and collapses, and running the handler stack.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/error/error.h"
#include "core/error/error_state.h"

namespace {

// The count this bounds rises with each entry popped, skipped ones too, and ERROR_longjump sets it
// to zero: the 101st pop without a jump collapses the run.
constexpr int32_t kMaxHandlersWithoutLongjump = 100;
constexpr int32_t kNotesWithTraceback = 100;
constexpr int32_t kSignalIllegalInstruction = 4;
constexpr int32_t kSignalSegmentViolation = 11;

// The failure code is the absolute value of the number (the most negative
// number has none, so it keeps the largest).
int32_t failure_code_of(int32_t number) {
  if (number >= 0) return number;
  return number == INT32_MIN ? INT32_MAX : -number;
}

// Errors with these numbers are always logged, whatever the caller asked.
bool is_always_loud(int32_t number) {
  return number < 0 || number == ERROR_INTERNAL_NUMBER || number == kSignalIllegalInstruction ||
         number == kSignalSegmentViolation;
}

void format_message(char* buffer, const char* format, va_list args) {
  std::vsnprintf(buffer, ERROR_MESSAGE_SIZE, format, args);
}

void write_frame_to_stderr(const char* rule, const char* line) {
  std::fprintf(stderr, "%s\n%s\n%s\n", rule, line, rule);
}

}  // namespace

void ERROR__log_error_lines(const char* kind, const char* file, int32_t line, const char* message) {
  std::size_t length = std::strlen(message);
  // The message's own final newline is dropped since the format adds one; the length test keeps an
  // empty message from being read at index -1.
  bool drop_newline = length > 0 && message[length - 1] == '\n';
  lprintf("*** %s in line %d of %s\n", kind, line, file == nullptr ? "" : file);
  lprintf("+++ %.*s\n", static_cast<int>(drop_newline ? length - 1 : length), message);
}

// Control does not come back from here: the state is recorded, the lines are logged, and
// ERROR__run_handlers either leaves through a handler's jump or ends the run.
void ERROR__raise_error(int32_t type, const char* file, int32_t line, int32_t number, bool reported,
                        const char* format, va_list args) {
  ERROR__state_record& s = ERROR__state;
  // Taken first, since the suppressor and the log calls below may change errno before it is
  // printed.
  int saved_errno = errno;
  bool quiet = !reported;
  s.pending = true;
  s.acknowledged = false;

  if (number == 0) number = ERROR_INTERNAL_NUMBER;
  if (number == ERROR_INTERNAL_NUMBER) ++s.internal_errors;

  // Escapes and user aborts keep the caller's choice. For the rest, a loud number overrides a
  // quiet request, and the suppressor is asked only about numbers that are neither loud nor
  // already quiet.
  bool caller_decides = type == ERROR_TYPE_ESCAPE || number == ERROR_USER_ABORT_NUMBER;
  if (caller_decides || is_always_loud(number)) {
    if (!caller_decides) quiet = false;
  } else if (!quiet && s.suppressor != nullptr && s.suppressor(number)) {
    quiet = true;
  }

  if (type == ERROR_TYPE_ERROR && number != ERROR_USER_ABORT_NUMBER && !quiet) {
    ++s.errors;
    lprintf("errno=%d\n", saved_errno);
  } else {
    // pending stays true only for an error that was counted, so that ERROR_acknowledge_handled
    // does not take off one that was not.
    s.pending = false;
  }

  s.failure_code = failure_code_of(number);
  // The signal moves from raising to raised and is cleared, so it belongs to this raise alone: the
  // next ordinary raise sets raised_signal to 0.
  s.raised_signal = s.raising_signal;
  s.raising_signal = 0;
  ERROR__copy_tail(s.last_file, sizeof s.last_file, file);
  s.last_line = line;
  s.last_type = type;
  if (format != nullptr) {
    format_message(s.last_message, format, args);
  } else {
    ERROR__copy_tail(s.last_message, sizeof s.last_message,
                     number == ERROR_USER_ABORT_NUMBER ? "user abort" : "escape");
  }

  if (number == ERROR_INTERNAL_NUMBER) {
    ERROR__log_error_lines("INTERNAL ERROR", file, line, s.last_message);
  } else if (!quiet) {
    char kind[32];
    std::snprintf(kind, sizeof kind, "ERROR code %d", s.failure_code);
    ERROR__log_error_lines(kind, file, line, s.last_message);
  }
  if (!quiet && type == ERROR_TYPE_ERROR && s.traceback) ERROR__trace_back_to_log();
  ERROR__run_handlers(type);
}

// A raise with neither format nor arguments (escapes and user aborts).
[[noreturn]] static void raise_without_message(int32_t type, const char* file, int32_t line,
                                               int32_t number) {
  va_list none{};
  ERROR__raise_error(type, file, line, number, false, nullptr, none);
}

void ERROR_vraise(const char* file, int32_t line, int32_t number, const char* format, va_list args) {
  if (number == ERROR_USER_ABORT_NUMBER) {
    ERROR_internal(file, line, "You must use ERROR_user_abort to generate a user abort");
  }
  ERROR__raise_error(ERROR_TYPE_ERROR, file, line, number, true, format, args);
}

void ERROR_raise(const char* file, int32_t line, int32_t number, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ERROR_vraise(file, line, number, format, args);
}

void ERROR_vexception(const char* file, int32_t line, int32_t number, const char* format, va_list args) {
  // Passing false leaves the error unlogged and uncounted unless its number is a loud one;
  // handlers of both kinds still run, since the type is ERROR_TYPE_ERROR.
  ERROR__raise_error(ERROR_TYPE_ERROR, file, line, number, false, format, args);
}

void ERROR_exception(const char* file, int32_t line, int32_t number, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ERROR_vexception(file, line, number, format, args);
}

void ERROR_vinternal(const char* file, int32_t line, const char* format, va_list args) {
  ERROR__raise_error(ERROR_TYPE_ERROR, file, line, ERROR_INTERNAL_NUMBER, true, format, args);
}

void ERROR_internal(const char* file, int32_t line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ERROR_vinternal(file, line, format, args);
}

void ERROR_escape(const char* file, int32_t line, int32_t number) {
  raise_without_message(ERROR_TYPE_ESCAPE, file, line, number);
}

void ERROR_user_abort(const char* file, int32_t line) {
  raise_without_message(ERROR_TYPE_ERROR, file, line, ERROR_USER_ABORT_NUMBER);
}

void ERROR_vnote(const char* file, int32_t line, const char* format, va_list args) {
  ERROR__state_record& s = ERROR__state;
  if (s.note_handler != nullptr) {
    va_list copy;
    // Formatting below consumes args, so the note handler works on a copy.
    va_copy(copy, args);
    s.note_handler(file, line, format, copy);
    va_end(copy);
  }
  char message[ERROR_MESSAGE_SIZE];
  format_message(message, format, args);
  ERROR__log_error_lines("NOTE::", file, line, message);
  ++s.notes;
  if (!s.traceback) return;
  // The count already includes this note: number 100 still gets its traceback, number 101 the
  // suppression line.
  if (s.notes <= kNotesWithTraceback) {
    ERROR__trace_back_to_log();
  } else {
    lprintf("  Traceback suppressed after %d notes\n", kNotesWithTraceback);
  }
}

void ERROR_note(const char* file, int32_t line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ERROR_vnote(file, line, format, args);
  va_end(args);
}

void ERROR_vcollapse(const char* file, int32_t line, const char* format, va_list args) {
  ERROR__state_record& s = ERROR__state;
  // The depth is never lowered. A collapse inside a collapse, perhaps from the logging below, is 2
  // and moves the log to stderr; a third ends at once through _exit, which runs no exit routines
  // and flushes no streams.
  ++s.collapse_depth;
  if (s.collapse_depth >= 3) _exit(1);
  if (s.collapse_depth == 2) {
    ERROR_system_log = stderr;
    std::fputs("ERROR: recursive call to ERROR_vcollapse\n", stderr);
    std::fputs("ERROR: sending output to stderr\n", stderr);
  }
  ++s.errors;
  char message[ERROR_MESSAGE_SIZE];
  format_message(message, format, args);
  ERROR__log_error_lines("COLLAPSE::", file, line, message);
  ERROR__trace_back_to_log();
  write_frame_to_stderr("====================", "Fatal error detected");
  std::exit(1);
}

void ERROR_collapse(const char* file, int32_t line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ERROR_vcollapse(file, line, format, args);
}

void ERROR__run_handlers(int32_t type) {
  ERROR__state_record& s = ERROR__state;
  if (s.debug_handler != nullptr && type == ERROR_TYPE_ERROR) {
    s.debug_handler(s.failure_code, s.debug_value);
  }
  while (s.handler_top > 0) {
    // The entry is popped and copied before its routine runs: an error raised inside it goes on to
    // the entries below, and a handler set inside it may reuse the slot. With 3 entries, left is 2
    // and slot 2 runs.
    int32_t left = --s.handler_top;
    ERROR__handler_entry entry = s.handlers[left];
    if (++s.handlers_run > kMaxHandlersWithoutLongjump) {
      ERROR_collapse(__FILE__, __LINE__,
                     "Too many handlers run without an ERROR_longjump (error handling stuck "
                     "in a loop?)");
    }
    bool applies = entry.kind == ERROR_HANDLER_KIND_ESCAPE ||
                   (entry.kind == ERROR_HANDLER_KIND_ERROR && type == ERROR_TYPE_ERROR);
    // A skipped entry stays popped, so an escape discards the error handlers above the one that
    // catches it.
    if (!applies) continue;
    entry.routine(s.failure_code, entry.value);
    // A routine that returns must leave the stack as it found it. Extra entries are cut back to
    // left; if it cancelled too many, the lower top stands.
    if (s.handler_top != left) {
      lprintf("*** WARNING: Current handler has left handlers set or cancelled too many.\n");
      ERROR__trace_back_to_log();
      if (s.handler_top > left) s.handler_top = left;
    }
  }
  lprintf("Returned from last error handler\n");
  write_frame_to_stderr("====================================================",
                        "Failed to handle error condition correctly - exiting");
  ERROR_exit_module();
  // Ending by signal flushes no stdio buffers, so they are written first; std::exit below does
  // that itself.
  if (s.raised_signal != 0) {
    std::fflush(nullptr);
    ERROR_end_by_signal(s.raised_signal);
  }
  std::exit(1);
}

void ERROR_reraise() {
  ERROR__state_record& s = ERROR__state;
  // Acknowledging took this error off the count, so it is put back: from 0, the raise gives 1, the
  // acknowledgement 0 and the reraise 1.
  if (s.acknowledged) {
    ++s.errors;
    s.acknowledged = false;
    lprintf(">>>> cancelling last error acknowledgement on ERROR_reraise\n");
  }
  // Nothing is recorded anew; the entries already popped are gone, so the search goes on with the
  // next outer handler.
  ERROR__run_handlers(s.last_type);
}

void ERROR_acknowledge_handled() {
  ERROR__state_record& s = ERROR__state;
  if (!s.pending) return;
  if (s.acknowledged) {
    ERROR_internal(__FILE__, __LINE__, "You can not acknowledge the same error twice");
  }
  s.acknowledged = true;
  --s.errors;
  lprintf(">>>> last error successfully handled and acknowledged\n");
}

// ---- Handler stack -------------------------------------------------------

namespace {

int32_t push_handler(ERROR_handler_fn fn, int32_t kind, intptr_t value) {
  ERROR__state_record& s = ERROR__state;
  bool escape = kind == ERROR_HANDLER_KIND_ESCAPE;
  if (s.startup == ERROR__NOT_STARTED) {
    ERROR_collapse(__FILE__, __LINE__, "attempt to set %s handler before initialising ERROR module",
                   escape ? "exception" : "error");
  }
  if (s.handler_top >= ERROR_MAX_HANDLERS) {
    if (escape) ERROR_collapse(__FILE__, __LINE__, "trying to set too many error handlers");
    ERROR_internal(__FILE__, __LINE__, "trying to set too many error handlers");
  }
  s.handlers[s.handler_top] = {fn, kind, value};
  // The handle is the 1-based position: the entry in slot 0 gets handle 1, so 0 is never a valid
  // handle.
  return ++s.handler_top;
}

}  // namespace

int32_t ERROR_set_handler(ERROR_handler_fn fn, intptr_t value) {
  return push_handler(fn, ERROR_HANDLER_KIND_ERROR, value);
}

int32_t ERROR_set_escape_handler(ERROR_handler_fn fn, intptr_t value) {
  return push_handler(fn, ERROR_HANDLER_KIND_ESCAPE, value);
}

void ERROR_cancel_handler(int32_t handle) {
  ERROR__state_record& s = ERROR__state;
  if (handle < 1 || handle > s.handler_top) {
    ERROR_note(__FILE__, __LINE__, "attempt to cancel bad handler %d, should be between 1 and %d", handle,
               s.handler_top);
    return;
  }
  // Drops the named handler and all set after it: cancelling 2 of 4 leaves only handler 1.
  s.handler_top = handle - 1;
}

void ERROR_longjump(jmp_buf buffer) {
  // Restarts the loop guard of ERROR__run_handlers; a plain std::longjmp would leave the count
  // rising towards the limit.
  ERROR__state.handlers_run = 0;
  std::longjmp(buffer, 1);
}

void ERROR_longjump_handler(int32_t, intptr_t jump_buffer) {
  // The value given when the handler was set must be the address of a jmp_buf whose setjmp caller
  // has not returned yet.
  ERROR_longjump(*reinterpret_cast<jmp_buf*>(jump_buffer));
}

void ERROR__default_handler(int32_t failure_code, intptr_t jump_buffer) {
  ERROR_longjump_handler(failure_code, jump_buffer);
}
