// The system log: creation, header, keep rules with their summary, the
// rewind after a failed write, and copying its tail.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "core/error/error.h"
#include "support/case_names.h"
#include "support/files.h"
#include "support/raise_catcher.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A started module with the log opened under name in the current directory.
void open_log(const char* name) {
  // The name has to be set first, because the start-up on the next line opens the log under the
  // name it finds.
  ERROR_set_system_log(name);
  ERROR_init_module();
}

// The header and the line that follows it, as the log begins.
const std::regex header_layout(
    "\\*\\*\\* system log created by .+ on \\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n\n"
    "Node Name    :- .*\nMachine type :- .*\nOS           :- .* .* .*\n"
    "error was compiled without CHECKING_COMPILE\n");

// This is also the literal start of header_layout, so a change to the header's wording has to be
// made in both. It is 26 characters long, a length that the 40-byte limit in a test below depends
// on.
constexpr const char* header_lead = "*** system log created by ";

TEST(SystemLog, CreatedPrivateWithHeader) {
  TempDir dir(true);
  RaiseCatcher catcher;
  open_log("run.syslog");
  ASSERT_NE(ERROR_ask_system_log_stream(), nullptr);
  EXPECT_EQ(ERROR_ask_log_file_status(), ERROR_LOG_KEEP);
  // The file has to outlive the reset. As regex_match must cover the whole text, the reset may not
  // leave an end-of-session line behind the header either.
  ERROR__reset_module();

  struct stat info;
  ASSERT_EQ(stat("run.syslog", &info), 0);
  // The mask drops the file-type bits that st_mode also holds; what remains must be read and write
  // for the owner and nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::string header = read_file("run.syslog");
  EXPECT_TRUE(std::regex_match(header, header_layout)) << header;
}

// Opened with the header deferred: only the header's lead is in the file until the
// log is used; then the log reads as if the header had been written at its opening.
void open_log_with_deferred_header(const char* name) {
  ERROR_set_system_log(name);
  ERROR_init_module_with_deferred_header();
}

TEST(SystemLog, DeferredHeaderComesBeforeTheFirstUse) {
  TempDir dir(true);
  RaiseCatcher catcher;
  open_log_with_deferred_header("d.syslog");
  ERROR_set_log_file_status(ERROR_LOG_KEEP_ON_ERRORS);
  // This keep rule may still delete the log at the end, so setting it must not bring out the rest
  // of the header. The first lprintf does that.
  EXPECT_EQ(read_file("d.syslog"), header_lead);
  lprintf("first line\n");
  std::string log = read_file("d.syslog");
  std::smatch header;
  ASSERT_TRUE(std::regex_search(log, header, header_layout)) << log;
  // A search would also accept a header further down the file. Position 0 rules that out, and
  // makes the header's length the offset at which the logged text starts.
  EXPECT_EQ(header.position(0), 0);
  EXPECT_EQ(log.substr(header.length(0)), "first line\n");
}

TEST(SystemLog, DeferredHeaderIsReadBackFromAnUnusedLog) {
  TempDir dir(true);
  RaiseCatcher catcher;
  open_log_with_deferred_header("r.syslog");
  ERROR_set_log_file_status(ERROR_LOG_KEEP_ON_ERRORS);
  char* copied = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&copied, &size);
  // Nothing has been logged yet, so the request for the tail must itself complete the header. The
  // size asked for is far more than the header holds, so the whole log is copied.
  ERROR_log_file_to_stream(100000, out);
  std::fclose(out);
  std::string tail(copied, size);
  // open_memstream allocates the buffer and leaves it to the caller, who may free it only after
  // the stream is closed. The string above has its own copy by then.
  std::free(copied);
  EXPECT_TRUE(std::regex_match(tail, header_layout)) << tail;
}

TEST(SystemLog, RuleThatKeepsTheLogWhateverIsCountedWritesTheDeferredHeader) {
  for (int32_t rule : {ERROR_LOG_KEEP, ERROR_LOG_KEEP_NONE}) {
    SCOPED_TRACE(rule);
    // Each rule gets a new directory. With k.syslog left from the first pass, the second would
    // open its log under another name and the check would read the old file.
    TempDir dir(true);
    RaiseCatcher catcher;
    open_log_with_deferred_header("k.syslog");
    ERROR_set_log_file_status(rule);
    // No lprintf comes before this read, so it is the setting of the rule that wrote the header.
    const std::string log = read_file("k.syslog");
    EXPECT_TRUE(std::regex_match(log, header_layout)) << log;
  }
}

