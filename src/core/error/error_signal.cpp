// The operating-system signals that the error module turns into errors.
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "core/error/error.h"
#include "core/error/error_state.h"

namespace {

// Caught in this order; the error number of a caught signal is minus its number.
constexpr int kCaughtSignals[ERROR__CAUGHT_SIGNAL_COUNT] = {SIGINT, SIGILL, SIGTERM, SIGSEGV, SIGABRT};

void deliver_signal(int signal_number, siginfo_t* info, void*) {
  general_fault_handler(signal_number, info != nullptr ? info->si_code : 0);
}

int caught_signal_index(int signal_number) {
  for (int i = 0; i < ERROR__CAUGHT_SIGNAL_COUNT; ++i) {
    if (kCaughtSignals[i] == signal_number) return i;
  }
  return -1;
}

// SA_NODEFER: a handler that long-jumps out of the signal leaves it unblocked.
bool install_handler(int signal_number, struct sigaction* previous) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = deliver_signal;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  return sigaction(signal_number, &action, previous) == 0;
}

// A run that one of these ends would leave a core file behind by default.
bool writes_core(int signal_number) {
  switch (signal_number) {
    case SIGQUIT:
    case SIGILL:
    case SIGTRAP:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGSEGV:
    case SIGXCPU:
    case SIGXFSZ:
    case SIGSYS: return true;
    default: return false;
  }
}

[[noreturn]] void collapse_on_refusal(int signal_number) {
  ERROR_collapse(__FILE__, __LINE__, "Got error trying to set signal handler for %d", signal_number);
}

}  // namespace

void ERROR__set_signal_handlers() {
  ERROR__state_record& s = ERROR__state;
  for (int i = 0; i < ERROR__CAUGHT_SIGNAL_COUNT; ++i) {
    // The earlier action is saved only on the first installation; a second call would otherwise
    // save this module's own handler, and the restore would put that back.
    struct sigaction* previous = s.signals_installed ? nullptr : &s.saved_actions[i];
    if (!install_handler(kCaughtSignals[i], previous)) collapse_on_refusal(kCaughtSignals[i]);
  }
  s.signals_installed = true;
}

void ERROR__restore_signal_handlers() {
  ERROR__state_record& s = ERROR__state;
  // Without an installation there is no saved action to put back. Clearing the flag at the end
  // lets a later installation save afresh.
  if (!s.signals_installed) return;
  for (int i = 0; i < ERROR__CAUGHT_SIGNAL_COUNT; ++i) {
    sigaction(kCaughtSignals[i], &s.saved_actions[i], nullptr);
  }
  s.signals_installed = false;
}

void general_fault_handler(int signal_number, int32_t code) {
  ERROR__state_record& s = ERROR__state;
  s.signal_code = code;
  if (s.signal_resetter != nullptr) s.signal_resetter();
  if (caught_signal_index(signal_number) < 0) {
    ERROR_collapse(__FILE__, __LINE__, "trying to reestablish an unknown signal %d", signal_number);
  }
  // Runs after the resetter, so the signal is caught again whatever the resetter did to its
  // action.
  if (!install_handler(signal_number, nullptr)) collapse_on_refusal(signal_number);
  // Zero means dealt with, and the interrupted code resumes; any other result, or no handler,
  // becomes an error.
  if (s.signal_handler != nullptr && s.signal_handler(signal_number) == 0) return;
  // Set before the raise, which moves it to raised_signal; the negated number makes signal 11
  // error -11 with failure code 11.
  s.raising_signal = signal_number;
  ERROR_raise(__FILE__, __LINE__, -signal_number, "O/S ERROR: signal %d, code %08x", signal_number,
              static_cast<unsigned>(code));
}

void ERROR_end_by_signal(int signal_number) {
  // A signal that would write a core is not raised again and only shows in the exit status. For
  // the others the default action is put back, so the parent process sees a death by signal.
  if (!writes_core(signal_number)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signal_number);
    // A blocked signal would stay pending after raise, and the run would go on to _exit.
    sigprocmask(SIG_UNBLOCK, &pending, nullptr);
    raise(signal_number);
  }
  // Reached for the core signals, or if raise did not end the run: signal 11 gives status 139.
  _exit(128 + signal_number);
}
