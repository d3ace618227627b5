// The batch driver of vant: its switches and one run (the compile loop and the link
// loop over the named programs, their summaries, the listing device around them).
//
// By-reference family: every argument by pointer, the status last; the blank-padded
// text fields carry their length as trailing arguments.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// Length of the blank-padded fields of file name, device name and directory.
inline constexpr int32_t VANT_FIELD_LENGTH = L_SPEC;
// Switch values of a run.
inline constexpr int32_t VANT_SWITCHES_GOOD = 0;
inline constexpr int32_t VANT_SWITCHES_BAD = 1;
// The longest NAME value.
inline constexpr int32_t VANT_DEVICE_NAME_MAX = 100;
// Failures whose names the summary lists; later ones are only counted.
inline constexpr int32_t VANT_FAILURE_LIST_MAX = 1000;

// Reads the command line's switches and file name. Messages about bad switches go to
// standard output; status VANT_SWITCHES_GOOD or VANT_SWITCHES_BAD.
void vant_get_switches(int32_t* compile, int32_t* link, int32_t* erlst, char* file_name, int32_t* list,
                       int32_t* device_kind, char* device_name, char* directory, int32_t* status,
                       int32_t file_name_length, int32_t device_name_length, int32_t directory_length);

// listing_mode 1 becomes 3, anything else 1; mode = the new mode.
void vant_toggle_error_listing(int32_t* mode);

// The routine that compiles or links one program named by a blank-padded field, as
// vant_compile_program and vant_link_program do.
using VANT_program_fn = void (*)(const char* name, int32_t* result, int32_t name_length);
struct VANT_program_routines {
  VANT_program_fn compile;
  VANT_program_fn link;
};

// One run after the services' start-up: vant_init, the switches, the default directory,
// the listing device, the loops and the summaries, the end of the listing. The routines
// do the compiling and linking of each program (tests script their results).
void vant_run(const VANT_program_routines* routines);
// vant_run with the compiler and the linker.
void vant_main();