TEST(SystemLog, ExistingFileOrLinkIsLeftAloneAndANewNameTaken) {
  TempDir dir(true);
  write_file("run.syslog", "precious");
  write_file("target", "target text");
  // The plain file takes the first name and the link takes the next, which leaves run-2.syslog. A
  // log opened through the link would overwrite target, and the last check of the test would show
  // it.
  fs::create_symlink("target", "run-1.syslog");
  {
    RaiseCatcher catcher;
    open_log("run.syslog");
    EXPECT_STREQ(ERROR_ask_system_log(), "run-2.syslog");
    ERROR_set_log_file_status(ERROR_LOG_KEEP_ON_ERRORS);
    ERROR_exit_module();  // no errors: the log this run created goes
  }
  EXPECT_FALSE(fs::exists("run-2.syslog"));
  EXPECT_EQ(read_file("run.syslog"), "precious");
  EXPECT_EQ(read_file("target"), "target text");
}

TEST(SystemLog, UncreatableNameFallsBackToDefaultName) {
  TempDir dir(true);
  RaiseCatcher catcher;
  ::testing::internal::CaptureStderr();
  // The missing directory makes the open fail. The failure is told on the error stream, and
  // start-up goes on with a log in the current directory.
  open_log("no-such-dir/run.syslog");
  std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("Failed to open the log file \"no-such-dir/run.syslog\"."), std::string::npos);
  EXPECT_STREQ(ERROR_ask_system_log(), "system_log");
  EXPECT_TRUE(fs::exists("system_log"));
}

TEST(SystemLog, NameOutsideOneTo254CharactersIsIgnored) {
  RaiseCatcher catcher;
  // A valid name comes first so that an ignored one can be told from an accepted one. The module
  // is never started here, so no file is created; 255 and 0 characters are refused, 254 is the
  // longest accepted.
  ERROR_set_system_log("kept.log");
  ERROR_set_system_log(std::string(255, 'n').c_str());
  ERROR_set_system_log("");
  EXPECT_STREQ(ERROR_ask_system_log(), "kept.log");
  ERROR_set_system_log(std::string(254, 'n').c_str());
  EXPECT_EQ(std::string(ERROR_ask_system_log()), std::string(254, 'n'));
}

struct KeepCase {
  const char* name;
  int32_t rule;
  int notes;
  int errors;
  bool kept;
  const char* summary;  // the counts line, or null for no summary
};

class KeepRules : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeepRules, DecideTheLogAndTheSummary) {
  const KeepCase& c = GetParam();
  TempDir dir(true);
  RaiseCatcher catcher;
  open_log("k.syslog");
  ERROR_set_log_file_status(c.rule);
  for (int i = 0; i < c.notes; ++i) ERROR_note("k.cpp", i, "note");
  // The catcher brings control back here after each raise, where an unhandled one would end the
  // process. A caught error still counts towards the keep rule and the summary.
  for (int i = 0; i < c.errors; ++i) catcher.run([] { ERROR_raise("k.cpp", 1, 800, "e"); });

  ::testing::internal::CaptureStderr();
  // The capture starts only after the notes and errors, so what it holds is the output of the exit
  // alone.
  ERROR_exit_module();
  std::string summary = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(fs::exists("k.syslog"), c.kept);
  EXPECT_EQ(ERROR_ask_system_log_stream(), nullptr);
  if (c.kept) {
    std::string log = read_file("k.syslog");
    // A date in the header's form fills exactly 24 characters: 3+1+3+1+2+1+8+1+4, from weekday to
    // year. The closing line must be the last thing in a kept log.
    EXPECT_TRUE(std::regex_search(log, std::regex("\n@@@ End of session .{24}\n$"))) << log;
  }
  // A null summary does not mean that the log is gone: the case Always keeps the log and still
  // prints nothing.
  if (c.summary == nullptr) {
    EXPECT_EQ(summary, "");
  } else {
    std::string rule(50, '=');
    EXPECT_EQ(summary, rule + "\n" + c.summary + "\nPlease see log file in k.syslog\n" + rule + "\n");
  }
  ERROR_exit_module();  // a second run (as at process exit) does nothing
}

// The same two notes lose the log under the on-errors rule until one error joins them, while a
// single note is enough under the other rule. In the counts line the nouns follow the number, but
// the verb stays "were" even for 1 note.
INSTANTIATE_TEST_SUITE_P(SystemLog, KeepRules,
                         ::testing::Values(KeepCase{"OnErrorsNotesOnly", ERROR_LOG_KEEP_ON_ERRORS, 2, 0, false, nullptr},
                                           KeepCase{"OnErrorsAnError", ERROR_LOG_KEEP_ON_ERRORS, 2, 1, true,
                                                    "There were 2 notes and 1 error during this run"},
                                           KeepCase{"OnNotesANote", ERROR_LOG_KEEP_ON_NOTES_OR_ERRORS, 1, 0, true,
                                                    "There were 1 note and 0 errors during this run"},
                                           KeepCase{"OnNotesNothing", ERROR_LOG_KEEP_ON_NOTES_OR_ERRORS, 0, 0, false,
                                                    nullptr},
                                           KeepCase{"Always", ERROR_LOG_KEEP, 0, 0, true, nullptr}),
                         CaseNamedByField());

