// Compile and link requests of tolma: the vant command line, list files of wildcard
// requests, an existing listing file, and the directory listing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/tolma_session.h"

namespace {

using Words = std::vector<std::string>;

// Drives tolma through whole dialogues and checks what reaches the screen, what reaches vant and
// what stays on disk. A test puts files into the session's work directory, feeds the menu answers
// to session.run as one string, and then compares the output, vant's arguments and the directory
// entries. Where timing matters, TolmaTerminal replaces run, and keys are typed once the awaited
// prompt or file has appeared. Tests that start tolma more than once share one session root, so
// leftovers there can reach the next round.
class Requests : public TolmaTest {};

TEST_F(Requests, CompileWithTheFileOnTheMenuLineThenEnterLinks) {
  // The three empty answers go, in turn, to the <RETURN> pause after the compile, to the menu,
  // whose default has moved from 1 to 3, and to the link prompt with its default prog.
  const TolmaRun run = session.run("2 prog\n\n\n\n");
  EXPECT_EQ(run.exit_code, 0);
  // The compile did not ask; the link asked with prog as its default.
  EXPECT_EQ(run.output.find("Compile ["), std::string::npos);
  EXPECT_NE(run.output.find("Enter option: [1] \nWorking...\n\n<RETURN> "), std::string::npos);
  EXPECT_NE(run.output.find("Enter option: [3] Link [prog] \nWorking...\n\n<RETURN> "),
            std::string::npos);
  // The arguments seen here are those of the link, the later of the two vant runs: -l, where a
  // compile passes -c.
  EXPECT_EQ(session.vant_argv(), (Words{"-l", dir_switch(), "prog"}));
}

TEST_F(Requests, CommandLineOfEachDeviceAndListingMode) {
  struct Case {
    std::string answers;
    Words expected_after_dir;
  };
  // Options can be chosen by digit or letter: 2 and c both compile, 6 and o both open the output
  // choice. Settings made before the compile become switches between the directory switch and the
  // file name, the device first.
  const Case cases[] = {
      {"2 prog\n", {"prog"}},
      {"6\n2\n2 prog\n", {"-dev:LP", "prog"}},
      {"6\n4\n7\nc prog\n", {"-dev:NULL", "-e", "prog"}},
      {"o\n3\nout.lst\n2 prog\n", {"-dev:osfile", "-n:out.lst", "prog"}},
  };
  for (const Case& c : cases) {
    session.run(c.answers);
    Words expected = {"-c", dir_switch()};
    expected.insert(expected.end(), c.expected_after_dir.begin(), c.expected_after_dir.end());
    EXPECT_EQ(session.vant_argv(), expected) << c.answers;
  }
}

TEST_F(Requests, NameWithALeadingDashGoesAsAPath) {
  session.run("3 -x\n");
  // A bare -x would look like one more switch to vant; the ./ in front makes it a file name
  // without changing which file it means.
  EXPECT_EQ(session.vant_argv(), (Words{"-l", dir_switch(), "./-x"}));
}

TEST_F(Requests, WildcardLinkWritesAListFileAndDeletesIt) {
  for (const char* name : {"a.vei", "B.VEI", "c.Vei", "d.ves", "e.vei.bak"})
    write_file(session.work() + "/" + name, "");
  // The snapshot is taken before out.lst exists, so the comparison at the end holds only if both
  // the old listing and the temporary list file are gone.
  const std::vector<std::string> before = entries_of(session.work());
  write_file(session.work() + "/out.lst", "old listing");
  const TolmaRun run = session.run("6\n3\nout.lst\n3 *.vei\n\n");
  const Words argv = session.vant_argv();
  // Stops the test if the count is wrong, since the range of five below would run past the end of
  // a shorter vector. The sixth argument, after -list, is left unchecked.
  ASSERT_EQ(argv.size(), 6u);
  EXPECT_EQ(Words(argv.begin(), argv.begin() + 5),
            (Words{"-l", dir_switch(), "-dev:osfile", "-n:out.lst", "-list"}));
  // The list file named the modules with either exact case of the extension.
  const std::string list = read_file(session.root("vant.list"));
  // Both orders are accepted because the order of the matches is not fixed. c.Vei has mixed case,
  // d.ves another extension and e.vei.bak a further suffix, so none of the three may appear.
  EXPECT_TRUE(list == "a.vei\nB.VEI\n" || list == "B.VEI\na.vei\n") << list;
  // The empty answer overwrote the old listing (deleted before vant ran); the list file is gone.
  EXPECT_NE(run.output.find("\nOutput file already exists, overwrite? [Y] "), std::string::npos);
  EXPECT_EQ(entries_of(session.work()), before);
}

TEST_F(Requests, WildcardCompileListsSourcesAndAnEmptyMatchGivesAnEmptyList) {
  write_file(session.work() + "/one.ves", "");
  write_file(session.work() + "/PROG.Ves", "");
  session.run("2 *.ves\n");
  EXPECT_EQ(read_file(session.root("vant.list")), "one.ves\n");
  EXPECT_EQ(session.vant_argv()[2], "-list");

  session.run("2 z*.ves\n");
  // No name starts with z, so the list must be empty and the one.ves of the first run must no
  // longer be there.
  EXPECT_EQ(read_file(session.root("vant.list")), "");
  EXPECT_EQ(entries_of(session.work()), (std::vector<std::string>{"PROG.Ves", "one.ves"}));
}

TEST_F(Requests, ExistingOutputFileKeptOrAskedAgain) {
  write_file(session.work() + "/velt.out", "keep me");
  // The empty answer after 6 and 3 takes the default output name, velt.out, which exists. The
  // answer maybe is refused but returns as the bracketed default of the repeated question; n then
  // settles it.
  const TolmaRun run = session.run("6\n3\n\n2 prog\nmaybe\nn\n");
  EXPECT_NE(
      run.output.find(
          "overwrite? [Y] \nBAD INPUT *TRY AGAIN*\n\nOutput file already exists, overwrite? [maybe] "),
      std::string::npos);
  EXPECT_EQ(read_file(session.work() + "/velt.out"), "keep me");
  // Declining the overwrite keeps the old file but does not cancel the compile: vant still got
  // prog.
  EXPECT_EQ(session.vant_argv().back(), "prog");
}

TEST_F(Requests, EndOfInputAtTheOverwritePromptLeavesNoListFile) {
  write_file(session.work() + "/velt.out", "");
  write_file(session.work() + "/a.ves", "");
  // The input ends where the overwrite question expects an answer. That counts as a normal end
  // with exit code 0, but vant must not start.
  const TolmaRun run = session.run("6\n3\n\n2 *.ves\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(session.vant_argv().empty());
  EXPECT_EQ(entries_of(session.work()), (std::vector<std::string>{"a.ves", "velt.out"}));
}

TEST_F(Requests, IllegalNamesAreAskedAgainAndQCancels) {
  const TolmaRun run = session.run("2 a\\b\nq\n");
  // The rejected name is offered again as the default, so the second prompt shows a\b in brackets
  // before q leaves it.
  EXPECT_NE(run.output.find("\nIllegal file name ***TRY AGAIN***\n\nCompile [a\\b] "), std::string::npos);
  EXPECT_TRUE(session.vant_argv().empty());
}

TEST_F(Requests, MissingVantImageIsReportedAndNothingStarted) {
  session.set("KORA_BASE_DIR", session.root("nowhere"));
  const TolmaRun run = session.run("2 prog\n\n");
  EXPECT_NE(run.output.find("\n*ERROR* Cannot find VANT image, please call QSD [RETURN]"),
            std::string::npos);
  // The image is looked for before the work is announced, so a missing one must not print
  // Working... first.
  EXPECT_EQ(run.output.find("Working..."), std::string::npos);
  EXPECT_EQ(run.exit_code, 0);
}

TEST_F(Requests, VantThatCannotStartIsReported) {
  // Mode 0644 leaves the file in place but takes away its execute permission. The search for the
  // image therefore succeeds, and the failure comes after Working..., when vant is started.
  chmod(session.root("base/koopen/vant").c_str(), 0644);
  const TolmaRun run = session.run("2 prog\n");
  EXPECT_NE(run.output.find("Working...\n\nExecution of vant failed!\n"), std::string::npos);
}

TEST_F(Requests, DirectoryListingOnTheScreen) {
  for (const char* name : {"a.ves", "b.vei", "c.txt"}) write_file(session.work() + "/" + name, "");
  // The first empty answer takes the default pattern *.ve*, which matches a.ves and b.vei but not
  // c.txt, hence the count of 2. The second answers [RETURN], and s then opens the same listing by
  // letter.
  const TolmaRun run = session.run("5\n\n\ns\n*.txt\n");
  EXPECT_NE(run.output.find("List files [*.ve*] \n\n\n"), std::string::npos);
  EXPECT_NE(run.output.find("a.ves\n"), std::string::npos);
  EXPECT_NE(run.output.find("b.vei\n"), std::string::npos);
  EXPECT_NE(run.output.find("\n2 file(s) were listed  [RETURN]\n"), std::string::npos);
  EXPECT_NE(run.output.find("List files [*.ve*] "), std::string::npos);
  EXPECT_NE(run.output.find("c.txt\n\n1 file(s) were listed  [RETURN]\n"), std::string::npos);
  // A pattern longer than a name component cannot list anything; the failure says why.
  const std::string pattern = "*" + std::string(31, 'a');
  // The star and 31 letters make a pattern of 32 characters.
  const TolmaRun failed = session.run("5\n" + pattern + "\n\n");
  EXPECT_NE(failed.output.find("\n\n\n\nCannot list " + pattern +
                               ": Filename out of range\n*ERROR* trying to open directory [RETURN]"),
            std::string::npos);
}

TEST_F(Requests, ListingsInADirectoryTheFileLayerRefusesSayWhy) {
  session.use_work_directory("work dir");
  write_file(session.work() + "/a.ves", "");
  const std::string failure = "\nDirectory " + session.work() +
                              ": its name holds a character the file layer does not accept\n"
                              "*ERROR* trying to open directory [RETURN]";
  for (const std::string answers : {"5\n\n\n", "2 *.ves\n\n", "9\n4\n\n\nq\n"}) {
    // Clears the record of vant's arguments, so that the check for an empty one speaks of this
    // round alone.
    std::remove(session.root("vant.argv").c_str());
    const TolmaRun run = session.run(answers);
    EXPECT_NE(run.output.find(failure), std::string::npos) << answers << run.output;
    EXPECT_TRUE(session.vant_argv().empty()) << answers;
    EXPECT_EQ(entries_of(session.work()), (std::vector<std::string>{"a.ves"})) << answers;
  }
}

// Ctrl-C ends tolma through the error module (banner, kept system log), as the
// interrupt ends a program; during a wildcard request the temporary list file goes first.
TEST_F(Requests, InterruptEndsTolmaAndLeavesNoListFile) {
  write_file(session.work() + "/a.ves", "");
  write_file(session.work() + "/velt.out", "");
  const std::vector<std::string> before = entries_of(session.work());
  struct Case {
    const char* when;
    bool hold_vant;
    std::string keys;
    std::string interrupt_after;  // output to wait for before Ctrl-C ("" none)
  };
  const Case cases[] = {
      {"at the option prompt", false, "", ""},
      {"at the overwrite prompt", false, "6\n3\n\n2 *.ves\n", "overwrite? [Y] "},
      {"while vant runs", true, "2 *.ves\n", "Working..."},
  };
  for (const Case& c : cases) {
    // Logs of earlier rounds are deleted first; otherwise the search for a kept log below could
    // succeed on an old one.
    for (const std::string& log : entries_of(session.root(""))) {
      if (log.ends_with(".syslog")) std::remove(session.root(log).c_str());
    }
    if (c.hold_vant) write_file(session.root("hold"), "");
    TolmaTerminal terminal(session);
    ASSERT_TRUE(terminal.wait_for("Enter option: [1] ")) << c.when;
    terminal.type(c.keys);
    ASSERT_TRUE(terminal.wait_for(c.interrupt_after)) << c.when;
    if (c.hold_vant) {
      // Working... appears before vant is known to run, so the test also waits for vant.started.
      // Without it Ctrl-C could arrive too early to test the case.
      ASSERT_TRUE(session.wait_for_file("vant.started")) << c.when;
    }
    terminal.type("\x03");
    ASSERT_TRUE(terminal.wait_for("Failed to handle error condition correctly - exiting")) << c.when;
    const TolmaRun run = terminal.finish();
    // Ended as the interrupt ends a program, so that whoever started tolma sees it.
    EXPECT_EQ(run.signal, SIGINT) << c.when;
    // The snapshot includes velt.out, so an interrupt at the overwrite prompt must also leave the
    // existing output file in place.
    EXPECT_EQ(entries_of(session.work()), before) << c.when;
    const std::vector<std::string> left = entries_of(session.root(""));
    EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const std::string& name) {
      return name.starts_with("tolma") && name.ends_with(".syslog");
    })) << c.when;
    // A hold file left behind would also hold vant in a later round. In rounds that made none, the
    // removal simply fails.
    std::remove(session.root("hold").c_str());
  }
}

