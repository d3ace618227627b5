// Runs a program as a child in a given directory with exactly the given
// environment, its standard output on a pipe and its error stream in a file.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ChildRun {
 public:
  struct Outcome {
    bool exited = false;
    int exit_code = -1;
    int signal = 0;      // the signal that ended the child, else 0
    std::string output;  // standard output after the lines already read
    std::string errors;
  };

  // argv[0] is what the child sees as its name; path is what runs.
  ChildRun(const std::string& path, const std::vector<std::string>& argv,
           const std::vector<std::string>& environment, const std::string& directory);
  ~ChildRun();
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  // One line of standard output without its line end; empty at end of output or
  // after 10 seconds without one.
  std::string read_line();
  void send_signal(int signal_number);
  // Waits for the end (killing the child after 10 seconds).
  Outcome finish();

 private:
  bool fill_buffer();

  pid_t pid_ = -1;
  int output_fd_ = -1;
  std::string error_file_;
  std::string pending_;
  bool finished_ = false;
};

// What a child wrote, split into lines.
std::vector<std::string> lines_of(const std::string& text);
