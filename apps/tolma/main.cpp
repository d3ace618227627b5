// The program unit that libf2c's main calls after setting up its run-time.
#include "services/arg/arg.h"
#include "services/startup/startup.h"

// libf2c's copies of main's argument count and vector.
extern "C" int xargc;
extern "C" char** xargv;

extern "C" int MAIN__() {
  ARG_set_command_line(xargc, xargv);
  sys_ftn_init_main_();
  return 0;
}