// A hang-up (the terminal closed) or the terminate signal while vant runs for a wildcard
// request ends tolma as the signal ends a program, and the list file goes with it.
TEST_F(Requests, AHangUpOrTerminateSignalLeavesNoListFile) {
  write_file(session.work() + "/a.ves", "");
  const std::vector<std::string> before = entries_of(session.work());
  for (const int signal_number : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    write_file(session.root("hold"), "");
    TolmaTerminal terminal(session);
    ASSERT_TRUE(terminal.wait_for("Enter option: [1] "));
    terminal.type("2 *.ves\n");
    ASSERT_TRUE(session.wait_for_file("vant.started"));
    // Shows that the list file exists while vant is held. Without this, the final comparison would
    // also pass if no list file had been written at all.
    ASSERT_NE(entries_of(session.work()), before);  // the list file
    // The hang-up comes from closing the terminal, as in real use, while SIGTERM is sent directly.
    if (signal_number == SIGHUP) terminal.hang_up();
    else terminal.signal(signal_number);
    const TolmaRun run = terminal.finish();
    EXPECT_EQ(run.signal, signal_number);
    EXPECT_EQ(entries_of(session.work()), before);
    std::remove(session.root("hold").c_str());
    // A vant.started left from the SIGHUP round would end the wait of the SIGTERM round at once,
    // before its vant runs.
    std::remove(session.root("vant.started").c_str());
  }
}

}  // namespace
