// The terminate signal ends the program quietly with exit status 0, after telling the
// user that the run ended early when the program asked for that, and removing the one
// temporary file the program named.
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

}  // namespace

void SYS_note_on_terminate(const char* text) { keep_text(note, text); }

void SYS_remove_on_terminate(const char* path) { keep_text(removal, path); }

// Runs inside the signal: only async-signal-safe work, so the log is ended by
// the error module's signal-safe exit rather than by stdio.
int SYS__signal_handler(int signal_number) {
  if (signal_number != SIGTERM) return 1;
  if (removal.set != 0) unlink(removal.text);
  UD_remove_temporaries_signal_safe();
  write_note();
  ERROR_exit_module_signal_safe();
  _exit(0);
}

void SYS__handle_kill() { ERROR_set_signal_handler(SYS__signal_handler); }
