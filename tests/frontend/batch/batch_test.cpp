// The batch menu of tolma: jobs started in the background with their command lines,
// refused submissions, the remembered operation and the queue operations that do
// nothing here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/tolma_session.h"

namespace {

using Words = std::vector<std::string>;

class BatchMenu : public TolmaTest {};

TEST_F(BatchMenu, ScreenAndReturnToTheMainMenu) {
  const TolmaRun run = session.run("9\nq\n");
  EXPECT_EQ(run.exit_code, 0);
  // The whole screen is one string, from the title to the prompt, so an extra or missing blank
  // line anywhere in it fails the search.
  const std::string screen =
      "\n\n\n\n                      TOLMA BATCH\n                      -----------\n\n\n\n"
      "1) sUbmit operation                  6) send Output to [velt.out]\n\n"
      "2) List queue                        7) chAnge queue\n\n"
      "3) change Directory                  8) Edit \n\n"
      "4) liSt directory                    9) change ediTor [" +
      session.root("editor") +
      "]\n\n"
      "5) cancel Job                        q) Quit (return to main menu)\n\n\n\n"
      "DIR = " +
      session.work() + "\n\nEnter option: [1] ";
  EXPECT_NE(run.output.find(screen), std::string::npos);
  // The main menu's title appears once at the start and once more after q has left the batch menu.
  EXPECT_EQ(count_of(run.output, "VElt Advanced Development Environment"), 2u);
}

TEST_F(BatchMenu, CompileAndLinkJobStartsVantInTheBackground) {
  // The answers are 9 for the batch menu, 1 to submit, 3 for compile and link, the file name, an
  // empty line for "not a list" and q to return.
  const TolmaRun run = session.run("9\n1\n3\nprog\n\nq\n");
  EXPECT_EQ(run.exit_code, 0);
  // The typed answers are not echoed in this run, so the prompts follow each other directly.
  EXPECT_NE(run.output.find(
                "OPERATION SELECTION\n\n\n1) COMPILE\n2) LINK\n3) COMPILE & LINK\n4) RUN\n\n\n"
                "Enter Option 1-4 [RUN] Filename [] \nIs this a list [NO] \n"),
            std::string::npos);
  EXPECT_EQ(run.output.find("JOB BID"), std::string::npos);
  EXPECT_EQ(session.wait_for_argv("vant.argv"),
            (Words{dir_switch(), "-comp", "-link", "-dev:OSFILE", "-name:velt.out", "prog"}));
}

TEST_F(BatchMenu, JobsOfEachOperationAndDevice) {
  struct Case {
    std::string answers;
    Words expected_after_dir;
  };
  // In the second case 6 and 1 choose the printer, 1 and 2 submit a link, and y makes the name a
  // list, which gives "-list". In the last, the letters o and u stand for 6 and 1, the output
  // answer 0 yields a job without a "-dev" switch, and "-x" becomes "./-x" so that it cannot be
  // read as a switch.
  const Case cases[] = {
      {"9\n1\n1\nprog\nn\n", {"-comp", "-dev:OSFILE", "-name:velt.out", "prog"}},
      {"9\n6\n1\n1\n2\nlist.txt\ny\n", {"-link", "-dev:LP", "-list", "list.txt"}},
      {"9\n6\n3\n1\n1\nprog\n\n", {"-comp", "-dev:NULL", "prog"}},
      {"9\no\n0\nu\n1\n-x\n\n", {"-comp", "./-x"}},
  };
  for (const Case& c : cases) {
    // Without this, wait_for_argv could return the previous case's arguments at once.
    std::remove(session.root("vant.argv").c_str());
    session.run(c.answers);
    Words expected = {dir_switch()};
    expected.insert(expected.end(), c.expected_after_dir.begin(), c.expected_after_dir.end());
    EXPECT_EQ(session.wait_for_argv("vant.argv"), expected) << c.answers;
  }
}

// A job outlives the menu that started it: its error stream goes where its listing goes
// (its listing file, else veltbatch.err in its directory), never to tolma's terminal.
TEST_F(BatchMenu, AJobsErrorStreamGoesWhereItsListingGoes) {
  const std::string vant = session.root("base/koopen/vant");
  // The error line is written before the arguments are recorded, so once the record appears the
  // error text has already been written.
  write_file(vant, "#!/bin/sh\necho 'job trouble' >&2\n" + session.record_argv("vant.argv"));
  chmod(vant.c_str(), 0755);
  const struct {
    std::string answers;
    std::string errors_file;
  } cases[] = {
      {"9\n1\n1\nprog\n\n", "velt.out"},
      {"9\n6\n1\n1\n1\nprog\n\n", "veltbatch.err"},  // the printer
      {"9\n6\n3\n1\n1\nprog\n\n", "veltbatch.err"},  // nowhere
  };
  for (const auto& c : cases) {
    const std::string errors = session.work() + "/" + c.errors_file;
    std::remove(session.root("vant.argv").c_str());
    // The last two cases share veltbatch.err. Text left from the one before would hide a job that
    // wrote nothing there.
    std::remove(errors.c_str());
    const TolmaRun run = session.run(c.answers);  // ends when the job's output is closed
    EXPECT_FALSE(session.wait_for_argv("vant.argv").empty()) << c.answers;
    EXPECT_EQ(read_file(errors), "job trouble\n") << c.answers;
    // The job's own text must stay off the screen, while the name of the file that receives it is
    // announced.
    EXPECT_EQ(run.output.find("job trouble"), std::string::npos) << c.answers;
    EXPECT_NE(run.output.find("started in the background\nIts error messages go to " + c.errors_file + "\n"),
              std::string::npos)
        << run.output;
  }
}

TEST_F(BatchMenu, RunJobStartsTheImageOfKoImage) {
  write_file(session.root("runner"), "#!/bin/sh\n" + session.record_argv("runner.argv"));
  chmod(session.root("runner").c_str(), 0755);
  // The job's program is found by joining two settings: KORA_ROOT_DIR gives the directory and
  // KO_IMAGE the name within it.
  session.set("KORA_ROOT_DIR", session.root(""));
  session.set("KO_IMAGE", "runner");
  // The empty answer after the submission takes the default operation, RUN.
  session.run("9\n1\n\nprog\n");
  EXPECT_EQ(session.wait_for_argv("runner.argv"),
            (Words{dir_switch(), "-run", "-dev:OSFILE", "-name:velt.out", "prog"}));
}

TEST_F(BatchMenu, RefusedSubmissionsStartNothing) {
  // After the refusal an empty line answers <RETURN>. The file name is then asked again with the
  // refused name as its default, and q gives up.
  const TolmaRun wildcard = session.run("9\n1\n1\n*.ves\n\nq\n");
  EXPECT_NE(wildcard.output.find("\nWildcards not allowed in batch processing ***TRY AGAIN***\n\n<RETURN>"
                                 "Filename [*.ves] "),
            std::string::npos);
  const TolmaRun illegal = session.run("9\n1\n1\na\\b\n\nq\n");
  EXPECT_NE(illegal.output.find("\nIllegal file name ***TRY AGAIN***\n\n<RETURN>Filename [a\\b] "),
            std::string::npos);
  // A bad answer repeats only the list question; the file name already given is kept.
  const TolmaRun bad_list_answer = session.run("9\n1\n1\nprog\nmaybe\n");
  EXPECT_NE(bad_list_answer.output.find(
                "Is this a list [NO] \nBAD INPUT *TRY AGAIN*\n\nIs this a list [NO] "),
            std::string::npos);
  // Nothing removes the record between the three runs, so its absence covers all of them.
  EXPECT_FALSE(file_exists(session.root("vant.argv")));
}

TEST_F(BatchMenu, ASubmissionTellsWhetherItsJobStarted) {
  write_file(session.root("runner"), "#!/bin/sh\n");
  chmod(session.root("runner").c_str(), 0755);
  struct Case {
    std::string answers;
    std::string line;
    // A plain function pointer cannot hold captures, so the session is handed in as a parameter.
    void (*prepare)(TolmaSession&);
  };
  // The order matters, because each prepare changes the session for the cases after it. RUN first
  // fails for want of KO_IMAGE, then with that set for want of KORA_ROOT_DIR, and then starts. The
  // last case takes the execute permission from vant, which the first two still needed.
  const Case cases[] = {
      {"9\n1\n3\nprog\n\n", "COMPILE & LINK of prog started in the background", nullptr},
      {"9\n1\n2\nlist.txt\ny\n", "LINK of list.txt started in the background", nullptr},
      {"9\n1\n4\nprog\n", "*ERROR* batch job not started: KO_IMAGE names no program to run", nullptr},
      {"9\n1\n4\nprog\n",
       "*ERROR* batch job not started: KORA_ROOT_DIR names no directory to run runner from",
       [](TolmaSession& s) { s.set("KO_IMAGE", "runner"); }},
      {"9\n1\n4\nprog\n", "RUN of prog started in the background",
       [](TolmaSession& s) { s.set("KORA_ROOT_DIR", s.root("")); }},
      {"9\n1\n1\nprog\n\n",
       "*ERROR* batch job not started: " + session.root("base/koopen/vant") + ": Permission denied",
       [](TolmaSession& s) { chmod(s.root("base/koopen/vant").c_str(), 0644); }},
  };
  for (const Case& c : cases) {
    if (c.prepare != nullptr) c.prepare(session);
    const TolmaRun run = session.run_on_terminal(c.answers);
    EXPECT_NE(run.output.find("\n" + c.line + "\n"), std::string::npos) << c.answers << run.output;
  }
}

// A job carried out in the background outlives the tolma that submitted it: neither
// the hang-up of a closed terminal nor an interrupt typed at tolma reaches it.
TEST_F(BatchMenu, AJobFinishesAfterTolmaIsGone) {
  struct Case {
    const char* how;
    void (*end_tolma)(TolmaTerminal&);
  };
  // The byte 3 is Ctrl-C, which a terminal turns into an interrupt for its foreground processes.
  const Case cases[] = {
      {"hang-up", [](TolmaTerminal& terminal) { terminal.hang_up(); }},
      {"interrupt", [](TolmaTerminal& terminal) { terminal.type("\x03"); }},
  };
  for (const Case& c : cases) {
    std::remove(session.root("vant.argv").c_str());
    std::remove(session.root("vant.started").c_str());
    write_file(session.root("hold"), "");
    TolmaTerminal terminal(session);
    // Each answer is typed only once its prompt has appeared. The first two prompts look alike,
    // but belong to the main menu and the batch menu.
    ASSERT_TRUE(terminal.answer({{"Enter option: [1] ", "9\n"},
                                 {"Enter option: [1] ", "1\n"},
                                 {"Enter Option 1-4 [RUN] ", "1\n"},
                                 {"Filename [] ", "prog\n"},
                                 {"Is this a list [NO] ", "\n"}}))
        << c.how;
    ASSERT_TRUE(terminal.wait_for("COMPILE of prog started in the background")) << c.how;
    ASSERT_TRUE(session.wait_for_file("vant.started")) << c.how;  // the job runs, held
    c.end_tolma(terminal);
    const TolmaRun run = terminal.finish();
    EXPECT_NE(run.exit_code, 0) << c.how;
    // The job is released only after tolma has ended, so the arguments recorded next come from a
    // job that outlived it.
    std::remove(session.root("hold").c_str());
    EXPECT_EQ(session.wait_for_argv("vant.argv"),
              (Words{dir_switch(), "-comp", "-dev:OSFILE", "-name:velt.out", "prog"}))
        << c.how;
  }
}

TEST_F(BatchMenu, OperationRememberedAndQGivesRun) {
  // The first submission chooses COMPILE and gives up with q at the file name, so the second
  // offers COMPILE. There q is given at the operation itself, and the third offers RUN again.
  const TolmaRun run = session.run("9\n1\n1\nq\n1\nq\n1\n");
  const size_t first = run.output.find("Enter Option 1-4 [RUN] ");
  const size_t second = run.output.find("Enter Option 1-4 [COMPILE] ", first);
  const size_t third = run.output.find("Enter Option 1-4 [RUN] ", second);
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(second, std::string::npos);
  EXPECT_NE(third, std::string::npos);
  // A new tolma starts from RUN again, and the refused 7 does not become the default.
  const TolmaRun refused = session.run("9\n1\n7\n");
  EXPECT_NE(refused.output.find("Enter Option 1-4 [RUN] \n*ERROR* Illegal option try again\n"),
            std::string::npos);
}

TEST_F(BatchMenu, DirectoryParameterIsClearedAtEveryPass) {
  ASSERT_EQ(mkdir((session.work() + "/sub").c_str(), 0755), 0);
  // The word after "dir" is used as the new directory without a question. If it were still held
  // when 3 is chosen, sub would be taken again and the prompt counted below would not appear.
  const TolmaRun run = session.run("9\ndir sub\n3\n\n");
  EXPECT_NE(run.output.find("DIR = " + session.work() + "/sub\n"), std::string::npos);
  EXPECT_EQ(count_of(run.output, "Enter new directory ["), 1u);
  EXPECT_NE(run.output.find("Enter new directory [" + session.work() + "/sub] "), std::string::npos);
}

TEST_F(BatchMenu, OutputQueueEditorAndQueueOperations) {
  write_file(session.root("other editor"), "#!/bin/sh\n");
  chmod(session.root("other editor").c_str(), 0755);
  const std::string editor = session.root("other editor");
  // Empty answers keep the output to velt.out, the second visit to the queue shows "night" as its
  // default, and the new editor is given as a path with a blank in it. Options 2 and 5 then need
  // only their <RETURN> and an empty bid number before q.
  const TolmaRun run = session.run("9\n6\n\n\n7\nnight\n7\n\n9\n" + editor + "\n2\n\n5\n\n\nq\n");
  EXPECT_NE(run.output.find(
                "OUTPUT SELECTION\n\n\n1) LINE PRINTER (LP)\n2) FILE\n3) SUPPRESS OUTPUT (NULL)\n\n\n"
                "Enter Selection [2] \n\nEnter file name [velt.out] "),
            std::string::npos);
  EXPECT_NE(run.output.find("\nEnter new queue [] "), std::string::npos);
  EXPECT_NE(run.output.find("\nEnter new queue [night] "), std::string::npos);
  EXPECT_NE(run.output.find("9) change ediTor [" + editor + "]"), std::string::npos);
  EXPECT_NE(run.output.find("Enter option: [9] \n<RETURN>"), std::string::npos);
  EXPECT_NE(run.output.find("\n\nPlease enter bid number to cancel <> \n\n<RETURN>"), std::string::npos);
  // The editor chosen here is the main menu's too.
  EXPECT_NE(run.output.find("8) change ediTor [" + editor + "]\n"), std::string::npos);
}

TEST_F(BatchMenu, EditOfTheBatchFile) {
  session.run("9\ne\nnew\nq\n");
  ASSERT_EQ(session.editor_argv().size(), 1u);
  const std::string opened = session.editor_argv()[0];
  // "/new.ves" is 8 characters long. The leading slash shows that the editor was given a path and
  // not just the typed name.
  EXPECT_EQ(opened.substr(opened.size() - 8), "/new.ves");
}

}  // namespace
