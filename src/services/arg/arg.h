// Command-line arguments: the process's words, kept once at start-up, the program
// name, switch values by name with a minimum abbreviation, and the words that are
// not switches.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// ---- Error numbers (block 1045000, 5000 numbers), returned as statuses -----
inline constexpr int32_t ARG_ERROR_BASE = 1045000;
inline constexpr int32_t ARG_ERROR_COUNT = 5000;
inline constexpr int32_t ARG_SWITCH_NOT_FOUND = 1045000;
inline constexpr int32_t ARG_BUFFER_TOO_SMALL = 1045001;
inline constexpr int32_t ARG_ARGUMENT_NOT_FOUND = 1045002;
// Status of a switch that is present without a value.
inline constexpr int32_t ARG_SWITCH_WITHOUT_VALUE = 1;

// ---- Start-up ----------------------------------------------------------------
// Records the words the process received (argc, argv of its entry). The words are
// not copied here: they must live until arg_ftn_init_module_ has run.
void ARG_set_command_line(int argc, char** argv);
// Once: captures the recorded words (ARG__wnt_get_command).
void arg_ftn_init_module_();
// Copies the recorded words into persistent storage and starts the module with
// them; does nothing when the words are already kept.
void ARG__wnt_get_command();
// Once: registers the error numbers, keeps count and vector, derives the program
// name (the text after the last "/" or "\" of word 0).
void ARG_init_module(int32_t count, char** vector);

// ---- Queries -----------------------------------------------------------------
// Number of words after word 0 that do not begin with "-".
int32_t ARG_get_count();
int32_t arg_ftn_get_count_();
// Finds the first switch word "-NAME" that agrees with name (ASCII letters without
// regard to case) in at least minimum letters and ends there or at "=" or ":".
// Found: *status 0 and the text after the separator, or *status
// ARG_SWITCH_WITHOUT_VALUE and null when no separator follows. Not found:
// *status ARG_SWITCH_NOT_FOUND and null.
const char* ARG_get_switch(const char* name, int32_t minimum, int32_t* status);
bool ARG__is_value_separator(char character);
// By-reference form: the value into a counted string, whole when it has at most
// *maximum characters, else cut to *maximum - 1 (ARG_BUFFER_TOO_SMALL).
int32_t arg_ftn_get_switch_(const CMSG* name, const int32_t* minimum, const int32_t* maximum,
                            CMSG* value);
// The n-th word that does not begin with "-", word 0 (the program) being number 0;
// null when there is none.
const char* ARG_get_argument(int32_t n);
// By-reference form: a word shorter than *maximum whole (status 0), a longer one
// cut to *maximum - 1 characters (ARG_BUFFER_TOO_SMALL), none: ARG_ARGUMENT_NOT_FOUND.
int32_t arg_ftn_get_argument_(const int32_t* n, const int32_t* maximum, CMSG* value);
void ARG_get_argv(int32_t* count, char*** vector);
// The program name; "unknown" before start-up.
const char* ARG_get_program_name();

// The run-time library's word fetch has no use here: both raise an internal error.
[[noreturn]] void getarg_(const int32_t* n, char* buffer, int32_t length);
[[noreturn]] void arg__ftn_getarg_(const int32_t* n, const int32_t* maximum, CMSG* value);

// Test support: frees the words this module copied, forgets the kept words and
// clears the once-flags.
void ARG__reset_module();
