// The start-up as both programs run it: children with a controlled environment,
// their system logs and their exits.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/text/compiled_locale.h"
#include "services/startup/child_run.h"
#include "support/files.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string child_program = "tests/programs/startup_child";

class StartupChildTest : public ::testing::Test {
 protected:
  // logs_ is built from dir_, which works because dir_ is declared first. The directory starts
  // empty, so whatever is found in it later was left by a child.
  StartupChildTest() : logs_(dir_.file("logs")) { fs::create_directory(logs_); }

  // Runs the program with PATH, HOME and KORA_TMP_DIR set and the extra
  // variables; the program sees itself as argv0.
  ChildRun::Outcome run(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& extra = {},
                        const std::string& argv0 = "startup_child",
                        const std::string& program = child_program) {
    ChildRun child(built_file(program), words(argv0, arguments), environment(extra), dir_.path());
    return child.finish();
  }

  std::vector<std::string> words(const std::string& argv0,
                                 const std::vector<std::string>& arguments) const {
    std::vector<std::string> all{argv0};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
  }

  // The extra variables are added after the fixed ones and replace none of them. A test that needs
  // another KORA_TMP_DIR therefore writes out its whole list.
  std::vector<std::string> environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> variables{"PATH=/usr/bin:/bin", "HOME=" + dir_.path(),
                                       "KORA_TMP_DIR=" + logs_};
    variables.insert(variables.end(), extra.begin(), extra.end());
    return variables;
  }

  std::vector<std::string> logs_left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(logs_)) names.push_back(entry.path().string());
    return names;
  }

  // The log name a child printed, checked against DIRECTORY/PROGRAM<hex>.syslog.
  static ::testing::AssertionResult names_log(const std::string& name, const std::string& directory,
                                              const std::string& program) {
    // The directory and program are taken literally: each character special to a regular
    // expression gets a backslash, so "vant.exe" becomes "vant\.exe" and does not match
    // "vantxexe". The whole name has to match, stamp and extension included.
    const std::regex pattern(
        std::regex_replace(directory + "/" + program, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
        "[0-9a-f]{1,8}\\.syslog");
    if (std::regex_match(name, pattern)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << name << " is not " << directory << "/" << program << "<stamp>.syslog";
  }

  TempDir dir_;
  std::string logs_;
};

TEST_F(StartupChildTest, CleanRunLeavesNoLog) {
  ChildRun::Outcome outcome = run({"status"});
  ASSERT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
  std::vector<std::string> lines = lines_of(outcome.output);
  ASSERT_EQ(lines.size(), 3u) << outcome.output;
  // The child prints the name of its log while it runs; by the time it has ended, the file of that
  // name must be gone.
  EXPECT_TRUE(names_log(lines[0], logs_, "startup_child"));
  // The file layer's start-up status, and the file layer started.
  EXPECT_EQ(lines[1], "0 1");
  // The runtime library's error numbers are decoded after start-up.
  EXPECT_EQ(lines[2], std::strerror(ENOENT));
  EXPECT_TRUE(logs_left().empty());
  EXPECT_FALSE(fs::exists(dir_.file("system_log")));
  EXPECT_EQ(outcome.errors, "");
}

TEST_F(StartupChildTest, KeepVariableOfAnyValueKeepsTheLog) {
  ChildRun::Outcome outcome = run({}, {"KORA_KEEP_SYSTEM_LOG=no"});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
  // at(0) throws when the child printed nothing, which fails the test instead of reading past an
  // empty list.
  const std::string name = lines_of(outcome.output).at(0);
  ASSERT_EQ(logs_left(), std::vector<std::string>{name});
  const std::string log = read_file(name);
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // log begins with the text.
  EXPECT_EQ(log.rfind("*** system log created by ", 0), 0u) << log;
  EXPECT_NE(log.find("@@@ End of session "), std::string::npos) << log;
  EXPECT_EQ(fs::status(name).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(StartupChildTest, RaisedErrorKeepsTheLogAndExitsOne) {
  // No keep variable is set here, so the log stays only because of the raised error.
  ChildRun::Outcome outcome = run({"raise"});
  ASSERT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_NE(outcome.errors.find("Failed to handle error condition correctly - exiting"),
            std::string::npos)
      << outcome.errors;
  const std::string name = lines_of(outcome.output).at(0);
  ASSERT_EQ(logs_left(), std::vector<std::string>{name});
  const std::string log = read_file(name);
  EXPECT_NE(log.find("+++ the child raised"), std::string::npos) << log;
  // Trace-backs are on after start-up.
  EXPECT_NE(log.find("[ 1] "), std::string::npos) << log;
}

TEST_F(StartupChildTest, SignalsEndTheRunAsTheyEndAProgramAndEndTheLogByItsRule) {
  // The interrupt is raised as an error, which keeps the log; the others end quietly.
  for (const int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
    for (bool keep : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + (keep ? ", kept" : ", not kept"));
      std::vector<std::string> extra;
      if (keep) extra.push_back("KORA_KEEP_SYSTEM_LOG=1");
      ChildRun child(built_file(child_program), words("startup_child", {"wait"}), environment(extra),
                     dir_.path());
      // Waiting for the name and for "ready" ensures that start-up is over before the signal is
      // sent; an earlier one could reach the child before it was prepared for it.
      const std::string name = child.read_line();
      ASSERT_EQ(child.read_line(), "ready");
      child.send_signal(signal_number);
      ChildRun::Outcome outcome = child.finish();
      // A signal whose default writes a core file gives its status instead.
      if (signal_number == SIGQUIT) {
        EXPECT_TRUE(outcome.exited);
        // The child exits by itself with 128 plus the signal number, 131 on Linux, so no core file
        // is written.
        EXPECT_EQ(outcome.exit_code, 128 + SIGQUIT);
      } else {
        EXPECT_EQ(outcome.signal, signal_number) << outcome.exit_code;
      }
      // Of the eight rounds five leave a log: the four with the keep variable and the interrupt
      // without it.
      if (keep || signal_number == SIGINT) {
        ASSERT_EQ(logs_left(), std::vector<std::string>{name});
        EXPECT_NE(read_file(name).find("@@@ End of session "), std::string::npos);
        // All rounds share one log directory, so a kept log must go before the next round counts
        // what is left.
        fs::remove(name);
      } else {
        EXPECT_TRUE(logs_left().empty());
      }
    }
  }
}

TEST_F(StartupChildTest, AHangUpIgnoredAtTheStartStaysIgnored) {
  // An ignored signal stays ignored across fork and exec, so this is how the child gets it. The
  // constructor has already forked when it returns, and the test's own handling can be put back at
  // once.
  const sighandler_t previous = signal(SIGHUP, SIG_IGN);
  ChildRun child(built_file(child_program), words("startup_child", {"wait"}), environment({}),
                 dir_.path());
  signal(SIGHUP, previous);
  child.read_line();
  ASSERT_EQ(child.read_line(), "ready");
  child.send_signal(SIGHUP);
  child.send_signal(SIGTERM);
  // Had the hang-up taken effect, the child would have ended by SIGHUP; ending by SIGTERM shows
  // that it lived through the first signal.
  EXPECT_EQ(child.finish().signal, SIGTERM);
}

TEST_F(StartupChildTest, ProgramNameIsWordZeroAfterItsDirectoryWithItsExtension) {
  // The program that runs is still startup_child; only word zero differs, so the log's name must
  // come from that word and not from the path of the executable.
  ChildRun::Outcome outcome = run({}, {"KORA_KEEP_SYSTEM_LOG=1"}, "some/dir/vant.exe");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
  const std::string name = lines_of(outcome.output).at(0);
  EXPECT_TRUE(names_log(name, logs_, "vant.exe"));
  EXPECT_EQ(logs_left(), std::vector<std::string>{name});
}

TEST_F(StartupChildTest, SecondStartUpReturnsZero) {
  ChildRun::Outcome outcome = run({"again"});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
  // The log name is the first line of output, and the result of the second start-up comes after
  // it.
  EXPECT_EQ(lines_of(outcome.output).at(1), "0");
}

TEST_F(StartupChildTest, UnusableLogDirectoryVariableFallsBackToTmp) {
  const std::string tmp = dir_.file("tmp");
  fs::create_directory(tmp);
  // Neither value can be used: one is empty, and the other adds 240 characters to the path and
  // names a directory that was never made.
  const std::string too_long = dir_.path() + "/" + std::string(240, 'x');
  for (const std::string& value : {std::string(), too_long}) {
    SCOPED_TRACE("KORA_TMP_DIR=" + value);
    // Built by hand because environment() would already put in a usable KORA_TMP_DIR. TMP points
    // into the test's own directory, so the fallback can be observed there.
    ChildRun child(built_file(child_program), words("startup_child", {}),
                   {"PATH=/usr/bin:/bin", "HOME=" + dir_.path(), "KORA_TMP_DIR=" + value, "TMP=" + tmp,
                    "KORA_KEEP_SYSTEM_LOG=1"},
                   dir_.path());
    ChildRun::Outcome outcome = child.finish();
    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    const std::string name = lines_of(outcome.output).at(0);
    EXPECT_TRUE(names_log(name, tmp, "startup_child"));
    // Checked by the printed name, not by counting files, since in the second round the log of the
    // first is still there.
    EXPECT_TRUE(fs::exists(name));
    EXPECT_FALSE(fs::exists(dir_.file("system_log")));
  }
}

TEST_F(StartupChildTest, NumbersKeepTheirPointUnderTheUsersLocale) {
  CompiledLocale locale("de_DE", "UTF-8", "de_DE.UTF-8");
  if (!locale.compiled()) GTEST_SKIP() << "localedef cannot compile de_DE.UTF-8 here";
  // LOCPATH leads the child's C library to the locale just compiled, so the test does not depend
  // on the locales installed on the machine.
  ChildRun::Outcome outcome = run({"number"}, {"LOCPATH=" + locale.directory(), "LC_ALL=de_DE.UTF-8"});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
  // The character classes follow the user; UTF-8 has no code set of its own.
  EXPECT_EQ(lines_of(outcome.output).at(1), "2.5 de_DE.UTF-8 -1");
}

TEST_F(StartupChildTest, BothProgramsStartUpAndLogUnderTheirNames) {
  for (const char* program : {"vant", "tolma"}) {
    SCOPED_TRACE(program);
    const std::string path = std::string("apps/") + program + "/" + program;
    ChildRun::Outcome outcome = run({}, {"KORA_KEEP_SYSTEM_LOG=1"}, program, path);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    // The log is looked up in the directory because the output of the real programs is not known
    // to start with its name, as the test child's does. It is removed at the end of the round so
    // that the second program also finds exactly one.
    std::vector<std::string> logs = logs_left();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(names_log(logs[0], logs_, program));
    fs::remove(logs[0]);
  }
}

}  // namespace
