// Start-up, shut-down, settings, privileges and status texts of the numbered file
// routines. By-reference routines: every argument by pointer, status last.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "services/cfi/cfi.h"

// The file layer's statuses run from -1 to CFI_STATUS_COUNT; each has a text under
// error number CFI_ERROR_BASE - status.
inline constexpr int32_t CFI_STATUS_COUNT = 183;
inline constexpr int32_t CFI_ERROR_RANGE = 5000;
inline constexpr int16_t CFI_INIT_MODE_STARTUP = 2;
// Bytes of a stored specification as items 15 pass it: the length and 132 characters.
inline constexpr int32_t CFI_SPEC_BYTES = 4 + L_SPEC;

void fm1900_(int32_t* status);
void fm1901_(int32_t* status);
void fm1905_(const int32_t* mode, const int32_t* unused, int32_t* status);
void fm1920_(const int32_t* item, void* value, int32_t* status);
void fm1921_(const int32_t* item, const void* value, int32_t* status);
void fm1925_(const int32_t* number, int32_t* result);
void fm1930_(const int32_t* status, CMSG* text);
void fm1940_(const int32_t* routine, const int32_t* sub_number);

// Registers the status texts with the error module (once, however often called).
void CFI__init_error_decoder();
// Defaults of the settings record; every channel free.
void fmInit();

inline bool CFI__initialised() { return (cfiCom.flags & CFI_FLAG_INITIALISED) != 0; }
// Starts the file layer when a channel is asked for before anyone did: fm1905_ with
// mode 2 and the status texts. Result: fm1905_'s status.
int32_t CFI__start_implicitly();
// Entry debug hook of routine number `routine`: true when the routine must return at
// once, keeping the status the hook left.
bool CFI__debug_hook(int32_t routine, int32_t* status);
// Applies the KORA_OPTION tokens in options (its keys are upper-cased in place).
void CFI__apply_options(CMSG* options);

// Tests: every channel discarded, the settings record, the table and the decoder
// registration returned to "never started".
void CFI__reset_module();
// Lets the next CFI__init_error_decoder register the texts again (CFI__reset_module).
void CFI__forget_error_decoder();
