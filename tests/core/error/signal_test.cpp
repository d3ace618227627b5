// Signals that become errors, the signal-handler routine and resetter, and
// the signal-safe end of session used by the terminate handler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "core/error/error.h"
#include "support/files.h"
#include "support/raise_catcher.h"
#include "support/temp_dir.h"

namespace {

// Delivers real signals with std::raise and checks how they end: as a raised error, as dealt with
// by the installed routine, or as the end of the process. The routines are plain functions without
// context, so they report through file-scope variables. The terminate tests run a whole session in
// a child process, and the parent then examines the log file by its relative name.
int resets = 0;
void count_reset() { ++resets; }

class CaughtSignals : public ::testing::TestWithParam<int> {};

TEST_P(CaughtSignals, BecomeErrorsNumberedMinusTheSignal) {
  int signal_number = GetParam();
  RaiseCatcher catcher;
  // The variable outlives each test and this one runs once per signal, so it must be cleared for
  // the count of 1 to hold.
  resets = 0;
  ERROR_set_signal_resetter(count_reset);
  RaiseCatcher::Raise raise = catcher.run([&] { std::raise(signal_number); });
  ASSERT_TRUE(raise.raised);
  EXPECT_EQ(raise.failure_code, signal_number);
  EXPECT_EQ(raise.type, ERROR_TYPE_ERROR);
  char expected[64];
  // On Linux std::raise delivers with SI_TKILL, which is -6, so SIGINT gives "O/S ERROR: signal 2,
  // code fffffffa".
  std::snprintf(expected, sizeof expected, "O/S ERROR: signal %d, code %08x", signal_number,
                static_cast<unsigned>(SI_TKILL));
  EXPECT_EQ(raise.message, expected);
  EXPECT_EQ(ERROR_ask_signal_code(), SI_TKILL);
  EXPECT_EQ(resets, 1);
  EXPECT_NE(catcher.log().find("*** ERROR code " + std::to_string(signal_number)), std::string::npos);

  // The handler stays installed for the next delivery.
  EXPECT_TRUE(catcher.raises([&] { std::raise(signal_number); }, -signal_number));
}

INSTANTIATE_TEST_SUITE_P(Error, CaughtSignals, ::testing::Values(SIGINT, SIGILL, SIGSEGV, SIGABRT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // sigabbrev_np leaves out the prefix, giving "INT" for SIGINT, so it is
                           // put back here.
                           return std::string("SIG") + sigabbrev_np(info.param);
                         });

int handled_signal = 0;
// Returning 0 marks the signal as dealt with; with 1 it still becomes an error.
int take_interrupts(int signal_number) {
  handled_signal = signal_number;
  return signal_number == SIGINT ? 0 : 1;
}

TEST(Signals, HandlerRoutineReturningZeroDealsWithTheSignal) {
  RaiseCatcher catcher;
  ERROR_set_signal_handler(take_interrupts);
  EXPECT_EQ(ERROR_ask_signal_handler(), take_interrupts);
  EXPECT_FALSE(catcher.run([] { std::raise(SIGINT); }).raised);
  EXPECT_EQ(handled_signal, SIGINT);
  EXPECT_TRUE(catcher.raises([] { std::raise(SIGILL); }, -SIGILL));
  EXPECT_EQ(handled_signal, SIGILL);
}

TEST(Signals, ResetPutsBackThePreviousActions) {
  struct sigaction before;
  sigaction(SIGINT, nullptr, &before);
  {
    // The block limits the catcher's life: its signal actions are in place inside, and the old
    // ones must be back once it is destroyed.
    RaiseCatcher catcher;
    struct sigaction during;
    sigaction(SIGINT, nullptr, &during);
    EXPECT_NE(during.sa_sigaction, before.sa_sigaction);
  }
  struct sigaction after;
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// The fault handler is called directly with a signal it does not know; SIGUSR1 is 10 on common
// Linux platforms. The log goes to stderr because that is what EXPECT_EXIT matches.
TEST(SignalsDeathTest, UnknownSignalCollapses) {
  EXPECT_EXIT(
      {
        RaiseCatcher catcher;
        ERROR_system_log = stderr;
        general_fault_handler(SIGUSR1, 0);
      },
      ::testing::ExitedWithCode(1), "trying to reestablish an unknown signal 10");
}

int end_on_terminate(int signal_number) {
  if (signal_number != SIGTERM) return 1;
  ERROR_exit_module_signal_safe();
  // Leaves without running exit handlers or flushing stdio, neither of which may be done in a
  // signal handler.
  _exit(0);
}

// In a child: opens the log, counts the given errors, then gets the
// terminate signal, whose routine ends the session signal-safely.
void terminate_after_errors(int32_t rule, int errors) {
  ERROR__reset_module();
  // The name has to be set before the module is initialized, which opens the log.
  ERROR_set_system_log("s.syslog");
  ERROR_init_module();
  ERROR_set_log_file_status(rule);
  ERROR_set_signal_handler(end_on_terminate);
  ERROR_note("s.cpp", 1, "a note");
  for (int i = 0; i < errors; ++i) {
    jmp_buf jump;
    ERROR_set_handler(ERROR_longjump_handler, reinterpret_cast<intptr_t>(&jump));
    // setjmp returns 0 the first time and the raise jumps back here with another value, so the
    // loop goes on to the next error.
    if (setjmp(jump) == 0) ERROR_raise("s.cpp", 2, 900, "e");
  }
  std::raise(SIGTERM);
}

TEST(SignalsDeathTest, TerminateKeepsTheLogWithEndLineAndSummary) {
  TempDir dir(true);
  EXPECT_EXIT(terminate_after_errors(ERROR_LOG_KEEP_ON_ERRORS, 1), ::testing::ExitedWithCode(0),
              "^=+\nThere were 1 note and 1 error during this run\n"
              "Please see log file in s.syslog\n=+\n$");
  std::string log = read_file("s.syslog");
  std::smatch header, end;
  // Captures the day and the year but not the time, which may differ between header and end line.
  // A day below 10 may be padded with a blank.
  const std::string date = "(\\w{3} \\w{3} [ \\d]\\d) \\d\\d:\\d\\d:\\d\\d (\\d{4})\n";
  ASSERT_TRUE(
      std::regex_search(log, header, std::regex("^\\*\\*\\* system log created by .* on " + date)));
  ASSERT_TRUE(std::regex_search(log, end, std::regex("\n@@@ End of session " + date + "$"))) << log;
  // Written without the C library's time conversion: the same day as the header.
  EXPECT_EQ(end[1], header[1]);
  EXPECT_EQ(end[2], header[2]);
}

TEST(SignalsDeathTest, TerminateRemovesALogThatIsNotKept) {
  TempDir dir(true);
  // With no errors, the one note is not enough to keep the log, and the pattern demands that
  // nothing at all is written to stderr.
  EXPECT_EXIT(terminate_after_errors(ERROR_LOG_KEEP_ON_ERRORS, 0), ::testing::ExitedWithCode(0), "^$");
  EXPECT_FALSE(std::filesystem::exists("s.syslog"));
}

}  // namespace
