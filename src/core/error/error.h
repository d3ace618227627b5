// Error module: raising errors, notes and collapses, the handler stack, the
// per-run system log, the signals that become errors, and the registry that
// turns error numbers into texts.
//
// Every raising routine takes the raising code's source file and line first;
// callers pass __FILE__ and __LINE__. A raise never returns: a handler is
// expected to leave by ERROR_longjump, and when none does the process ends
// with exit status 1. Notes return.
#pragma once

#include <csetjmp>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Error numbers owned by the module ---------------------------------
inline constexpr int32_t ERROR_INTERNAL_NUMBER = 65;
inline constexpr int32_t ERROR_USER_ABORT_NUMBER = 66;
inline constexpr int32_t ERROR_LAST_OWN_NUMBER = 66;

// Raise types (the type of the last raise).
inline constexpr int32_t ERROR_TYPE_ESCAPE = 1;
inline constexpr int32_t ERROR_TYPE_ERROR = 2;

// Handler kinds on the handler stack.
inline constexpr int32_t ERROR_HANDLER_KIND_ESCAPE = 1;
inline constexpr int32_t ERROR_HANDLER_KIND_ERROR = 2;
inline constexpr int32_t ERROR_MAX_HANDLERS = 1024;

// Keep rules of the system log.
inline constexpr int32_t ERROR_LOG_KEEP_NONE = 0;
inline constexpr int32_t ERROR_LOG_KEEP = 1;
inline constexpr int32_t ERROR_LOG_KEEP_ON_NOTES_OR_ERRORS = 2;
inline constexpr int32_t ERROR_LOG_KEEP_ON_ERRORS = 3;

// Sizes of the module's text buffers.
inline constexpr std::size_t ERROR_MESSAGE_SIZE = 4096;   // message buffers (4095 characters)
inline constexpr std::size_t ERROR_FILE_NAME_SIZE = 256;  // last-error file (255 characters)
inline constexpr std::size_t ERROR_LOG_NAME_SIZE = 255;   // log file name (254 characters)
inline constexpr const char* ERROR_DEFAULT_LOG_NAME = "system_log";

// ---- Hook types ----------------------------------------------------------
// A handler's value is passed back to it unchanged; for the long-jump
// handlers it is the address of a jmp_buf, so it is pointer-sized.
using ERROR_handler_fn = void (*)(int32_t failure_code, intptr_t value);
using ERROR_suppressor_fn = bool (*)(int32_t number);
using ERROR_note_handler_fn = void (*)(const char* file, int32_t line, const char* format, va_list args);
using ERROR_debug_handler_fn = void (*)(int32_t failure_code, intptr_t value);
using ERROR_signal_resetter_fn = void (*)();
// Returns 0 when it has dealt with the signal.
using ERROR_signal_handler_fn = int (*)(int signal_number);

// ---- Start-up and shut-down ---------------------------------------------
void ERROR_init_module_no_log_file();
void ERROR_init_module();
// As ERROR_init_module, but the log's header is written with the first line that
// goes to the log, or when a keep rule makes the log stay whatever the run counts.
void ERROR_init_module_with_deferred_header();
void ERROR_exit_module();
// For a signal handler about to _exit: keeps or removes the log by the keep
// rule and writes the end line and summary using async-signal-safe calls only.
void ERROR_exit_module_signal_safe();
// Ends the process as the signal ends it by default (async-signal-safe), so that
// whoever started it sees the run did not finish: the signal raised again with the
// default action, or, for a signal whose default writes a core file, exit status 128
// plus the signal's number.
[[noreturn]] void ERROR_end_by_signal(int signal_number);

// ---- Settings and queries -----------------------------------------------
extern FILE* ERROR_system_log;  // null until the log is opened

void ERROR_set_system_log(const char* name);
const char* ERROR_ask_system_log();
FILE* ERROR_ask_system_log_stream();
void ERROR_set_log_file_status(int32_t rule);
int32_t ERROR_ask_log_file_status();
void ERROR_set_traceback(int flag);
int ERROR_ask_traceback();

void ERROR_set_error_suppressor(ERROR_suppressor_fn fn);
void ERROR_set_note_handler(ERROR_note_handler_fn fn);
void ERROR_cancel_note_handler();
void ERROR_set_debug_handler(ERROR_debug_handler_fn fn, intptr_t value);
void ERROR_ask_debug_handler(ERROR_debug_handler_fn* fn, intptr_t* value);
void ERROR_set_signal_resetter(ERROR_signal_resetter_fn fn);
void ERROR_set_signal_handler(ERROR_signal_handler_fn fn);
ERROR_signal_handler_fn ERROR_ask_signal_handler();

void ERROR_set_failure_code(int32_t code);
int32_t ERROR_ask_failure_code();
int32_t ERROR_ask_signal_code();
int32_t ERROR_ask_exception_type();
// file holds ERROR_FILE_NAME_SIZE bytes, message ERROR_MESSAGE_SIZE bytes.
void ERROR_ask_last_error(char* file, int32_t* line, char* message);
void ERROR_ask_statistics(int32_t* notes, int32_t* errors, int32_t* internal_errors);

