// Printing a file: the print command gets its arguments as a vector, never through a
// shell, so a printer or file name stays one argument whatever it holds.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/error/error.h"
#include "services/ud/ud_internal.h"

extern char** environ;

namespace {

struct PrintFailure {
  bool failed = false;
  CMSG reason;
  CMSG kept;
};

PrintFailure last_print;

void keep_text(CMSG* out, const char* text) {
  const int length = std::snprintf(out->text, sizeof out->text, "%s", text);
  out->length = std::min(length, static_cast<int>(L_SPEC));
}

// Why the print command did not print: it could not be started, or ended badly.
void note_failure(int spawned, bool waited, int wait_status, const char* path) {
  char reason[2 * L_SPEC];
  if (spawned != 0) {
    std::snprintf(reason, sizeof reason,
                  "Printing failed: the print command lp could not be started (%s)",
                  std::strerror(spawned));
  } else if (waited && WIFEXITED(wait_status)) {
    std::snprintf(reason, sizeof reason, "Printing failed: the print command lp ended with status %d",
                  WEXITSTATUS(wait_status));
  } else if (waited && WIFSIGNALED(wait_status)) {
    std::snprintf(reason, sizeof reason, "Printing failed: the print command lp was ended by signal %d",
                  WTERMSIG(wait_status));
  } else {
    std::snprintf(reason, sizeof reason, "Printing failed: the print command lp could not be waited for");
  }
  last_print.failed = true;
  keep_text(&last_print.reason, reason);
  keep_text(&last_print.kept, path);
  ERROR_note(__FILE__, __LINE__, "%s; %s is kept", reason, path);
}

}  // namespace

bool udAskPrintFailure(CMSG* reason, CMSG* kept) {
  if (!last_print.failed) return false;
  *reason = last_print.reason;
  *kept = last_print.kept;
  return true;
}

int32_t UD__print_file(const char* printer, const char* path) {
  last_print.failed = false;
  // A path that would read as an option is passed as ./path.
  const std::string file = path[0] == '-' ? std::string("./") + path : std::string(path);
  std::vector<const char*> argv{"lp"};
  if (printer != nullptr && printer[0] != '\0') {
    argv.push_back("-d");
    argv.push_back(printer);
  }
  argv.push_back(file.c_str());
  argv.push_back(nullptr);

  std::fflush(nullptr);
  pid_t child = 0;
  int wait_status = 0;
  const int spawned =
      posix_spawnp(&child, "lp", nullptr, nullptr, const_cast<char* const*>(argv.data()), environ);
  bool waited = false;
  if (spawned == 0) {
    pid_t reaped = 0;
    do {
      reaped = waitpid(child, &wait_status, 0);
    } while (reaped < 0 && errno == EINTR);
    waited = reaped == child;
  }
  if (!waited || !WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
    note_failure(spawned, waited, wait_status, path);
    return CFI_OPERATION_FAILED;
  }
  UD__unlink(path);
  return 0;
}
