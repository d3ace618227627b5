// The program unit that libf2c's main calls after setting up its run-time.
#include "driver/vant/driver.h"
#include "services/startup/program_unit.h"

extern "C" int MAIN__() {
  SYS_start_program_unit();
  vant_main();
  return 0;
}
