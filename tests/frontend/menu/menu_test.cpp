// The main menu of tolma driven as a user would: the screen, options, the output,
// directory and edit dialogues, and end of input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/tolma_session.h"

namespace {

using Words = std::vector<std::string>;

std::string menu_screen(const std::string& device, const std::string& mode, const std::string& editor,
                        const std::string& directory) {
  return "\n\n\n\n"
         "           VElt Advanced Development Environment V2.0\n"
         "           ------------------------------------------\n"
         "\n\n\n"
         "1) Edit                              6) send Output to [" +
         device +
         "]\n\n"
         "2) Compile                           7) comPile listing [" +
         mode +
         "]\n\n"
         "3) Link                              8) change ediTor [" +
         editor +
         "]\n\n"
         "4) change Directory                  9) tolma Batch\n\n"
         "5) liSt directory                    0) turn Menu on/off\n\n"
         "                         q) QUIT\n"
         "\n\n\n"
         "DIR = " +
         directory + "\n";
}

class MainMenu : public TolmaTest {};

TEST_F(MainMenu, ShowsTheScreenAndEndsCleanlyAtEndOfInput) {
  const TolmaRun run = session.run("");
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output,
            menu_screen("CRT", "ALL", session.root("editor"), session.work()) + "\nEnter option: [1] \n");
}

TEST_F(MainMenu, QuitEndsTheSessionWithStatusZero) {
  for (const std::string answer : {"q\n", "Q\n", "  q  \n"}) {
    const TolmaRun run = session.run(answer + "1\n");
    ASSERT_TRUE(run.exited) << answer;
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(count_of(run.output, "Enter option:"), 1u) << answer;
    EXPECT_TRUE(session.editor_argv().empty());
  }
}

TEST_F(MainMenu, EndOfInputAtAnyPromptEndsCleanly) {
  write_file(session.work() + "/velt.out", "");
  // Each ends just after a prompt of another dialogue has been shown.
  const char* const inputs[] = {
      "1\n",           "2\n",    "2 prog\n",    "6\n",       "6\n3\n",
      "6\n3\n\n2 p\n", "4\n",    "4 missing\n", "5\n",       "5\n\n",
      "8\n",           "9\n",    "9\n1\n",      "9\n1\n1\n", "9\n1\n1\n*.ves\n",
      "9\n1\n1\np\n",  "9\n2\n", "9\n5\n",      "9\n5\n\n",  "9\n7\n",
  };
  for (const char* input : inputs) {
    const TolmaRun run = session.run(input);
    ASSERT_TRUE(run.exited) << input;
    EXPECT_EQ(run.exit_code, 0) << input;
    EXPECT_EQ(run.output.back(), '\n') << input;
  }
}

TEST_F(MainMenu, RunsOnAPseudoTerminalUntilEndOfFile) {
  const TolmaRun run = session.run_on_terminal("x\n");
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("VElt Advanced Development Environment V2.0"), std::string::npos);
  EXPECT_NE(run.output.find("Invalid Option"), std::string::npos);
  EXPECT_EQ(count_of(run.output, "Enter option: [x] "), 1u);
}

TEST_F(MainMenu, UnknownOptionIsReportedAndTheMenuShownAgain) {
  const TolmaRun run = session.run("z\n");
  EXPECT_NE(run.output.find("Enter option: [1] Invalid Option\n"), std::string::npos);
  EXPECT_EQ(count_of(run.output, "VElt Advanced Development Environment"), 2u);
  EXPECT_NE(run.output.find("Enter option: [z] "), std::string::npos);
}

TEST_F(MainMenu, MenuTurnedOffShowsOnlyThePrompt) {
  const TolmaRun run = session.run("0\nz\nm\n");
  // Shown at the start and again after the second toggle; not while it is off.
  EXPECT_EQ(count_of(run.output, "VElt Advanced"), 2u);
  EXPECT_EQ(count_of(run.output, "DIR = "), 2u);
  EXPECT_NE(run.output.find("Enter option: [1] \nEnter option: [0] Invalid Option\n\nEnter option: [z] "),
            std::string::npos);
}

TEST_F(MainMenu, OutputSelectionOfTheMainMenu) {
  struct Case {
    std::string answers;
    std::string device_shown;
  };
  const Case cases[] = {
      {"6\n2\n", "LP"},         {"6\n4\n", "NULL"}, {"6\n3\nout.lst\n", "out.lst"},
      {"6\n3\n\n", "velt.out"}, {"6\n\n", "CRT"},  // empty keeps the device
      {"6\n5\n1\n", "CRT"},                        // 5 is refused, then 1 is the screen
      {"6\nlp\n2\n", "LP"},                        // not a number
  };
  for (const Case& c : cases) {
    const TolmaRun run = session.run(c.answers);
    EXPECT_NE(run.output.find("send Output to [" + c.device_shown + "]\n\n2) Compile"), std::string::npos)
        << c.answers;
    EXPECT_NE(run.output.find("OUTPUT SELECTION\n\n\n1) SCREEN (CRT)\n2) LINE PRINTER (LP)\n3) FILE\n"
                              "4) SUPPRESS OUTPUT (NULL)\n\n\nEnter Selection [1] "),
              std::string::npos);
  }
  const TolmaRun refused = session.run("6\n5\n\n");
  EXPECT_NE(
      refused.output.find("Enter Selection [1] \n*ERROR* Illegal option try again\n\n\n\nOUTPUT SELECTION"),
      std::string::npos);
  const TolmaRun file = session.run("6\n3\nout.lst\n6\n3\n");
  EXPECT_NE(file.output.find("\n\nEnter file name [velt.out] "), std::string::npos);
  EXPECT_NE(file.output.find("Enter Selection [3] "), std::string::npos);
  EXPECT_NE(file.output.find("Enter file name [out.lst] "), std::string::npos);
}

