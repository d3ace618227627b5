// The start of a program unit that libf2c's main calls: the command line that
// libf2c kept, then the shared start-up. For program units only: the reference
// to libf2c's globals links libf2c's main into the program.
#pragma once

#include <cstdint>

#include "services/arg/arg.h"
#include "services/startup/startup.h"

extern "C" int xargc;
extern "C" char** xargv;

inline int32_t SYS_start_program_unit() {
  ARG_set_command_line(xargc, xargv);
  return sys_ftn_init_main_();
}
