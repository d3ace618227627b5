// A program unit for the start-up tests, run as a child: it starts the way both
// programs start, writes the system log's name on the first line of standard
// output, then does what its first argument asks.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "core/error/error.h"
#include "core/text/text.h"
#include "services/arg/arg.h"
#include "services/cfi/cfi_layer.h"
#include "services/startup/program_unit.h"

namespace {

bool asked(const char* action) {
  const char* word = ARG_get_argument(1);
  return word != nullptr && std::strcmp(word, action) == 0;
}

}  // namespace

extern "C" int MAIN__() {
  const int32_t status = SYS_start_program_unit();
  std::printf("%s\n", ERROR_ask_system_log());
  if (asked("status")) {
    std::printf("%d %d\n%s\n", status, CFI__initialised() ? 1 : 0, ERROR_decode(SYS_ERRNO_BASE + ENOENT));
  } else if (asked("again")) {
    std::printf("%d\n", sys_ftn_init_main_());
  } else if (asked("raise")) {
    ERROR_raise(__FILE__, __LINE__, SYS_ERRNO_BASE + 2, "the child raised");
  } else if (asked("number")) {
    std::printf("%.1f %s %d\n", 2.5, std::setlocale(LC_CTYPE, nullptr), OM_ask_session_codeset());
  } else if (asked("wait")) {
    std::printf("ready\n");
    std::fflush(stdout);
    // Bounded, so a lost signal cannot leave the child behind.
    for (int i = 0; i < 200; ++i) usleep(50000);
    return 3;
  }
  return 0;
}
