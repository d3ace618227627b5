// Runs the real tolma as a user would, in a scratch tree with stand-ins for vant and
// the editor that record the words they were started with.
//
//   root/base/koopen/vant   the vant stand-in (KORA_BASE_DIR is root/base)
//   root/editor             the editor stand-in (KORA_EDITOR)
//   root/work               tolma's working directory
//   root/vant.argv, root/editor.argv   one argument per line, argv[0] left out
//   root/vant.list          a copy of vant's last argument when it names a file
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/programs.h"
#include "support/temp_dir.h"

// How often part occurs in text.
inline size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct TolmaRun {
  bool exited = false;
  int exit_code = -1;
  std::string output;
};

namespace tolma_test {

constexpr auto kTimeLimit = std::chrono::seconds(10);

// Reads fd until it closes or the time runs out; false when it ran out.
inline bool drain(int fd, std::string* text, const std::string& input_for_terminal = "") {
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  size_t written = 0;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd stream{fd, POLLIN, 0};
    if (poll(&stream, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count <= 0) return true;  // closed (a terminal reports EIO once the child is gone)
    text->append(chunk, static_cast<size_t>(count));
    // On a terminal the answers go one at a time, each after its prompt has appeared.
    if (written < input_for_terminal.size()) {
      const size_t end = input_for_terminal.find('\n', written);
      const size_t length = (end == std::string::npos ? input_for_terminal.size() : end + 1) - written;
      if (write(fd, input_for_terminal.data() + written, length) > 0) written += length;
    }
  }
}

inline TolmaRun finish(pid_t child, bool in_time, std::string output) {
  TolmaRun run;
  if (!in_time) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  run.exited = in_time && WIFEXITED(status);
  run.exit_code = run.exited ? WEXITSTATUS(status) : -1;
  run.output = std::move(output);
  return run;
}

}  // namespace tolma_test

class TolmaSession {
 public:
  TolmaSession() : root_(false) {
    mkdir(work().c_str(), 0755);
    mkdir(root_.file("base").c_str(), 0755);
    mkdir(root_.file("base/koopen").c_str(), 0755);
    write_stand_in(root_.file("base/koopen/vant"),
                   "for a; do printf '%s\\n' \"$a\"; last=$a; done > '" + root_.file("vant.argv") +
                       "'\n[ -f \"$last\" ] && cat \"$last\" > '" + root_.file("vant.list") + "'\nexit 0\n");
    write_stand_in(root_.file("editor"),
                   "for a; do printf '%s\\n' \"$a\"; done > '" + root_.file("editor.argv") + "'\n");
  }

  std::string work() const { return root_.file("work"); }
  std::string root(const std::string& name) const { return root_.file(name); }
  // Sets or removes a variable of tolma's environment.
  void set(const std::string& variable, const std::string& value) {
    unset(variable);
    variables_.push_back(variable + "=" + value);
  }
  void unset(const std::string& variable) {
    std::erase_if(variables_, [&](const std::string& entry) { return entry.rfind(variable + "=", 0) == 0; });
  }

  // The words a stand-in was started with; empty when it was not started.
  std::vector<std::string> vant_argv() const { return lines_of(read_file(root_.file("vant.argv"))); }
  std::vector<std::string> editor_argv() const { return lines_of(read_file(root_.file("editor.argv"))); }
  // Waits up to the time limit for a background job's record to appear.
  std::vector<std::string> wait_for_argv(const std::string& name) const {
    const auto deadline = std::chrono::steady_clock::now() + tolma_test::kTimeLimit;
    while (!file_exists(root_.file(name)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the stand-in finish writing
    return lines_of(read_file(root_.file(name)));
  }

  // tolma with the answers on a pipe, then end of input.
  TolmaRun run(const std::string& input) {
    const std::string input_path = root_.file("input.txt");
    write_file(input_path, input);
    int output_pipe[2];
    if (pipe2(output_pipe, O_CLOEXEC) != 0) return {};
    Launch launch(work(), variables_);
    const pid_t child = fork();
    if (child == 0) {
      const int in = open(input_path.c_str(), O_RDONLY);
      if (in < 0) _exit(126);
      dup2(in, STDIN_FILENO);
      dup2(output_pipe[1], STDOUT_FILENO);
      dup2(output_pipe[1], STDERR_FILENO);
      launch.exec();
    }
    close(output_pipe[1]);
    std::string output;
    const bool in_time = tolma_test::drain(output_pipe[0], &output);
    close(output_pipe[0]);
    return tolma_test::finish(child, in_time, std::move(output));
  }

  // tolma on a pseudo-terminal: each answer is typed after the next output arrives;
  // the terminal's end-of-file character (Ctrl-D) follows the last answer.
  TolmaRun run_on_terminal(const std::string& input) {
    Launch launch(work(), variables_);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) launch.exec();
    if (child < 0) return {};
    std::string output;
    const bool in_time = tolma_test::drain(terminal, &output, input + "\x04");
    close(terminal);
    return tolma_test::finish(child, in_time, std::move(output));
  }

 private:
  // Everything the child needs, made before the fork: after it only exec follows.
  class Launch {
   public:
    Launch(const std::string& directory, std::vector<std::string> variables)
        : directory_(directory), variables_(std::move(variables)) {
      word_pointers_ = pointers_to(words_);
      variable_pointers_ = pointers_to(variables_);
    }
    [[noreturn]] void exec() {
      if (chdir(directory_.c_str()) == 0)
        execve(program_.c_str(), word_pointers_.data(), variable_pointers_.data());
      _exit(127);
    }

   private:
    std::string program_ = built_file("apps/tolma/tolma");
    std::string directory_;
    std::vector<std::string> words_ = {"tolma"};
    std::vector<std::string> variables_;
    std::vector<char*> word_pointers_;
    std::vector<char*> variable_pointers_;
  };

  static void write_stand_in(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
  }

  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  }

  TempDir root_;
  std::vector<std::string> variables_ = {"PATH=/usr/bin:/bin",
                                         "HOME=" + root_.path(),
                                         "KORA_TMP_DIR=" + root_.path(),
                                         "KORA_ENV_FILE=" + root_.file("no_env.dat"),
                                         "KORA_BASE_DIR=" + root_.file("base"),
                                         "KORA_EDITOR=" + root_.file("editor")};
};

// A test with a session of its own.
class TolmaTest : public ::testing::Test {
 protected:
  // Points tolma's directory at the session's working directory.
  std::string dir_switch() const { return "-dir:" + session.work(); }
  TolmaSession session;
};