TEST(SystemLog, KeepRuleNoneLeavesEverythingAsItIs) {
  TempDir dir(true);
  RaiseCatcher catcher;
  open_log("n.syslog");
  ERROR_set_log_file_status(ERROR_LOG_KEEP_NONE);
  ERROR_exit_module();
  // Under the other rules the exit closes the stream and sets it to null; here it stays open and
  // the file stays too.
  EXPECT_NE(ERROR_ask_system_log_stream(), nullptr);
  EXPECT_TRUE(fs::exists("n.syslog"));
}

TEST(SystemLog, TailCopiedToAStreamAndPositionKept) {
  TempDir dir(true);
  RaiseCatcher catcher;
  open_log("t.syslog");
  lprintf("%s\n", std::string(1500, 'x').c_str());
  lprintf("second line\n");
  char* copied = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&copied, &size);
  // 12 is the length of "second line" with its newline, so the copy must start exactly behind the
  // 1501 bytes of the first line.
  ERROR_log_file_to_stream(12, out);
  // The buffer pointer and size of a memory stream are valid only after a flush or close, and the
  // stream is still needed for the second copy.
  std::fflush(out);
  EXPECT_EQ(std::string(copied, size), "second line\n");
  lprintf("third\n");
  ERROR_log_file_to_stream(1000000, out);
  std::fclose(out);
  std::string whole(copied, size);
  std::free(copied);
  // The first 12 characters come from the first copy. The second asked for more than the log
  // holds, so it must be the whole file, "third" included.
  EXPECT_EQ(whole.substr(12), read_file("t.syslog"));
}

// A run as the programs make it: the log under keep rule 3, closed by the
// exit hook that the first-level start-up registers.
void run_with_log_then(int errors) {
  // A forked child inherits whatever earlier tests left in the module, so it starts from a reset.
  ERROR__reset_module();
  open_log("run.syslog");
  ERROR_set_traceback(0);
  ERROR_set_log_file_status(ERROR_LOG_KEEP_ON_ERRORS);
  ERROR_note("run.cpp", 1, "only a note");
  // With no catcher in place this raise ends the process with status 1, so the exit below is
  // reached only when errors is 0. That exit must be std::exit, which runs the registered hooks.
  if (errors != 0) ERROR_raise("run.cpp", 2, 1234, "unhandled");
  std::exit(0);
}

TEST(SystemLogDeathTest, CleanRunLeavesNoLog) {
  TempDir dir(true);
  // The child writes into the directory that the parent made, so the parent can look for its files
  // afterwards. The pattern demands an empty error stream: a note alone prints nothing.
  EXPECT_EXIT(run_with_log_then(0), ::testing::ExitedWithCode(0), "^$");
  EXPECT_FALSE(fs::exists("run.syslog"));
}

TEST(SystemLogDeathTest, UnhandledErrorKeepsTheLogAndPrintsTheSummary) {
  TempDir dir(true);
  EXPECT_EXIT(run_with_log_then(1), ::testing::ExitedWithCode(1),
              "Failed to handle error condition correctly - exiting\n=+\n=+\n"
              "There were 1 note and 1 error during this run\n"
              "Please see log file in run.syslog\n=+\n$");
  std::string log = read_file("run.syslog");
  EXPECT_NE(log.find("*** ERROR code 1234 in line 2 of run.cpp\n+++ unhandled\n"), std::string::npos);
  EXPECT_NE(log.find("Returned from last error handler\n@@@ End of session "), std::string::npos);
}

// For a death-test child: files may grow to at most limit bytes. The error
// stream (a file while the test captures it) goes through a pipe meanwhile
// and is replayed, without the limit, when the child exits.
int replay_from = -1;
// These are globals because an exit handler takes no arguments.
int replay_to = -1;

void replay_error_stream() {
  struct rlimit cap;
  getrlimit(RLIMIT_FSIZE, &cap);
  // An ordinary process may raise its soft limit again up to the hard one, which is why
  // with_file_size_limit lowers only the soft limit.
  cap.rlim_cur = cap.rlim_max;
  setrlimit(RLIMIT_FSIZE, &cap);
  char buffer[4096];
  ssize_t got;
  // The write end is still open as this process's own error stream, so an empty pipe never reads
  // as end of file. The non-blocking read fails instead, and that ends the loop.
  while ((got = read(replay_from, buffer, sizeof buffer)) > 0) {
    if (write(replay_to, buffer, static_cast<size_t>(got)) != got) break;
  }
}