// ---- Raising -------------------------------------------------------------
#define ERROR_PRINTF(fmt_index) __attribute__((format(printf, fmt_index, fmt_index + 1)))
#define ERROR_VPRINTF(fmt_index) __attribute__((format(printf, fmt_index, 0)))

[[noreturn]] void ERROR_raise(const char* file, int32_t line, int32_t number, const char* format, ...)
    ERROR_PRINTF(4);
[[noreturn]] void ERROR_vraise(const char* file, int32_t line, int32_t number, const char* format,
                               va_list args) ERROR_VPRINTF(4);
[[noreturn]] void ERROR_exception(const char* file, int32_t line, int32_t number, const char* format, ...)
    ERROR_PRINTF(4);
[[noreturn]] void ERROR_vexception(const char* file, int32_t line, int32_t number, const char* format,
                                   va_list args) ERROR_VPRINTF(4);
[[noreturn]] void ERROR_internal(const char* file, int32_t line, const char* format, ...) ERROR_PRINTF(3);
[[noreturn]] void ERROR_vinternal(const char* file, int32_t line, const char* format, va_list args)
    ERROR_VPRINTF(3);
[[noreturn]] void ERROR_escape(const char* file, int32_t line, int32_t number);
[[noreturn]] void ERROR_user_abort(const char* file, int32_t line);
void ERROR_note(const char* file, int32_t line, const char* format, ...) ERROR_PRINTF(3);
void ERROR_vnote(const char* file, int32_t line, const char* format, va_list args) ERROR_VPRINTF(3);
[[noreturn]] void ERROR_collapse(const char* file, int32_t line, const char* format, ...) ERROR_PRINTF(3);
[[noreturn]] void ERROR_vcollapse(const char* file, int32_t line, const char* format, va_list args)
    ERROR_VPRINTF(3);
[[noreturn]] void ERROR_reraise();
void ERROR_acknowledge_handled();

// ---- Handlers ------------------------------------------------------------
// Both return the handle (1-based position on the stack).
int32_t ERROR_set_handler(ERROR_handler_fn fn, intptr_t value);
int32_t ERROR_set_escape_handler(ERROR_handler_fn fn, intptr_t value);
// Removes the handler and every handler above it.
void ERROR_cancel_handler(int32_t handle);
[[noreturn]] void ERROR_longjump(jmp_buf buffer);
// Handler routines whose value is the address of a jmp_buf: they long-jump to it.
void ERROR__default_handler(int32_t failure_code, intptr_t jump_buffer);
void ERROR_longjump_handler(int32_t failure_code, intptr_t jump_buffer);

// ---- System log ----------------------------------------------------------
// Formatted write to the system log, flushed at once; returns the number of
// characters formatted.
int lprintf(const char* format, ...) ERROR_PRINTF(1);
void ERROR_log_file_to_stream(long n, FILE* stream);
void ERROR_log_file_to_stdout();

// ---- Internal routines of the module family ----------------------------
// The core of every raise; a null format stands for the raise's default text.
[[noreturn]] void ERROR__raise_error(int32_t type, const char* file, int32_t line, int32_t number,
                                     bool reported, const char* format, va_list args);
void ERROR__log_error_lines(const char* kind, const char* file, int32_t line, const char* message);
void ERROR__trace_back_to_log();
[[noreturn]] void ERROR__run_handlers(int32_t type);
// Opens the log; its header is written at once or, without header_now, owed until the
// log is first used.
void ERROR__open_system_log(bool header_now);
[[noreturn]] void ERROR__unix_internal(const char* format, ...) ERROR_PRINTF(1);
void ERROR__set_signal_handlers();
void general_fault_handler(int signal_number, int32_t code);

// Test support: returns the module to "not started" (closing, not removing,
// an open log; uninstalling the signal handlers; clearing hooks, counters and
// the handler stack). The decoder registry is kept.
void ERROR__reset_module();

// ---- Stack trace-back ----------------------------------------------------
// Writes the call stack to the stream; with a null stream to the stream set
// by ERROR_trace_set_output; with neither, does nothing.
void ERROR_trace_back(FILE* stream);
void ERROR_trace_set_output(FILE* stream);

// ---- Decoder registry ----------------------------------------------------
// A table ends with an entry whose number is 0; the first match counts.
struct ERROR_decode_entry {
  int32_t number;
  const char* text;
};

using ERROR_decoder_fn = const char* (*)(int32_t number, const ERROR_decode_entry* table);

// Covers the numbers base to base + count - 1.
struct ERROR_decoder_range {
  int32_t base;
  int32_t count;
  ERROR_decoder_fn decoder;
  const ERROR_decode_entry* table;
};

inline constexpr int32_t ERROR_DECODER_BLOCK_SIZE = 5000;
inline constexpr int32_t ERROR_DECODER_INITIAL_CAPACITY = 20;

void ERROR_register_decoder_fn(int32_t base, int32_t count, ERROR_decoder_fn decoder,
                               const ERROR_decode_entry* table);
const char* ERROR_decode_in_table(int32_t number, const ERROR_decode_entry* table);
const char* ERROR_decode(int32_t number);
int32_t ERROR_ask_base(int32_t number);

// Test support: the registry's ranges, count and capacity; and a reset that
// empties it.
const ERROR_decoder_range* ERROR__ask_decoder_ranges(int32_t* count, int32_t* capacity);
void ERROR__reset_decoders();
