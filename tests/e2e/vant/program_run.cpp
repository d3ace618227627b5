/*
 * Runs a program in a child process, collects its output and error text through two pipes, and
 * reports how it ended. The parent reads both pipes in one poll loop, so a child that fills one
 * cannot block while the parent waits on the other. The loop ends when both streams close or the
 * time limit passes; only then is the child reaped.
 */
#include "e2e/vant/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "support/programs.h"

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(10);

}  // namespace

ProgramRun run_program(const std::string& path, const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment, const std::string& directory,
                       const RunOptions& options) {
  ProgramRun result;
  std::vector<std::string> words = argv;
  std::vector<std::string> variables = environment;
  // Built before the fork, since allocating memory in the child is not async-signal-safe.
  std::vector<char*> word_pointers = pointers_to(words);
  std::vector<char*> variable_pointers = pointers_to(variables);
  int output_pipe[2];
  int error_pipe[2];
  // Close-on-exec keeps children forked by other threads from holding these write ends after their
  // exec, which would delay end of file here.
  if (pipe2(output_pipe, O_CLOEXEC) != 0) return result;
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    close(output_pipe[0]);
    close(output_pipe[1]);
    return result;
  }
  const pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    const int input_file = open(options.input.c_str(), O_RDONLY);
    if (input_file < 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(input_file, STDIN_FILENO);
    dup2(output_pipe[1], STDOUT_FILENO);
    dup2(error_pipe[1], STDERR_FILENO);
    if (options.file_size_limit != RLIM_INFINITY) {
      // An ignored signal stays ignored across exec, so an oversized write fails with EFBIG; the
      // default action kills the program.
      signal(SIGXFSZ, options.file_size_signal_kills ? SIG_DFL : SIG_IGN);
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    execve(path.c_str(), word_pointers.data(), variable_pointers.data());
    _exit(127);
  }
  // While the parent held a write end, its reads would never see end of file.
  close(output_pipe[1]);
  close(error_pipe[1]);
  if (child < 0) {
    close(output_pipe[0]);
    close(error_pipe[0]);
    return result;
  }

  pollfd streams[2] = {{output_pipe[0], POLLIN, 0}, {error_pipe[0], POLLIN, 0}};
  std::string* texts[2] = {&result.output, &result.errors};
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  bool timed_out = false;
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    // With a callback, poll wakes every millisecond even if the child is silent.
    const int wait_ms = options.while_running ? 1 : static_cast<int>(left.count());
    const int ready = poll(streams, 2, wait_ms);
    if (ready < 0 || (ready == 0 && !options.while_running)) {
      timed_out = true;
      break;
    }
    if (options.while_running) options.while_running(child);
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t count = read(streams[i].fd, chunk, sizeof chunk);
      if (count > 0) {
        texts[i]->append(chunk, static_cast<size_t>(count));
      } else {
        close(streams[i].fd);
        // poll skips negative descriptors, and the loop ends when both are -1.
        streams[i].fd = -1;
      }
    }
  }
  if (timed_out) kill(child, SIGKILL);
  for (pollfd& stream : streams) {
    if (stream.fd >= 0) close(stream.fd);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A timeout gives exited false, exit code -1 and signal 0, hiding the SIGKILL sent above.
  result.exited = !timed_out && WIFEXITED(status);
  result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = !timed_out && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}