TEST_F(MainMenu, ErrorsOnlyListingToggledAndTakenFromTheEnvironment) {
  EXPECT_NE(session.run("7\n").output.find("comPile listing [ERRORS ONLY]"), std::string::npos);
  session.set("KORA_ERRONLY", "");
  const TolmaRun run = session.run("p\n");
  EXPECT_NE(run.output.find(menu_screen("CRT", "ERRORS ONLY", session.root("editor"), session.work())),
            std::string::npos);
  EXPECT_NE(run.output.find("comPile listing [ALL]"), std::string::npos);
}

TEST_F(MainMenu, EditorChosenFromTheEnvironmentAndChanged) {
  session.unset("KORA_EDITOR");
  session.set("VISUAL", "visual-editor");
  session.set("EDITOR", "plain-editor");
  EXPECT_NE(session.run("").output.find("change ediTor [visual-editor]"), std::string::npos);
  session.unset("VISUAL");
  EXPECT_NE(session.run("").output.find("change ediTor [plain-editor]"), std::string::npos);
  session.unset("EDITOR");
  const TolmaRun run = session.run("8\nmy editor\n8\n\n");
  EXPECT_NE(run.output.find("change ediTor [vi]"), std::string::npos);
  EXPECT_NE(run.output.find("\nEnter new editor [vi] "), std::string::npos);
  EXPECT_NE(run.output.find("\nEnter new editor [my editor] "), std::string::npos);
  EXPECT_NE(run.output.find("change ediTor [my editor]"), std::string::npos);
}

TEST_F(MainMenu, ChangeDirectory) {
  ASSERT_EQ(mkdir((session.work() + "/other").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((session.work() + "/sub").c_str(), 0755), 0);
  const TolmaRun given = session.run("4 sub\n");
  EXPECT_NE(given.output.find("DIR = " + session.work() + "/sub\n"), std::string::npos);
  EXPECT_EQ(given.output.find("Enter new directory"), std::string::npos);

  const TolmaRun asked = session.run("4\nother\n");
  EXPECT_NE(asked.output.find("Enter new directory [" + session.work() + "] "), std::string::npos);
  EXPECT_NE(asked.output.find("DIR = " + session.work() + "/other\n"), std::string::npos);

  // A failure is shown and asked again, now without the parameter; empty gives up.
  const TolmaRun failed = session.run("d missing\n\n");
  EXPECT_NE(failed.output.find("Enter option: [1] \n\n*ERROR* Directory access failure: "),
            std::string::npos);
  EXPECT_NE(failed.output.find("\n\n\nEnter new directory [" + session.work() + "] "), std::string::npos);
  EXPECT_EQ(count_of(failed.output, "DIR = " + session.work() + "\n"), 2u);
}

TEST_F(MainMenu, EditStartsTheEditorWithTheFileAsOneArgument) {
  write_file(session.work() + "/my prog.ves", "");
  session.run("1\nmy prog.ves\n");
  EXPECT_EQ(session.editor_argv(), (Words{"my prog.ves"}));

  // A new name opens the source of that name; the menu keeps the name as typed.
  const TolmaRun run = session.run("e new\n1\n");
  ASSERT_EQ(session.editor_argv().size(), 1u);
  const std::string opened = session.editor_argv()[0];
  EXPECT_EQ(opened.substr(opened.size() - 8), "/new.ves");
  EXPECT_NE(run.output.find("Enter option: [e] \nEnter file [new] "), std::string::npos);

  // A name that would read as an option goes as a path.
  write_file(session.work() + "/-x", "");
  session.run("1 -x\n");
  EXPECT_EQ(session.editor_argv(), (Words{"./-x"}));
}

TEST_F(MainMenu, EditCancelledOrFailing) {
  const TolmaRun cancelled = session.run("1\nq\n");
  EXPECT_NE(cancelled.output.find("Enter file [*] "), std::string::npos);
  EXPECT_TRUE(session.editor_argv().empty());

  session.set("KORA_EDITOR", session.root("no-such-editor"));
  const TolmaRun failed = session.run("1 prog\n");
  EXPECT_NE(failed.output.find("*ERROR* starting the editor\n"), std::string::npos);
  EXPECT_EQ(failed.exit_code, 0);
}

TEST_F(MainMenu, OverlongAnswersAreCut) {
  const std::string long_name(300, 'a');
  const TolmaRun run = session.run("1 x\n8\n" + long_name + "\n");
  ASSERT_TRUE(run.exited);
  EXPECT_NE(run.output.find("change ediTor [" + std::string(132, 'a') + "]"), std::string::npos);
  EXPECT_EQ(run.output.find(std::string(133, 'a')), std::string::npos);
}

}  // namespace
