// Raising: the kinds of raise against what is logged and counted, notes,
// the last-error record, and the unhandled raise.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "core/error/error.h"
#include "support/case_names.h"
#include "support/raise_catcher.h"

namespace {

// Runs each kind of raise inside a RaiseCatcher and compares what arrives with the log text the
// catcher holds and with the counters from ERROR_ask_statistics. A table of RaiseCase rows drives
// one parameterized test; the single tests after it cover message trimming and cutting, errno
// text, the suppressor, notes and tracebacks. The expected counts are absolute, so they hold only
// if nothing was counted before the test's own calls. The death tests use no catcher: they set the
// module up afresh in a child process, so that the raise finds no handler.
constexpr const char* kFile = "unit.cpp";
constexpr int kLine = 42;

// The expected code and type are those that arrive, not those passed in: a raise of 0 arrives as
// 65, an exception of -2 as 2.
struct RaiseCase {
  const char* name;
  std::function<void()> raise;
  int32_t failure_code;
  int32_t type;
  const char* message;
  const char* logged_kind;  // null when nothing is logged
  // Also decides whether the log must begin with an errno line. It is independent of the next
  // field: an escape with 0 counts no error but one internal error.
  int32_t errors;
  int32_t internal_errors;
};

class RaiseKinds : public ::testing::TestWithParam<RaiseCase> {};

TEST_P(RaiseKinds, LogsAndCountsByKindAndNumber) {
  const RaiseCase& c = GetParam();
  RaiseCatcher catcher;
  // The errno value is part of the logged text, so a value left over from earlier calls would
  // break the comparison with "errno=0".
  errno = 0;
  RaiseCatcher::Raise raise = catcher.run(c.raise);

  ASSERT_TRUE(raise.raised);
  EXPECT_EQ(raise.failure_code, c.failure_code);
  EXPECT_EQ(raise.type, c.type);
  EXPECT_EQ(raise.message, c.message);
  EXPECT_EQ(raise.file, kFile);
  EXPECT_EQ(raise.line, kLine);

  // Starting at -1 makes a counter that is never written fail, even where 0 is expected.
  int32_t notes = -1, errors = -1, internal_errors = -1;
  ERROR_ask_statistics(&notes, &errors, &internal_errors);
  EXPECT_EQ(notes, 0);
  EXPECT_EQ(errors, c.errors);
  EXPECT_EQ(internal_errors, c.internal_errors);

  std::string expected_log;
  if (c.errors != 0) expected_log += "errno=0\n";
  if (c.logged_kind != nullptr) {
    expected_log +=
        std::string("*** ") + c.logged_kind + " in line 42 of unit.cpp\n+++ " + c.message + "\n";
  }
  EXPECT_EQ(catcher.log(), expected_log);
}

// The rows pair up: 1234 is logged when raised but silent as an exception, while 4, 11, 65 and
// negative numbers are loud as exceptions too. A raise of 0 or 66 is turned into internal error
// 65.
INSTANTIATE_TEST_SUITE_P(
    Error, RaiseKinds,
    ::testing::Values(
        RaiseCase{"raise", [] { ERROR_raise(kFile, kLine, 1234, "bad %s %d", "thing", 7); }, 1234, 2,
                  "bad thing 7", "ERROR code 1234", 1, 0},
        RaiseCase{"raise_zero", [] { ERROR_raise(kFile, kLine, 0, "zero"); }, 65, 2, "zero",
                  "INTERNAL ERROR", 1, 1},
        RaiseCase{"raise_user_abort_refused", [] { ERROR_raise(kFile, kLine, 66, "x"); }, 65, 2,
                  "You must use ERROR_user_abort to generate a user abort", "INTERNAL ERROR", 1, 1},
        RaiseCase{"internal", [] { ERROR_internal(kFile, kLine, "broken %d", 3); }, 65, 2, "broken 3",
                  "INTERNAL ERROR", 1, 1},
        RaiseCase{"exception_quiet", [] { ERROR_exception(kFile, kLine, 1234, "quiet"); }, 1234, 2,
                  "quiet", nullptr, 0, 0},
        RaiseCase{"exception_illegal_instruction", [] { ERROR_exception(kFile, kLine, 4, "ill"); }, 4, 2,
                  "ill", "ERROR code 4", 1, 0},
        RaiseCase{"exception_segment_violation", [] { ERROR_exception(kFile, kLine, 11, "segv"); }, 11, 2,
                  "segv", "ERROR code 11", 1, 0},
        RaiseCase{"exception_internal", [] { ERROR_exception(kFile, kLine, 65, "int"); }, 65, 2, "int",
                  "INTERNAL ERROR", 1, 1},
        RaiseCase{"exception_negative", [] { ERROR_exception(kFile, kLine, -2, "sig"); }, 2, 2, "sig",
                  "ERROR code 2", 1, 0},
        RaiseCase{"escape", [] { ERROR_escape(kFile, kLine, 77); }, 77, 1, "escape", nullptr, 0, 0},
        RaiseCase{"escape_zero", [] { ERROR_escape(kFile, kLine, 0); }, 65, 1, "escape", "INTERNAL ERROR",
                  0, 1},
        RaiseCase{"user_abort", [] { ERROR_user_abort(kFile, kLine); }, 66, 2, "user abort", nullptr, 0,
                  0}),
    CaseNamedByField());

// The second raise also serves the first check, because its errno line shows where the first entry
// ends. Of the two trailing newlines one is dropped and the log adds its own, which leaves exactly
// two before "errno=".
TEST(Error, MessageLoggedWithoutOneTrailingNewlineAndEmptyMessageKept) {
  RaiseCatcher catcher;
  catcher.run([] { ERROR_raise(kFile, kLine, 500, "two lines\n\n"); });
  catcher.run([] { ERROR_raise(kFile, kLine, 501, "%s", ""); });
  EXPECT_NE(catcher.log().find("+++ two lines\n\nerrno="), std::string::npos) << catcher.log();
  EXPECT_NE(catcher.log().find("+++ \n"), std::string::npos);
}

TEST(Error, LongFileNameKeepsItsLast255Characters) {
  RaiseCatcher catcher;
  // 2 + 290 + 9 = 301 characters, so the first 46 are lost and the tail with the file's own name
  // survives.
  std::string file = "d/" + std::string(290, 'a') + "_tail.cpp";
  RaiseCatcher::Raise raise = catcher.run([&] { ERROR_raise(file.c_str(), 1, 500, "long name"); });
  EXPECT_EQ(raise.file, file.substr(file.size() - 255));
}

TEST(Error, OverlongMessageIsCutTo4095Characters) {
  RaiseCatcher catcher;
  std::string text(5000, 'm');
  RaiseCatcher::Raise raise = catcher.run([&] { ERROR_raise(kFile, 1, 500, "%s", text.c_str()); });
  EXPECT_EQ(raise.message, text.substr(0, 4095));
}

// The errno text is joined to the message without a separator, and an errno the system has no text
// for shows as its number alone. The %d inside the argument must come out unchanged, which shows
// that the finished text is not formatted a second time.
TEST(Error, UnixInternalPutsErrnoTextInFront) {
  RaiseCatcher catcher;
  RaiseCatcher::Raise raise = catcher.run([] {
    // Set inside the lambda, directly before the call, so that nothing the catcher does first can
    // change it.
    errno = ENOENT;
    ERROR__unix_internal("Trying to remove %s", "x%d.log");
  });
  EXPECT_EQ(raise.message, "UNIX ERROR: errno 2: No such file or directoryTrying to remove x%d.log");
  raise = catcher.run([] {
    errno = 9999;
    ERROR__unix_internal("!");
  });
  EXPECT_EQ(raise.message, "UNIX ERROR: errno 9999!");
}

bool suppress_all(int32_t) { return true; }

// The suppressor agrees to every number, so it is the module that lets 11 through. Suppression
// also keeps 1234 out of the statistics: two raises, one error counted.
TEST(Error, SuppressorQuietensOnlyNumbersThatAreNotAlwaysLoud) {
  RaiseCatcher catcher;
  ERROR_set_error_suppressor(suppress_all);
  catcher.run([] { ERROR_raise(kFile, kLine, 1234, "suppressed"); });
  EXPECT_EQ(catcher.log(), "");
  catcher.run([] { ERROR_raise(kFile, kLine, 11, "loud"); });
  EXPECT_NE(catcher.log().find("ERROR code 11"), std::string::npos);
  int32_t errors = 0;
  ERROR_ask_statistics(nullptr, &errors, nullptr);
  EXPECT_EQ(errors, 1);
}

// A note comes back to its caller, so it needs no catcher.run around it. The newline ending the
// text is not doubled in the log but is kept in the recorded note.
TEST(Error, NotesAreLoggedCountedAndReturn) {
  RaiseCatcher catcher;
  ERROR_note(kFile, 7, "disk %s at %d%%\n", "low", 90);
  int32_t notes = 0, errors = -1;
  ERROR_ask_statistics(&notes, &errors, nullptr);
  EXPECT_EQ(notes, 1);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(catcher.log(), "*** NOTE:: in line 7 of unit.cpp\n+++ disk low at 90%\n");
  ASSERT_EQ(catcher.notes().size(), 1u);
  EXPECT_EQ(catcher.notes()[0], "disk low at 90%\n");
}

int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(Error, TracebackFollowsTheFirstHundredNotesOnly) {
  RaiseCatcher catcher;
  ERROR_set_traceback(1);
  for (int i = 0; i < 100; ++i) ERROR_note(kFile, i, "note %d", i);
  // A copy taken before further notes are added; its length marks where their output begins in the
  // full log.
  std::string first_hundred = catcher.log();
  EXPECT_GE(count_of(first_hundred, "[ 1] "), 100);
  EXPECT_EQ(count_of(first_hundred, "Traceback suppressed"), 0);
  ERROR_note(kFile, 101, "note 101");
  ERROR_note(kFile, 102, "note 102");
  std::string rest = catcher.log().substr(first_hundred.size());
  EXPECT_EQ(count_of(rest, "  Traceback suppressed after 100 notes\n"), 2);
  EXPECT_EQ(count_of(rest, "[ 1] "), 0);
}

// The silent exception and the escape run first, so that the count of 0 covers both before the
// loud raise adds its single traceback.
TEST(Error, LoudErrorWritesTracebackWhenSwitchedOn) {
  RaiseCatcher catcher;
  ERROR_set_traceback(1);
  catcher.run([] { ERROR_exception(kFile, kLine, 1234, "quiet"); });
  catcher.run([] { ERROR_escape(kFile, kLine, 65); });
  EXPECT_EQ(count_of(catcher.log(), "[ 1] "), 0);
  catcher.run([] { ERROR_raise(kFile, kLine, 1234, "loud"); });
  EXPECT_EQ(count_of(catcher.log(), "[ 1] "), 1);
}

// The text is a regular expression matched against the child's standard error, hence the escaped
// stars and pluses; =+ stands for a rule of equals signs of any length. Tracebacks are switched
// off because the pattern expects the closing lines directly after the message.
TEST(ErrorDeathTest, UnhandledRaiseEndsTheProcessWithStatusOne) {
  EXPECT_EXIT(
      {
        ERROR__reset_module();
        ERROR_init_module_no_log_file();
        ERROR_set_traceback(0);
        ERROR_raise(kFile, 12, 1234, "no handler for %s", "this");
      },
      ::testing::ExitedWithCode(1),
      "\\*\\*\\* ERROR code 1234 in line 12 of unit.cpp\n\\+\\+\\+ no handler for this\n"
      "Returned from last error handler\n=+\n"
      "Failed to handle error condition correctly - exiting\n=+\n");
}

// The (.|\n)* in the pattern allows any output between the message and the closing block.
TEST(ErrorDeathTest, CollapseEndsTheProcessWithStatusOne) {
  EXPECT_EXIT(
      {
        ERROR__reset_module();
        ERROR_init_module_no_log_file();
        ERROR_collapse(kFile, 3, "gone");
      },
      ::testing::ExitedWithCode(1),
      "COLLAPSE:: in line 3 of unit.cpp\n\\+\\+\\+ gone\n(.|\n)*"
      "====================\nFatal error detected\n====================\n");
}

}  // namespace
