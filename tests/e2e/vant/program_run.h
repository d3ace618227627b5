// Runs a program as a user would: in a given directory, with exactly the given
// environment, standard input from a file (none by default), its standard output and
// error stream collected.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ProgramRun {
  bool exited = false;
  int exit_code = -1;
  int signal = 0;  // the signal that ended the program (not killed for its time), else 0
  std::string output;
  std::string errors;
};

struct RunOptions {
  // The file the program reads as its standard input.
  std::string input = "/dev/null";
  // The largest file the program may write (RLIMIT_FSIZE, with SIGXFSZ ignored, so a
  // write past it fails as on a full file system).
  rlim_t file_size_limit = RLIM_INFINITY;
  // Leaves SIGXFSZ at its default action instead: the write past the limit ends the
  // program at once, with no clean-up, as kill -9 would.
  bool file_size_signal_kills = false;
  // Called with the child's process id about every millisecond while it runs.
  std::function<void(pid_t)> while_running;
};

// argv[0] is what the program sees as its name. A run longer than 10 seconds is killed
// (and reported as not exited).
ProgramRun run_program(const std::string& path, const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment, const std::string& directory,
                       const RunOptions& options = {});
