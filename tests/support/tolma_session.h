// Runs the real tolma as a user would, in a scratch tree with stand-ins for vant and
// the editor that record the words they were started with.
//
//   root/base/koopen/vant   the vant stand-in (KORA_BASE_DIR is root/base)
//   root/editor             the editor stand-in (KORA_EDITOR)
//   root/work               tolma's working directory
//   root/vant.argv, root/editor.argv   one argument per line, argv[0] left out
//   root/vant.list          a copy of vant's last argument when it names a file
//   root/hold               while it exists, the vant stand-in, once started, writes
//                           root/vant.started and waits (at most about ten seconds)
//
// Besides whole runs (answers on a pipe or typed on a terminal), a TolmaTerminal drives
// tolma on an 80x24 pseudo-terminal step by step: wait for a text, type keys, hang up.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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
  int signal = 0;  // the signal that ended tolma (in time), else 0
  std::string output;
};

namespace tolma_test {

constexpr auto kTimeLimit = std::chrono::seconds(10);
constexpr int kRows = 24;
constexpr int kColumns = 80;

// Waits up to the time limit until the condition holds; false when it never did.
template <typename Condition>
bool wait_until(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Reads fd until it closes or the time runs out; false when it ran out.
inline bool drain(int fd, std::string* text, const std::string& input_for_terminal = "") {
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  size_t written = 0;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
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

// The output of a terminal as a pipe would have it: line ends without carriage returns.
inline std::string without_carriage_returns(const std::string& output) {
  std::string text;
  for (const char c : output) {
    if (c != '\r') text += c;
  }
  return text;
}

inline TolmaRun finish(pid_t child, bool in_time, std::string output) {
  TolmaRun run;
  if (!in_time) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  run.exited = in_time && WIFEXITED(status);
  run.exit_code = run.exited ? WEXITSTATUS(status) : -1;
  run.signal = in_time && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.output = std::move(output);
  return run;
}

// The last screenful of output up to and including the nth (from 1) occurrence of
// text, as an 80x24 terminal shows it when that text has just been printed: what a
// user can still read there. Rows are counted with long lines folded at the
// terminal's width; the text comes back as it was printed.
inline std::string screen_at(const std::string& output, const std::string& text, size_t nth = 1) {
  size_t at = std::string::npos;
  for (size_t found = 0; found < nth; ++found) {
    at = output.find(text, at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return "";
  }
  const std::string shown = output.substr(0, at + text.size());
  std::vector<size_t> row_starts = {0};
  size_t column = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\r') continue;
    if (shown[i] != '\n' && column == static_cast<size_t>(kColumns)) {
      row_starts.push_back(i);
      column = 0;
    }
    if (shown[i] == '\n') {
      row_starts.push_back(i + 1);
      column = 0;
    } else {
      ++column;
    }
  }
  const size_t first = row_starts.size() > static_cast<size_t>(kRows) ? row_starts.size() - kRows : 0;
  return shown.substr(row_starts[first]);
}

}  // namespace tolma_test

class TolmaSession {
 public:
  TolmaSession() : root_(false) {
    mkdir(work().c_str(), 0755);
    mkdir(root_.file("base").c_str(), 0755);
    mkdir(root_.file("base/koopen").c_str(), 0755);
    const std::string hold = "'" + root_.file("hold") + "'";
    write_stand_in(root_.file("base/koopen/vant"),
                   "if [ -f " + hold +
                       " ]; then\n"
                       "  : > '" +
                       root_.file("vant.started") +
                       "'\n"
                       "  i=0\n"
                       "  while [ -f " +
                       hold +
                       " ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
                       "fi\n"
                       "for a; do last=$a; done\n"
                       "[ -f \"$last\" ] && cat \"$last\" > '" +
                       root_.file("vant.list") + "'\n" + record_argv("vant.argv") + "exit 0\n");
    write_stand_in(root_.file("editor"), record_argv("editor.argv"));
  }

  // Shell lines that write the script's arguments, one a line, to root/name; the file
  // appears whole, so a reader never sees half of it.
  std::string record_argv(const std::string& name) const {
    const std::string path = root_.file(name);
    return "for a; do printf '%s\\n' \"$a\"; done > '" + path + ".part'\nmv '" + path + ".part' '" +
           path + "'\n";
  }

  std::string work() const { return root_.file(work_name_); }
  // tolma starts in root/name (made now) instead of root/work.
  void use_work_directory(const std::string& name) {
    work_name_ = name;
    mkdir(work().c_str(), 0755);
  }
  std::string root(const std::string& name) const { return root_.file(name); }
  // Sets or removes a variable of tolma's environment.
  void set(const std::string& variable, const std::string& value) {
    unset(variable);
    variables_.push_back(variable + "=" + value);
  }
  void unset(const std::string& variable) {
    std::erase_if(variables_,
                  [&](const std::string& entry) { return entry.rfind(variable + "=", 0) == 0; });
  }

  // The words a stand-in was started with; empty when it was not started.
  std::vector<std::string> vant_argv() const { return lines_of(read_file(root_.file("vant.argv"))); }
  std::vector<std::string> editor_argv() const { return lines_of(read_file(root_.file("editor.argv"))); }
  // Waits up to the time limit for a background job's record to appear.
  std::vector<std::string> wait_for_argv(const std::string& name) const {
    wait_for_file(name);
    return lines_of(read_file(root_.file(name)));
  }

  // Waits up to the time limit for a file of the scratch tree to appear.
  bool wait_for_file(const std::string& name) const {
    return tolma_test::wait_until([&] { return file_exists(root_.file(name)); });
  }

  // Starts tolma on a new 80x24 pseudo-terminal; the child's id, the terminal in *master.
  pid_t start_on_terminal(int* master) {
    Launch launch(work(), variables_);
    winsize size{};
    size.ws_row = tolma_test::kRows;
    size.ws_col = tolma_test::kColumns;
    const pid_t child = forkpty(master, nullptr, nullptr, &size);
    if (child == 0) launch.exec();
    return child;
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
  // the terminal's end-of-file character (Ctrl-D) follows the last answer. The output
  // holds the echo of what was typed, without carriage returns.
  TolmaRun run_on_terminal(const std::string& input) {
    int terminal = -1;
    const pid_t child = start_on_terminal(&terminal);
    if (child < 0) return {};
    std::string output;
    const bool in_time = tolma_test::drain(terminal, &output, input + "\x04");
    close(terminal);
    return tolma_test::finish(child, in_time, tolma_test::without_carriage_returns(output));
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
  std::string work_name_ = "work";
  std::vector<std::string> variables_ = {"PATH=/usr/bin:/bin",
                                         "HOME=" + root_.path(),
                                         "KORA_TMP_DIR=" + root_.path(),
                                         "KORA_ENV_FILE=" + root_.file("no_env.dat"),
                                         "KORA_BASE_DIR=" + root_.file("base"),
                                         "KORA_EDITOR=" + root_.file("editor")};
};

// tolma on an 80x24 pseudo-terminal, driven a step at a time. Every wait is bounded.
class TolmaTerminal {
 public:
  explicit TolmaTerminal(TolmaSession& session) : child_(session.start_on_terminal(&master_)) {}
  ~TolmaTerminal() {
    if (master_ >= 0) hang_up();
    if (!ended_) finish();
  }
  TolmaTerminal(const TolmaTerminal&) = delete;
  TolmaTerminal& operator=(const TolmaTerminal&) = delete;

  // Reads until text appears after what earlier waits found; false when time ran out
  // or the terminal closed first.
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + tolma_test::kTimeLimit;
    for (;;) {
      const size_t at = output_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd stream{master_, POLLIN, 0};
      if (left.count() <= 0 || poll(&stream, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[4096];
      const ssize_t count = read(master_, chunk, sizeof chunk);
      if (count <= 0) return false;
      output_.append(chunk, static_cast<size_t>(count));
    }
  }
  // Types keys as a user would ("\x03" is Ctrl-C, "\x04" end of input on a terminal).
  void type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) < 0) ADD_FAILURE() << "cannot type on the terminal";
  }
  // Waits for each prompt in turn and types its answer; false when a prompt never came.
  bool answer(const std::vector<std::pair<std::string, std::string>>& prompts_and_keys) {
    for (const auto& [prompt, keys] : prompts_and_keys) {
      if (!wait_for(prompt)) return false;
      type(keys);
    }
    return true;
  }
  // Sends tolma a signal, as another program would.
  void signal(int signal_number) { kill(child_, signal_number); }
  // Closes the terminal, as closing its window or losing the connection does.
  void hang_up() {
    close(master_);
    master_ = -1;
  }
  // Waits for tolma to end, keeping what it writes meanwhile; a tolma still running
  // when the time is up is killed. The terminal stays open: a background job may hold it.
  TolmaRun finish() {
    ended_ = true;
    int status = 0;
    const bool in_time = tolma_test::wait_until([&] {
      read_available();
      return waitpid(child_, &status, WNOHANG) == child_;
    });
    read_available();
    if (!in_time) {
      kill(child_, SIGKILL);
      waitpid(child_, &status, 0);
    }
    TolmaRun run;
    run.exited = in_time && WIFEXITED(status);
    run.exit_code = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = in_time && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.output = tolma_test::without_carriage_returns(output_);
    return run;
  }

 private:
  void read_available() {
    pollfd stream{master_, POLLIN, 0};
    char chunk[4096];
    while (master_ >= 0 && poll(&stream, 1, 0) > 0 && (stream.revents & POLLIN) != 0) {
      const ssize_t count = read(master_, chunk, sizeof chunk);
      if (count <= 0) return;
      output_.append(chunk, static_cast<size_t>(count));
    }
  }

  int master_ = -1;
  pid_t child_;
  bool ended_ = false;
  std::string output_;
  size_t seen_ = 0;
};

// A test with a session of its own.
class TolmaTest : public ::testing::Test {
 protected:
  // Points tolma's directory at the session's working directory.
  std::string dir_switch() const { return "-dir:" + session.work(); }
  TolmaSession session;
};
