/*
 * Starts a child with its output on a pipe, hands out that output line by line and collects how
 * the child ended. The constructor forks and the parent keeps the read end. read_line and finish
 * both draw on pending_, which fill_buffer extends, so finish returns only what read_line has not
 * taken. The destructor calls finish if nobody has, so that no child is left running or unreaped.
 */
#include "services/startup/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/programs.h"

namespace {

constexpr int kTimeoutMilliseconds = 10000;

}  // namespace

ChildRun::ChildRun(const std::string& path, const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, const std::string& directory)
    : error_file_(directory + "/child-errors.txt") {
  std::vector<std::string> words = argv;
  std::vector<std::string> variables = environment;
  // Built before the fork, because allocating memory in the child would not be async-signal-safe.
  // The pointers lead into the two copies above, which must stay unchanged until the exec.
  std::vector<char*> word_pointers = pointers_to(words);
  std::vector<char*> variable_pointers = pointers_to(variables);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec.
    int errors = open(error_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int input = open("/dev/null", O_RDONLY);
    if (chdir(directory.c_str()) != 0 || errors < 0 || input < 0) _exit(126);
    dup2(input, STDIN_FILENO);
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    close(pipe_fds[0]);
    execve(path.c_str(), word_pointers.data(), variable_pointers.data());
    _exit(127);
  }
  // While the parent held a write end, its reads would never see the end of the output.
  close(pipe_fds[1]);
  output_fd_ = pipe_fds[0];
}

ChildRun::~ChildRun() {
  if (!finished_) finish();
}

bool ChildRun::fill_buffer() {
  if (output_fd_ < 0) return false;
  pollfd waiting{output_fd_, POLLIN, 0};
  // A timeout, the end of the output and an error all give false, so callers cannot tell them
  // apart.
  if (poll(&waiting, 1, kTimeoutMilliseconds) <= 0) return false;
  char chunk[4096];
  const ssize_t count = read(output_fd_, chunk, sizeof chunk);
  if (count <= 0) return false;
  pending_.append(chunk, static_cast<std::size_t>(count));
  return true;
}

std::string ChildRun::read_line() {
  std::size_t end;
  while ((end = pending_.find('\n')) == std::string::npos) {
    if (!fill_buffer()) return "";
  }
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  return line;
}

void ChildRun::send_signal(int signal_number) {
  if (pid_ > 0) kill(pid_, signal_number);
}

ChildRun::Outcome ChildRun::finish() {
  finished_ = true;
  Outcome outcome;
  if (pid_ <= 0) return outcome;
  // Emptied before the wait: a child blocked on a full pipe would never exit.
  while (fill_buffer()) {
  }
  outcome.output = pending_;
  int status = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMilliseconds);
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(output_fd_);
  output_fd_ = -1;
  outcome.exited = WIFEXITED(status);
  outcome.exit_code = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  std::ifstream errors(error_file_);
  std::stringstream text;
  text << errors.rdbuf();
  outcome.errors = text.str();
  return outcome;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}
