// Compiling and linking a generated VELT program that uses every kind of statement (DO
// loops, IFTHEN blocks, CALLs, functions, assignments) at 10,000 and 100,000 lines: vant
// run as a user runs it, "vant -c -l -dev:null", against the build's definitions file.
// The counter lines_per_second is the figure; luac5.4 on write_lua_statements's program
// of the same size is the peer (scripts/bench.sh).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "statement_source.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr unsigned SEED = 16;

// A directory with the generated main program and the sub-program it calls.
class Workspace {
 public:
  explicit Workspace(int lines) {
    const char* root = std::getenv("TMPDIR");
    std::string pattern =
        std::string(root != nullptr && root[0] != '\0' ? root : "/tmp") + "/velt-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    std::ofstream main_program(dir_ + "/prog.ves");
    write_velt_statements(main_program, lines, SEED);
    std::ofstream(dir_ + "/part.ves") << "PROC/X, V\nNUMBER/X, V(3)\nX = X + V(1)\nRETURN\n";
  }
  ~Workspace() { fs::remove_all(dir_); }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // Runs vant with the arguments in the workspace; true when it ran and exited with 0.
  bool vant(const std::vector<std::string>& arguments) const {
    std::vector<std::string> words{"vant", "-dir:" + dir_};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables{"PATH=/usr/bin:/bin", "HOME=" + dir_, "KORA_TMP_DIR=" + dir_,
                                       "KORA_ENV_FILE=" + dir_ + "/kora_env.dat",
                                       std::string("KORA_08_FILE=") + VELT_BUILD_DIR + "/lang/08.kof"};
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string program = std::string(VELT_BUILD_DIR) + "/apps/vant/vant";
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
      return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string listing(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string dir_;
};

void BM_compile_and_link_statements(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const Workspace workspace(lines);
  // Once with a listing, to be sure the program is what the figure claims: 0 errors, linked.
  if (!workspace.vant({"-c", "-dev:null", "part"}) ||
      !workspace.vant({"-c", "-l", "-dev:osfile", "-n:prog.lis", "prog"})) {
    state.SkipWithError("vant did not run");
    return;
  }
  const std::string listing = workspace.listing("prog.lis");
  if (listing.find("0 ERRORS") == std::string::npos ||
      listing.find("1 VELT PROGRAM LINKED WITHOUT ERROR") == std::string::npos) {
    state.SkipWithError("the generated program does not compile and link cleanly");
    return;
  }
  for (auto _ : state) {
    if (!workspace.vant({"-c", "-l", "-dev:null", "prog"})) {
      state.SkipWithError("vant failed");
      return;
    }
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_compile_and_link_statements)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
