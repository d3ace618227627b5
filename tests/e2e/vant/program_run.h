// Runs a program as a user would: in a given directory, with exactly the given
// environment, standard input from a file (none by default), its standard output and
// error stream collected.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  bool exited = false;
  int exit_code = -1;
  std::string output;
  std::string errors;
};

// argv[0] is what the program sees as its name. A run longer than 10 seconds is killed
// (and reported as not exited).
ProgramRun run_program(const std::string& path, const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment, const std::string& directory,
                       const std::string& input = "/dev/null");
