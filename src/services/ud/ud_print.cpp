// Printing a file: the print command gets its arguments as a vector, never through a
// shell, so a printer or file name stays one argument whatever it holds.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "core/error/error.h"
#include "services/ud/ud_internal.h"

extern char** environ;

int32_t UD__print_file(const char* printer, const char* path) {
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
  bool printed = false;
  if (spawned == 0) {
    pid_t waited = 0;
    do {
      waited = waitpid(child, &wait_status, 0);
    } while (waited < 0 && errno == EINTR);
    printed = waited == child && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
  }
  if (!printed) {
    ERROR_note(__FILE__, __LINE__, "Printing %s failed; the file is kept", path);
    return CFI_OPERATION_FAILED;
  }
  UD__unlink(path);
  return 0;
}
