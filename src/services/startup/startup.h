// Start-up of both programs (module SYS): the service modules started in a fixed
// order, the command line captured, the run's system log named and handed to the
// error module with its keep rule, the file layer started and the terminate
// signal made to end the program quietly. Also the decoder of the runtime
// library's error numbers (block 1040000: 1040000 + errno).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "core/error/error.h"

inline constexpr int32_t SYS_ERRNO_BASE = 1040000;
inline constexpr int32_t SYS_ERRNO_COUNT = 5000;

// Room of the log-directory variable's name, terminating zero included.
inline constexpr std::size_t SYS_TEMP_VARIABLE_SIZE = 132;
inline constexpr const char* SYS_DEFAULT_TEMP_VARIABLE = "KORA_TMP_DIR";
// The variable whose presence keeps the log whatever the run's outcome.
inline constexpr const char* SYS_KEEP_LOG_VARIABLE = "KORA_KEEP_SYSTEM_LOG";

// ---- Start-up -------------------------------------------------------------------
// The first call of each program unit: once; the services, the command line
// recorded by ARG_set_command_line, the system log, the file layer and the
// terminate handler. Returns the file layer's start-up status; a second call
// returns 0 at once.
int32_t sys_ftn_init_main_();
// Once: starts the service modules, from the machine description to the
// session code set taken from the user's locale.
void SYS_init_basics();
// Start-up for a program whose own main routine has the argument count and
// vector: as sys_ftn_init_main_ but without the terminate handler.
int32_t SYS_init_cmain(int argc, char** argv);

// ---- Runtime library error numbers -----------------------------------------------
// strerror of number - SYS_ERRNO_BASE; the table is not used.
const char* SYS_decode_error(int32_t number, const ERROR_decode_entry* table);

// ---- System log -------------------------------------------------------------------
// Names the log from the log-directory variable's translation (null when undefined
// or empty) and the program name, through SYS__open_logfile.
void SYS__create_logfile(const char* program_name);
// Once: names the log "DIR/PROGRAMSTAMP.syslog", opens it through the error module
// with trace-backs on, and sets the keep rule (always with KORA_KEEP_SYSTEM_LOG,
// else only when errors were counted).
void SYS__open_logfile(const char* directory, const char* program_name);
// Chooses the log's name into name (ERROR_LOG_NAME_SIZE bytes): the directory
// when the name fits, else the first system temporary directory (KORA_TMP_DIR,
// TMP, TMPDIR) that fits, else "/tmp" with the program name cut to fit. A null
// or empty directory is skipped.
void SYS__choose_log_name(const char* directory, const char* program_name, uint32_t stamp, char* name);
// Low 32 bits of the current time in 100-nanosecond units since 1601-01-01 UTC;
// 0 when the clock cannot be read.
uint32_t SYS__time_stamp();
// Replaces the log-directory variable's name with at most 131 characters of text.
void sys_ftn_set_temp_directory_(const CMSG* text);
// The log-directory variable's name in use.
const char* SYS__ask_temp_variable();

// ---- Signals that end the program --------------------------------------------------
// Every signal removes the unfinished files first (async-signal-safe). Signal 15 then
// ends the session's log by its keep rule and ends the program as the signal ends it
// (ERROR_end_by_signal). Any other signal: 1, so the error module raises it.
int SYS__signal_handler(int signal_number);
// Installs SYS__signal_handler as the error module's signal handler, and a handler
// that ends the program as signal 15 does, without its line, for the other signals
// that end a program by default (hang-up, quit, broken pipe, ...) unless ignored.
void SYS__handle_kill();
// What the terminate signal does besides: writes a line (text and a line end) on the
// error stream; and what every signal that ends the program does: removes a file this
// process created. Null clears either; each keeps at most SYS_TERMINATE_TEXT_SIZE - 1
// characters (a longer path is not kept).
inline constexpr std::size_t SYS_TERMINATE_TEXT_SIZE = 512;
void SYS_note_on_terminate(const char* text);
void SYS_remove_on_terminate(const char* path);

// Test support: lets the program start-ups and the log naming run again and
// restores the log-directory variable. The services stay started.
void SYS__reset_module();
