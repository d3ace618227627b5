// The program unit that libf2c's main calls after setting up its run-time.
#include "frontend/menu/menu.h"
#include "services/startup/program_unit.h"

extern "C" int MAIN__() {
  SYS_start_program_unit();
  tolm_main_();
  return 0;
}
