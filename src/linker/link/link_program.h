// Linking one VELT program: the compiled module of the program named by a blank-padded
// field and those of the sub-programs it calls become one executable link file.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// Result of vant_link_program: LINK_RESULT_WRITTEN when the executable was written;
// otherwise the error count, -1 after a fatal error, 1 when the executable could not
// be written, or a negative file-layer status when the name is invalid.
inline constexpr int32_t LINK_RESULT_WRITTEN = 0;
inline constexpr int32_t LINK_RESULT_FATAL = -1;
inline constexpr int32_t LINK_RESULT_NOT_WRITTEN = 1;

void vant_link_program(const char* name, int32_t* result, int32_t name_length);
// The module specification (without its extension) of the program named by a blank-padded
// field, as a link reads it; 0, or a negative file-layer status for an invalid name.
int32_t LINK_module_spec_of(const char* name, int32_t name_length, CMSG* spec);