template <typename Body>
void with_file_size_limit(rlim_t limit, Body body) {
  int ends[2];
  // Status 3 keeps a failed set-up apart from the 0 and 1 the tests expect. Nothing reads the pipe
  // before the exit, so all the output of body has to fit in it.
  if (pipe2(ends, O_NONBLOCK) != 0) std::exit(3);
  replay_from = ends[0];
  replay_to = dup(STDERR_FILENO);
  dup2(ends[1], STDERR_FILENO);
  // Exit handlers run in reverse order of registration. Registered before body runs, this one
  // comes after those that body adds and so replays their output too.
  std::atexit(replay_error_stream);
  // By default this signal kills the process at the limit. Ignored, it lets the write fail with
  // "File too large", which is the error the log code has to handle.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit cap;
  getrlimit(RLIMIT_FSIZE, &cap);
  cap.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &cap);
  body();
}

TEST(SystemLogDeathTest, HeaderThatCannotBeWrittenAbortsStartUp) {
  TempDir dir(true);
  // With a limit of 0 the file can still be created, but not one byte can be written to it.
  EXPECT_EXIT(with_file_size_limit(0,
                                   [] {
                                     ERROR__reset_module();
                                     open_log("h.syslog");
                                   }),
              ::testing::ExitedWithCode(1),
              "Error writing the header information to the log file\n\"h.syslog\" even though "
              "the file could be\nopened. This could be because there is no disk space\n"
              "available. Startup aborted.\n");
  // The empty log the child created is not left behind.
  EXPECT_EQ(access("h.syslog", F_OK), -1);
}

TEST(SystemLogDeathTest, DeferredHeaderThatCannotBeWrittenIsToldOnceAndTheRunGoesOn) {
  TempDir dir(true);
  // The 26 bytes of the header's lead fit into 40, so the opening succeeds. The rest does not: "
  // on " and the 24-character date alone would reach 54. The failure therefore shows at the first
  // lprintf, and the anchored pattern allows no second message for the next one.
  EXPECT_EXIT(with_file_size_limit(40,
                                   [] {
                                     ERROR__reset_module();
                                     open_log_with_deferred_header("h.syslog");
                                     ERROR_set_log_file_status(ERROR_LOG_KEEP_ON_ERRORS);
                                     lprintf("first line\n");
                                     lprintf("second line\n");
                                     ERROR_exit_module();
                                     std::fputs("went on\n", stderr);
                                     std::exit(0);
                                   }),
              ::testing::ExitedWithCode(0),
              "^\\*\\*\\* The system log \"h.syslog\" cannot be written \\(File too large\\): the run "
              "goes on without it\nwent on\n$");
  EXPECT_EQ(access("h.syslog", F_OK), -1);
}

TEST(SystemLogDeathTest, FailedWriteRewindsBehindTheHeader) {
  TempDir dir(true);
  // Each line takes 1201 bytes. The header's fixed text is over 150, so the first line fits below
  // 2500 and the second does not. The pattern wants the first line whole, part of another, one
  // banner with the count 2, then "after" and perhaps remains of older text.
  EXPECT_EXIT(with_file_size_limit(2500,
                                   [] {
                                     ERROR__reset_module();
                                     open_log("w.syslog");
                                     std::string line(1200, 'a');
                                     lprintf("%s\n", line.c_str());
                                     lprintf("%s\n", line.c_str());  // crosses the limit
                                     lprintf("%s\n", line.c_str());  // and again
                                     lprintf("after\n");
                                     // The log is read back before the exit, so no end-of-session
                                     // line is in it, and it reaches the parent's pattern through
                                     // the error stream.
                                     std::fputs(read_file("w.syslog").c_str(), stderr);
                                     std::exit(0);
                                   }),
              ::testing::ExitedWithCode(0),
              "^\\*\\*\\* system log created by [^\n]*\n(.|\n)*CHECKING_COMPILE\na{1200}\na+"
              "\n\\*{53}\n\\*{53}\n"
              "\\*\\* Log file rewound on error \\(disk full\\?\\) 2 times \\*\\*\n"
              "\\*{53}\n\\*{53}\nafter\na*$");
}

TEST(SystemLogDeathTest, FailingBannerIsDroppedWithoutRecursion) {
  TempDir dir(true);
  // One line of 1001 bytes fits behind the header, a second passes 1540. The empty pattern accepts
  // any output, so the test rests on the child reaching its own exit with status 0, which endless
  // recursion would prevent.
  EXPECT_EXIT(with_file_size_limit(1540,
                                   [] {
                                     ERROR__reset_module();
                                     open_log("b.syslog");
                                     for (int i = 0; i < 5; ++i) {
                                       lprintf("%s\n", std::string(1000, 'b').c_str());
                                     }
                                     std::exit(0);
                                   }),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
