// Compiling one VELT program: the source named by a blank-padded field becomes a
// compiled module; the listing gets the compiler's lines.
#pragma once

#include <cstdint>

// Results of vant_compile_program besides a negative file-layer status (the name is
// invalid, or a file could not be opened or closed).
inline constexpr int32_t COMPILE_RESULT_CLEAN = 0;      // no errors, module written
inline constexpr int32_t COMPILE_RESULT_ERRORS = 1;     // errors counted, no module
inline constexpr int32_t COMPILE_RESULT_DIRECTORY = 2;  // the name is a directory

void vant_compile_program(const char* name, int32_t* result, int32_t name_length);
