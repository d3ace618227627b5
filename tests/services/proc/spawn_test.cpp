// Starting children: the argument list and its limits, the spawn modes and their
// program paths, argv word for word, exit values, refused starts, start-only children
// and what a child inherits.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/error/error.h"
#include "proc_fixture.h"
#include "services/cfi/cfi.h"
#include "services/cfi/cfi_layer.h"
#include "services/proc/proc.h"
#include "services/proc/proc_internal.h"

namespace {

using SpawnTest = ProcTest;

TEST_F(SpawnTest, ArgumentsArriveWordForWord) {
  setenv("PROC_TEST_MARK", "inherited value", 1);
  int32_t status = -1;
  // Starts the argument list afresh, leaving only the program's own slot in use.
  fm2310_(&status);
  EXPECT_EQ(status, 0);
  // A switch with an empty value arrives as "-c", without the colon that joins key and value in
  // "-dir:/work dir".
  add_switch("c", "");
  add_switch("dir", "/work dir");
  add_argument("prog");
  // These words would be split, dropped, expanded or cut at the semicolon if a shell read the
  // command line. Arriving unchanged, they show that each one becomes exactly one argv entry.
  add_argument("a  b");
  add_argument("");
  add_argument("*");
  add_argument("$HOME;x");
  int32_t process_id = 0;
  int32_t exit_value = 0;
  ASSERT_EQ(start(3, helper(), &process_id, &exit_value), 0);
  EXPECT_GT(process_id, 0);
  EXPECT_EQ(exit_value, PROC_EXIT_SUCCESS);
  EXPECT_EQ(helper_report(),
            "arg=[-c]\narg=[-dir:/work dir]\narg=[prog]\narg=[a  b]\narg=[]\narg=[*]\narg=[$HOME;x]\n"
            "mark=inherited value\n");
}

TEST_F(SpawnTest, ArgumentLimits) {
  int32_t status = -1;
  const int32_t ignored = 0;
  const CMSG longest = text_record(std::string(PROC_ARGUMENT_MAX, 'a'));
  const CMSG too_long = text_record(std::string(PROC_ARGUMENT_MAX + 1, 'a'));
  fm2320_(&ignored, &longest, &status);
  EXPECT_EQ(status, 0);
  fm2320_(&ignored, &too_long, &status);
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  // An argv word ends at its first zero byte, so "a\0b" would reach the child as "a"; it is
  // refused instead. The explicit size 3 keeps the zero in the string.
  CMSG with_zero = text_record(std::string("a\0b", 3));
  fm2320_(&ignored, &with_zero, &status);
  EXPECT_EQ(status, CFI_BAD_PARAMETER);

  // "-" key ":" value and the terminating zero fill at most one 132-byte slot.
  const CMSG key = text_record("k");
  // With the one-letter key, "-k:" takes 3 bytes, the value 128 and the terminating zero 1, which
  // is exactly 132. One more character in the next record makes 133.
  const CMSG fitting = text_record(std::string(PROC_SLOT_SIZE - 4, 'v'));
  const CMSG overfull = text_record(std::string(PROC_SLOT_SIZE - 3, 'v'));
  fm2330_(&key, &fitting, &status);
  EXPECT_EQ(status, 0);
  fm2330_(&key, &overfull, &status);
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  // The program's slot, the longest argument and the fitting switch make 3; the refused ones took
  // no slot.
  EXPECT_EQ(PROC__arguments.count, 3);

  // 127 arguments fit after the program; the 128th is refused in either form.
  fm2310_(&status);
  const CMSG word = text_record("w");
  // Counts from 1 because slot 0 belongs to the program.
  for (int32_t i = 1; i < PROC_SLOT_COUNT; ++i) {
    fm2320_(&ignored, &word, &status);
    ASSERT_EQ(status, 0) << i;
  }
  fm2320_(&ignored, &word, &status);
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  fm2330_(&key, &word, &status);
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  // Resetting a full list brings the count back to 1, and arguments are accepted again.
  fm2310_(&status);
  EXPECT_EQ(PROC__arguments.count, 1);
  fm2320_(&ignored, &word, &status);
  EXPECT_EQ(status, 0);
}

TEST_F(SpawnTest, BadModesAndProgramsStartNothing) {
  // The slash and 130 letters make 131 characters, which with the terminating zero fill a 132-byte
  // slot. The last case below adds one letter and no longer fits.
  const std::string program_131 = "/" + std::string(130, 'p');
  struct Case {
    int32_t mode;
    std::string program;
  } cases[] = {
      {0, "/bin/true"},   {-3, "/bin/true"}, {6, "/bin/true"}, {100, "/bin/true"}, {106, "/bin/true"},
      {303, "/bin/true"}, {203, ""},         {3, "-x"},        {103, "-rf"},       {3, program_131 + "p"},
  };
  // Refused are modes whose last digit lies outside 1 to 5, the negative mode and 303, an empty
  // program in mode 203, and program names that begin with a dash.
  for (const Case& c : cases) {
    int32_t process_id = -5;
    int32_t exit_value = -5;
    EXPECT_EQ(start(c.mode, c.program, &process_id, &exit_value), CFI_BAD_PARAMETER)
        << c.mode << " " << c.program;
    // The -5 still standing shows that a refused start does not touch the caller's process id.
    EXPECT_EQ(process_id, -5);
  }
  CMSG over_long = text_record(std::string(L_SPEC, 'p'));
  // Raises only the length beyond the limit; the record then serves as both program and batch
  // argument.
  over_long.length = L_SPEC + 1;
  const int32_t mode = 3;
  int32_t process_id = -5;
  int32_t exit_value = -5;
  int32_t status = 0;
  fm2300_(&mode, &over_long, &over_long, &process_id, &exit_value, &status);
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  // A path of 131 characters fits its slot; this one names nothing.
  EXPECT_EQ(start(3, program_131, &process_id, &exit_value), CFI_SYSTEM_ERROR);
  EXPECT_EQ(PROC__children, nullptr);
}

TEST_F(SpawnTest, ProgramPathsOfTheModes) {
  // SetUp has unset both directory variables, so modes 1 and 2 have no directory to put before the
  // name.
  EXPECT_EQ(command_path(1, "vant"), "status -121");
  EXPECT_EQ(command_path(2, "fn"), "status -121");
  setenv("KORA_ROOT_DIR", "/opt/kora", 1);
  setenv("KORA_USERFCN", "/home/u/fcn", 1);
  EXPECT_EQ(command_path(101, "vant"), "/opt/kora/vant");
  // The name alone is too long here: the whole path would have only 41 characters, yet it gets a
  // status different from that of an undefined directory.
  EXPECT_EQ(command_path(1, std::string(31, 'v')), "status -171");
  EXPECT_EQ(command_path(202, "fn"), "/home/u/fcn/fn");
  // Modes 3, 4 and 5 hand a given name back as it stands, with no directory put in front.
  EXPECT_EQ(command_path(3, "vant"), "vant");
  EXPECT_EQ(command_path(4, "bin/vant"), "bin/vant");
  EXPECT_EQ(command_path(5, "ed"), "ed");
  EXPECT_EQ(command_path(0, "x"), "status -121");

  // The editor: KORA_EDITOR, then VISUAL, then EDITOR (empty values skipped), then vi.
  EXPECT_EQ(command_path(5, ""), "vi");
  // The variables are set from the lowest rank to the highest, so each new value has to win over
  // those already set.
  setenv("EDITOR", "nano", 1);
  EXPECT_EQ(command_path(5, ""), "nano");
  setenv("VISUAL", "/usr/bin/vim", 1);
  EXPECT_EQ(command_path(5, ""), "/usr/bin/vim");
  setenv("KORA_EDITOR", "", 1);
  EXPECT_EQ(command_path(5, ""), "/usr/bin/vim");
  // A value containing a space comes back whole; it is not split into a program and its arguments.
  setenv("KORA_EDITOR", "my editor", 1);
  EXPECT_EQ(command_path(5, ""), "my editor");
}

TEST_F(SpawnTest, UndefinedRootDirectoryIsAnAnswerNotAnError) {
  int32_t errors_before = 0;
  int32_t notes = 0;
  int32_t internal = 0;
  // The error count is taken before and after the start; an equal count shows that the refusal was
  // given as a status and not also reported as an error.
  ERROR_ask_statistics(&notes, &errors_before, &internal);
  int32_t process_id = 0;
  int32_t exit_value = 0;
  const RaiseCatcher::Raise raised =
      catcher_.run([&] { EXPECT_EQ(start(1, "helper", &process_id, &exit_value), CFI_BAD_PARAMETER); });
  EXPECT_FALSE(raised.raised);
  int32_t errors_after = 0;
  ERROR_ask_statistics(&notes, &errors_after, &internal);
  EXPECT_EQ(errors_after, errors_before);
  // No directory literally named after the variable is tried.
  ASSERT_EQ(mkdir("KORA_USERFCN", 0700), 0);
  // With this link in place, using the bare variable name as a directory would find a working
  // helper. The start below would then succeed and the test would fail.
  ASSERT_EQ(symlink(helper().c_str(), "KORA_USERFCN/helper"), 0);
  EXPECT_EQ(start(2, "helper", &process_id, &exit_value), CFI_BAD_PARAMETER);
  EXPECT_EQ(PROC__children, nullptr);
}

TEST_F(SpawnTest, ProgramInTheRootDirectory) {
  // The root directory is pointed at the fixture's directory, so mode 1 finds the helper by its
  // bare name.
  setenv("KORA_ROOT_DIR", dir_.path().c_str(), 1);
  add_argument("x");
  int32_t process_id = 0;
  int32_t exit_value = 0;
  ASSERT_EQ(start(1, "helper", &process_id, &exit_value), 0);
  EXPECT_EQ(exit_value, PROC_EXIT_SUCCESS);
  EXPECT_EQ(helper_report(), "arg=[x]\nmark=\n");
}

TEST_F(SpawnTest, ExitValues) {
  // The child's own code is not passed on: 1, 3 and death by a signal all give PROC_EXIT_FAILURE.
  struct Case {
    const char* variable;
    const char* value;
    int32_t exit_value;
  } cases[] = {
      {"PROC_TEST_EXIT", "0", PROC_EXIT_SUCCESS},
      {"PROC_TEST_EXIT", "3", PROC_EXIT_FAILURE},
      {"PROC_TEST_EXIT", "1", PROC_EXIT_FAILURE},
      {"PROC_TEST_SIGNAL", "TERM", PROC_EXIT_FAILURE},
  };
  for (const Case& c : cases) {
    setenv(c.variable, c.value, 1);
    int32_t process_id = 0;
    int32_t exit_value = 0;
    // The status tells only whether the child could be started; it stays 0 for a child that fails,
    // and the exit value carries the failure.
    ASSERT_EQ(start(3, helper(), &process_id, &exit_value), 0);
    EXPECT_EQ(exit_value, c.exit_value) << c.variable << "=" << c.value;
    // Asked again, a finished child answers by the same rule.
    exit_value = 0;
    int32_t status = -1;
    fm2340_(&process_id, &exit_value, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(exit_value, c.exit_value) << c.variable << "=" << c.value;
    // Keeps this case's variable out of the environment of the next child.
    unsetenv(c.variable);
  }
}

TEST_F(SpawnTest, RefusedStartsLeaveNoRecordAndTellWhy) {
  write_file(dir_.file("not-executable"), "#!/bin/sh\n");
  const struct {
    std::string program;
    std::string reason;
  } cases[] = {
      {"/nonexistent/program", std::strerror(ENOENT)},
      {"velt-no-such-program-here", std::strerror(ENOENT)},
      {dir_.file("not-executable"), std::strerror(EACCES)},
  };
  // Modes 203 and 103 return while the program runs, yet they too must report that it could not be
  // executed. The failure therefore has to reach the caller before the start returns.
  for (int32_t mode : {3, 203, 103, 4}) {
    for (const auto& c : cases) {
      int32_t process_id = -5;
      int32_t exit_value = -5;
      int32_t status = start(mode, c.program, &process_id, &exit_value);
      EXPECT_EQ(status, CFI_SYSTEM_ERROR) << mode << " " << c.program;
      EXPECT_EQ(process_id, -5);
      CMSG reason{};
      // The text must match the errno of the failed start, which tells a missing program from one
      // without execute permission though both give the same status.
      fm1930_(&status, &reason);
      EXPECT_EQ(text_of(reason), c.reason) << mode << " " << c.program;
    }
  }
  EXPECT_EQ(PROC__children, nullptr);
  // Zero waits for all recorded children. With none recorded that succeeds at once and leaves the
  // exit value alone.
  const int32_t all = 0;
  int32_t exit_value = -5;
  int32_t status = -1;
  fm2340_(&all, &exit_value, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(exit_value, -5);
}

TEST_F(SpawnTest, StartOnlyLeavesNoChildBehind) {
  // Keeps the program alive for a while after the start has returned, so the checks below meet it
  // still running.
  setenv("PROC_TEST_SLEEP", "0.3", 1);
  int32_t process_id = -5;
  int32_t exit_value = -5;
  ASSERT_EQ(start(103, helper(), &process_id, &exit_value), 0);
  EXPECT_EQ(process_id, 0);
  EXPECT_EQ(PROC__children, nullptr);
  // The program runs, but not as a child of this process: nothing is left to reap,
  // neither now nor after it has ended.
  int status = 0;
  // With WNOHANG a running child would give 0 and an ended one its process id. Only a process
  // without any children gets -1 with ECHILD.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(helper_report(), "mark=\n");
  const int32_t all = 0;
  int32_t wait_status = -1;
  fm2340_(&all, &exit_value, &wait_status);
  EXPECT_EQ(wait_status, 0);
  EXPECT_EQ(exit_value, -5);
}

TEST_F(SpawnTest, StartOnlyChildRunsInASessionOfItsOwnWithoutInput) {
  setenv("PROC_TEST_WHERE", "1", 1);
  // The line end belongs to the pattern, so that session 12 is not found within session 123.
  const std::string own_session = "session=" + std::to_string(getsid(0)) + "\n";
  int32_t process_id = 0;
  int32_t exit_value = 0;
  ASSERT_EQ(start(3, helper(), &process_id, &exit_value), 0);
  EXPECT_NE(helper_report().find(own_session), std::string::npos);
  // Without this, helper_report would return the first child's report at once instead of waiting
  // for the second.
  unlink(output_file().c_str());
  ASSERT_EQ(start(103, helper(), &process_id, &exit_value), 0);
  const std::string report = helper_report();
  EXPECT_EQ(report.find(own_session), std::string::npos) << report;
  EXPECT_NE(report.find("\nstdin=/dev/null\n"), std::string::npos) << report;
}

TEST_F(SpawnTest, ChildInheritsOnlyTheStandardStreams) {
  ASSERT_EQ(fcntl(77, F_GETFD), -1) << "descriptor 77 is taken already";
  const int file = open("held", O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(file, 0);
  // A duplicate made by dup2 stays open across exec, so descriptor 77 reaches the helper, which
  // then reports "leaked", unless the start closes it.
  ASSERT_EQ(dup2(file, 77), 77);  // without close-on-exec
  close(file);
  int32_t process_id = 0;
  int32_t exit_value = 0;
  for (int32_t mode : {3, 103}) {
    // Makes the second round wait for its own report; in the first round there is nothing to
    // remove.
    unlink(output_file().c_str());
    ASSERT_EQ(start(mode, helper(), &process_id, &exit_value), 0);
    EXPECT_EQ(helper_report(), "mark=\n") << mode;
  }
  close(77);
}

}  // namespace
