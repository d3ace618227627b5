// Signals that end the program: each first removes what the run leaves unfinished (the
// one temporary file the program named, the files of open channels that are not yet
// what they are to be). The terminate signal, and the other signals that end a program
// by default and that the error module does not raise as errors, then end the program
// quietly, after telling the user that the run ended early when the program asked for
// that; the run ends as the signal ends it (ERROR_end_by_signal), so that whoever
// started it sees that it did not finish.
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "core/error/error.h"
#include "services/startup/startup.h"
#include "services/ud/ud.h"

namespace {

// A text the handler may read at any moment: it is used only while `set` is 1, which
// is cleared before the text changes and set after.
struct TerminateText {
  char text[SYS_TERMINATE_TEXT_SIZE];
  std::size_t length;
  volatile sig_atomic_t set;
};

TerminateText note{};
TerminateText removal{};

void keep_text(TerminateText& kept, const char* text) {
  kept.set = 0;
  if (text == nullptr) return;
  const std::size_t length = std::strlen(text);
  if (length >= sizeof kept.text) return;
  std::memcpy(kept.text, text, length + 1);
  kept.length = length;
  kept.set = 1;
}

void write_note() {
  if (note.set == 0) return;
  const char* line[] = {note.text, "\n"};
  const std::size_t lengths[] = {note.length, 1};
  for (int i = 0; i < 2; ++i) {
    for (std::size_t done = 0; done < lengths[i];) {
      const ssize_t written = write(STDERR_FILENO, line[i] + done, lengths[i] - done);
      if (written <= 0) return;
      done += static_cast<std::size_t>(written);
    }
  }
}

// Signals that end a program by default, besides those the error module catches.
// Those that come with a fault (bus error, bad system call) are among them: the run
// ends all the same, without its unfinished files.
constexpr int kQuietEndingSignals[] = {SIGHUP,  SIGQUIT, SIGPIPE, SIGALRM,   SIGUSR1, SIGUSR2,
                                       SIGXCPU, SIGXFSZ, SIGBUS,  SIGVTALRM, SIGPROF, SIGSYS};

// Only async-signal-safe work, everywhere below.
void clean_up() {
  if (removal.set != 0) unlink(removal.text);
  UD_remove_temporaries_signal_safe();
}

// The log is ended by the error module's signal-safe exit rather than by stdio.
[[noreturn]] void end_quietly(int signal_number) {
  clean_up();
  if (signal_number == SIGTERM) write_note();
  ERROR_exit_module_signal_safe();
  ERROR_end_by_signal(signal_number);
}

// A signal that was ignored when the program started stays ignored (a run started
// with its hang-up ignored goes on when the terminal goes away).
void handle_quiet_endings() {
  for (const int signal_number : kQuietEndingSignals) {
    struct sigaction action;
    if (sigaction(signal_number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = end_quietly;
    sigfillset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

void SYS_note_on_terminate(const char* text) { keep_text(note, text); }

void SYS_remove_on_terminate(const char* path) { keep_text(removal, path); }

// The signals the error module catches: the terminate signal ends the program here;
// the others are raised as errors, which end it with their messages, once the clean-up
// is done.
int SYS__signal_handler(int signal_number) {
  if (signal_number == SIGTERM) end_quietly(signal_number);
  clean_up();
  return 1;
}

void SYS__handle_kill() {
  ERROR_set_signal_handler(SYS__signal_handler);
  handle_quiet_endings();
}
