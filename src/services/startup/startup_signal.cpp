// The terminate signal ends the program quietly with exit status 0.
#include <csignal>
#include <unistd.h>

#include "core/error/error.h"
#include "services/startup/startup.h"

// Runs inside the signal: only async-signal-safe work, so the log is ended by
// the error module's signal-safe exit rather than by stdio.
int SYS__signal_handler(int signal_number) {
  if (signal_number != SIGTERM) return 1;
  ERROR_exit_module_signal_safe();
  _exit(0);
}

void SYS__handle_kill() { ERROR_set_signal_handler(SYS__signal_handler); }
