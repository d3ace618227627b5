// Times two sides of a comparison as processes, interleaved, and prints one table row:
// the workload, each side's median wall time, the ratio of the medians (first side over
// second) and each side's peak resident memory.
//
//   bench_pair RUNS WORKLOAD DIR_A COMMANDS_A DIR_B COMMANDS_B
//
// A side is a file of commands, one a line, words separated by blanks (no quoting, no
// shell); they run one after the other in the side's directory, with this program's
// environment, their output discarded, and the side's time is the time of all of them. The
// runs alternate which side goes first, so drift in the machine's load falls on both. A
// command that cannot be started or that fails ends the program with status 1.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using command = std::vector<std::string>;

struct side {
  std::string directory;
  std::vector<command> commands;
  std::vector<double> milliseconds;
  long peak_kilobytes = 0;
};

std::vector<command> read_commands(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "bench_pair: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::vector<command> commands;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    command words_of_line;
    for (std::string word; words >> word;) words_of_line.push_back(word);
    if (!words_of_line.empty()) commands.push_back(words_of_line);
  }
  return commands;
}

// Runs one command to its end; its peak memory raises the side's.
void run_command(const command& words, const std::string& directory, long* peak_kilobytes) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t child = 0;
  const int failure = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (failure != 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_pair: %s failed in %s\n", words[0].c_str(), directory.c_str());
    std::exit(1);
  }
  *peak_kilobytes = std::max(*peak_kilobytes, usage.ru_maxrss);
}

void run_side(side* s) {
  const auto start = std::chrono::steady_clock::now();
  for (const command& c : s->commands) run_command(c, s->directory, &s->peak_kilobytes);
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  s->milliseconds.push_back(elapsed.count());
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 || std::atoi(argv[1]) < 1) {
    std::fprintf(stderr, "usage: bench_pair RUNS WORKLOAD DIR_A COMMANDS_A DIR_B COMMANDS_B\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  side a{argv[3], read_commands(argv[4]), {}, 0};
  side b{argv[5], read_commands(argv[6]), {}, 0};
  for (int run = 0; run < runs; ++run) {
    side* first = run % 2 == 0 ? &a : &b;
    side* second = run % 2 == 0 ? &b : &a;
    run_side(first);
    run_side(second);
  }
  const double median_a = median(a.milliseconds);
  const double median_b = median(b.milliseconds);
  std::printf("%-44s %10.2f ms %10.2f ms %7.2f %9ld KB %9ld KB\n", argv[2], median_a, median_b,
              median_a / median_b, a.peak_kilobytes, b.peak_kilobytes);
  return 0;
}
