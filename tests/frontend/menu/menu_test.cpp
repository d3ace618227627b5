// The main menu of tolma driven as a user would: the screen, options, the output,
// directory and edit dialogues, and end of input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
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
  // The whole output is compared: one screen, one prompt, and the line end that is added when the
  // input runs out, so whatever follows starts on a new line.
  EXPECT_EQ(run.output,
            menu_screen("CRT", "ALL", session.root("editor"), session.work()) + "\nEnter option: [1] \n");
}

TEST_F(MainMenu, QuitEndsTheSessionWithStatusZero) {
  // Upper case and surrounding blanks must make no difference to q.
  for (const std::string answer : {"q\n", "Q\n", "  q  \n"}) {
    // The "1" after the quit is bait: if tolma went on reading, there would be a second prompt and
    // the edit option would be taken.
    const TolmaRun run = session.run(answer + "1\n");
    ASSERT_TRUE(run.exited) << answer;
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(count_of(run.output, "Enter option:"), 1u) << answer;
    EXPECT_TRUE(session.editor_argv().empty());
  }
}

TEST_F(MainMenu, EndOfInputAtAnyPromptEndsCleanly) {
  // One input below chooses a file as output with its default name, velt.out, and then compiles;
  // that file already exists when it does.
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
    // The input ends while a prompt is still open, so a final line end shows that tolma closed
    // that line before leaving.
    EXPECT_EQ(run.output.back(), '\n') << input;
  }
}

TEST_F(MainMenu, RunsOnAPseudoTerminalUntilEndOfFile) {
  const TolmaRun run = session.run_on_terminal("x\n");
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("VElt Advanced Development Environment V2.0"), std::string::npos);
  EXPECT_NE(run.output.find("Invalid Option"), std::string::npos);
  // The prompt with the remembered x appears once, so end of file at it ends the session instead
  // of asking again.
  EXPECT_EQ(count_of(run.output, "Enter option: [x] "), 1u);
}

TEST_F(MainMenu, UnknownOptionIsReportedAndTheMenuShownAgain) {
  const TolmaRun run = session.run("z\n");
  EXPECT_NE(run.output.find("Enter option: [1] Invalid Option\n"), std::string::npos);
  // One title is from the start and one from the redraw after the refusal. The refused answer
  // still becomes the default of the next prompt.
  EXPECT_EQ(count_of(run.output, "VElt Advanced Development Environment"), 2u);
  EXPECT_NE(run.output.find("Enter option: [z] "), std::string::npos);
}

TEST_F(MainMenu, MenuTurnedOffShowsOnlyThePrompt) {
  // 0 turns the menu off, z is refused while it is off, and m, the capital letter of "turn Menu",
  // turns it on again.
  const TolmaRun run = session.run("0\nz\nm\n");
  // Shown at the start and again after the second toggle; not while it is off.
  EXPECT_EQ(count_of(run.output, "VElt Advanced"), 2u);
  EXPECT_EQ(count_of(run.output, "DIR = "), 2u);
  // The prompts stand directly one after another, which shows that no screen was drawn between
  // them.
  EXPECT_NE(run.output.find("Enter option: [1] \nEnter option: [0] Invalid Option\n\nEnter option: [z] "),
            std::string::npos);
}

TEST_F(MainMenu, OutputSelectionOfTheMainMenu) {
  struct Case {
    std::string answers;
    std::string device_shown;
  };
  // In the case "6, 5, 1" the selection is shown again after the refused 5, and the 1 answers it,
  // not the main menu. The file case takes one more line for the name, where an empty answer means
  // velt.out.
  const Case cases[] = {
      {"6\n2\n", "LP"},         {"6\n4\n", "NULL"}, {"6\n3\nout.lst\n", "out.lst"},
      {"6\n3\n\n", "velt.out"}, {"6\n\n", "CRT"},  // empty keeps the device
      {"6\n5\n1\n", "CRT"},                        // 5 is refused, then 1 is the screen
      {"6\nlp\n2\n", "LP"},                        // not a number
  };
  for (const Case& c : cases) {
    const TolmaRun run = session.run(c.answers);
    // Including the start of the next menu row ties the match to the main menu, as the batch menu
    // has a different option 2.
    EXPECT_NE(run.output.find("send Output to [" + c.device_shown + "]\n\n2) Compile"), std::string::npos)
        << c.answers;
    EXPECT_NE(run.output.find("OUTPUT SELECTION\n\n\n1) SCREEN (CRT)\n2) LINE PRINTER (LP)\n3) FILE\n"
                              "4) SUPPRESS OUTPUT (NULL)\n\n\nEnter Selection [1] "),
              std::string::npos);
  }
  // After a refused number the entire selection is printed again, not only its prompt. The empty
  // line then keeps the device.
  const TolmaRun refused = session.run("6\n5\n\n");
  EXPECT_NE(refused.output.find(
                "Enter Selection [1] \n*ERROR* Illegal option try again\n\n\n\nOUTPUT SELECTION"),
            std::string::npos);
  // The second visit offers what the first one set: selection 3 and the name out.lst.
  const TolmaRun file = session.run("6\n3\nout.lst\n6\n3\n");
  EXPECT_NE(file.output.find("\n\nEnter file name [velt.out] "), std::string::npos);
  EXPECT_NE(file.output.find("Enter Selection [3] "), std::string::npos);
  EXPECT_NE(file.output.find("Enter file name [out.lst] "), std::string::npos);
}

TEST_F(MainMenu, ErrorsOnlyListingToggledAndTakenFromTheEnvironment) {
  // The listing starts as ALL, so a single toggle gives ERRORS ONLY.
  EXPECT_NE(session.run("7\n").output.find("comPile listing [ERRORS ONLY]"), std::string::npos);
  session.set("KORA_ERRONLY", "");
  // With KORA_ERRONLY set the session starts in the other state, so here the toggle p leads back
  // to ALL.
  const TolmaRun run = session.run("p\n");
  EXPECT_NE(run.output.find(menu_screen("CRT", "ERRORS ONLY", session.root("editor"), session.work())),
            std::string::npos);
  EXPECT_NE(run.output.find("comPile listing [ALL]"), std::string::npos);
}

TEST_F(MainMenu, EditorChosenFromTheEnvironmentAndChanged) {
  // The settings are removed one by one from the strongest down: KORA_EDITOR, then VISUAL, then
  // EDITOR, with vi left when none is set. Both VISUAL and EDITOR are set for the first run, which
  // shows that VISUAL wins.
  session.unset("KORA_EDITOR");
  session.set("VISUAL", "visual-editor");
  session.set("EDITOR", "plain-editor");
  EXPECT_NE(session.run("").output.find("change ediTor [visual-editor]"), std::string::npos);
  session.unset("VISUAL");
  EXPECT_NE(session.run("").output.find("change ediTor [plain-editor]"), std::string::npos);
  session.unset("EDITOR");
  // The second 8 is answered with an empty line, which keeps "my editor" and lets its prompt show
  // it as the default.
  const TolmaRun run = session.run("8\nmy editor\n8\n\n");
  EXPECT_NE(run.output.find("change ediTor [vi]"), std::string::npos);
  EXPECT_NE(run.output.find("\nEnter new editor [vi] "), std::string::npos);
  EXPECT_NE(run.output.find("\nEnter new editor [my editor] "), std::string::npos);
  EXPECT_NE(run.output.find("change ediTor [my editor]"), std::string::npos);
}

TEST_F(MainMenu, ChangeDirectory) {
  ASSERT_EQ(mkdir((session.work() + "/other").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((session.work() + "/sub").c_str(), 0755), 0);
  // A directory given with the option is entered without the question being asked.
  const TolmaRun given = session.run("4 sub\n");
  EXPECT_NE(given.output.find("DIR = " + session.work() + "/sub\n"), std::string::npos);
  EXPECT_EQ(given.output.find("Enter new directory"), std::string::npos);

  // Each run starts in the work directory again, so the prompt offers that and not the sub entered
  // before.
  const TolmaRun asked = session.run("4\nother\n");
  EXPECT_NE(asked.output.find("Enter new directory [" + session.work() + "] "), std::string::npos);
  EXPECT_NE(asked.output.find("DIR = " + session.work() + "/other\n"), std::string::npos);

  // A failure is shown and asked again, now without the parameter; empty gives up.
  const TolmaRun failed = session.run("d missing\n\n");
  EXPECT_NE(failed.output.find("Enter option: [1] \n\n*ERROR* Directory access failure: "),
            std::string::npos);
  EXPECT_NE(failed.output.find("\n\n\nEnter new directory [" + session.work() + "] "), std::string::npos);
  // The directory is the same on the screen before the failed change and on the one after it.
  EXPECT_EQ(count_of(failed.output, "DIR = " + session.work() + "\n"), 2u);
}

TEST_F(MainMenu, EditStartsTheEditorWithTheFileAsOneArgument) {
  write_file(session.work() + "/my prog.ves", "");
  // The file exists, so its name is passed as typed. The blank in it must not split it into two
  // arguments.
  session.run("1\nmy prog.ves\n");
  EXPECT_EQ(session.editor_argv(), (Words{"my prog.ves"}));

  // A new name opens the source of that name; the menu keeps the name as typed.
  const TolmaRun run = session.run("e new\n1\n");
  // Guards the [0] below, which needs a recorded argument.
  ASSERT_EQ(session.editor_argv().size(), 1u);
  const std::string opened = session.editor_argv()[0];
  EXPECT_EQ(opened.substr(opened.size() - 8), "/new.ves");
  // The remembered name is "new", without the extension or path that the editor received, so an
  // empty answer stands for what the user typed.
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

  // The editor is missing, so the edit fails, but the menu carries on and the session still ends
  // with status 0.
  session.set("KORA_EDITOR", session.root("no-such-editor"));
  const TolmaRun failed = session.run("1 prog\n");
  EXPECT_NE(failed.output.find("*ERROR* starting the editor\n"), std::string::npos);
  EXPECT_EQ(failed.exit_code, 0);
}

TEST_F(MainMenu, AnOptionTypedAsAWordTakesTheNextWord) {
  write_file(session.work() + "/prog.ves", "");
  struct Case {
    std::string answer;
    bool edits;  // else vant runs
    std::string file;
  };
  // A digit needs no blank before its file, so "2hello" is option 2 with hello. Several blanks
  // count as one, and words after the file are ignored, as in "c hello extra".
  const Case cases[] = {
      {"edit prog.ves", true, "prog.ves"}, {"E   prog.ves", true, "prog.ves"},
      {"1 prog.ves", true, "prog.ves"},    {"compile hello", false, "hello"},
      {"link hello", false, "hello"},      {"c hello extra", false, "hello"},
      {"2hello", false, "hello"},          {"3 hello", false, "hello"},
  };
  for (const Case& c : cases) {
    // Both records are removed, since the case before may have run either program and its file
    // name may be the same.
    std::remove(session.root("vant.argv").c_str());
    std::remove(session.root("editor.argv").c_str());
    const TolmaRun run = session.run_on_terminal(c.answer + "\n\n");
    // The file is the last argument for either program, so one check serves both.
    const Words argv = c.edits ? session.editor_argv() : session.vant_argv();
    ASSERT_FALSE(argv.empty()) << c.answer;
    EXPECT_EQ(argv.back(), c.file) << c.answer;
    EXPECT_EQ(run.output.find(" [*] "), std::string::npos) << c.answer;  // the file was not asked for
  }
  // An option word alone has no file: it is asked for.
  EXPECT_NE(session.run("edit\n").output.find("Enter option: [1] \nEnter file [*] "), std::string::npos);
  EXPECT_NE(session.run("compile\n").output.find("Enter option: [1] Compile [*] "), std::string::npos);
}

// On an 80x24 terminal the redrawn menu would scroll a message printed before it off
// at once: it is shown again under the DIR line.
TEST_F(MainMenu, MessagesOfTheLastActionAreStillOnTheScreenAtTheNextPrompt) {
  session.set("KORA_EDITOR", session.root("no-such-editor"));
  const std::string main_prompt = "Enter option: [1] ";
  struct Case {
    // Pairs of a prompt to wait for and the answer to type at it.
    std::vector<std::pair<std::string, std::string>> answers;
    std::string message;
    std::string next_prompt;  // of the redrawn menu
  };
  // The third case is refused in the batch menu, which must repeat the message under its own DIR
  // line just as the main menu does. The last one has a message of two lines, and both must be
  // shown again.
  const Case cases[] = {
      {{{main_prompt, "z\n"}}, "Invalid Option\n", "Enter option: [z] "},
      {{{main_prompt, "1 prog\n"}},
       "*ERROR* starting the editor\nThe editor " + session.root("no-such-editor") +
           " cannot be started: No such file or directory\n",
       main_prompt},
      {{{main_prompt, "9\n"}, {main_prompt, "z\n"}}, "Invalid Option\n", "Enter option: [z] "},
      {{{main_prompt, "9\n"},
        {main_prompt, "1\n"},
        {"Enter Option 1-4 [RUN] ", "1\n"},
        {"Filename [] ", "prog\n"},
        {"Is this a list [NO] ", "\n"}},
       "COMPILE of prog started in the background\nIts error messages go to velt.out\n",
       main_prompt},
  };
  for (const Case& c : cases) {
    TolmaTerminal terminal(session);
    ASSERT_TRUE(terminal.answer(c.answers)) << c.message;
    ASSERT_TRUE(terminal.wait_for(c.next_prompt)) << c.message;
    // The byte 4 is Ctrl-D, which a terminal reports as end of file when the line is still empty.
    terminal.type("\x04");
    const TolmaRun run = terminal.finish();
    EXPECT_EQ(run.exit_code, 0) << c.message;
    // The count selects the last showing of the prompt. That matters where the next prompt is the
    // main prompt again, which was already shown before the message came up.
    const std::string screen =
        tolma_test::screen_at(run.output, c.next_prompt, count_of(run.output, c.next_prompt));
    // The message stands directly under the DIR line, followed by one blank line and the prompt.
    EXPECT_NE(screen.find("\nDIR = " + session.work() + "\n" + c.message + "\n" + c.next_prompt),
              std::string::npos)
        << c.message << "\n"
        << screen;
    // Shown once more, only under the next screen.
    EXPECT_EQ(count_of(run.output, c.message), 2u) << c.message;
  }
  // With the menu off the message stands just above the prompt already.
  const TolmaRun menu_off = session.run("0\nz\n");
  EXPECT_NE(menu_off.output.find("Invalid Option\n\nEnter option: [z] "), std::string::npos);
  EXPECT_EQ(count_of(menu_off.output, "Invalid Option"), 1u);
}

TEST_F(MainMenu, EditorSettingWithArguments) {
  write_file(session.work() + "/prog.ves", "");
  // This editor's path contains a blank, which would otherwise separate the program from its
  // arguments. It needs execute permission to be started.
  write_file(session.root("my editor"), "#!/bin/sh\n" + session.record_argv("editor.argv"));
  chmod(session.root("my editor").c_str(), 0755);
  const std::string editor = session.root("editor");
  struct Case {
    std::string setting;
    Words argv;
  };
  // The setting is split much as a shell would do it, and the file is added last. In the third
  // case the quotes hold "two words" together, the backslash keeps the blank in "a b", the
  // adjacent pieces 'it' and 's' join to its, and \" inside double quotes gives a plain quote
  // character.
  const Case cases[] = {
      {editor + " -w", {"-w", "prog.ves"}},
      {"'" + editor + "'  --wait ", {"--wait", "prog.ves"}},
      {editor + " \"two words\" a\\ b 'it''s' \"say \\\"x\\\"\"",
       {"two words", "a b", "its", "say \"x\"", "prog.ves"}},
      {session.root("my editor"), {"prog.ves"}},  // the path of an existing program, blank and all
  };
  for (const Case& c : cases) {
    // Otherwise the arguments of the previous setting could be read when this editor does not
    // start.
    std::remove(session.root("editor.argv").c_str());
    session.set("KORA_EDITOR", c.setting);
    const TolmaRun run = session.run_on_terminal("1 prog.ves\n");
    EXPECT_EQ(session.editor_argv(), c.argv) << c.setting;
    EXPECT_EQ(run.output.find("*ERROR*"), std::string::npos) << c.setting;
  }
}

TEST_F(MainMenu, EditorThatCannotBeStartedTellsWhy) {
  // Never made executable, so starting it fails with "Permission denied" although the file exists.
  write_file(session.root("plain"), "#!/bin/sh\n");
  const std::string missing = session.root("no-such-editor");
  struct Case {
    std::string setting;
    std::string reason;
  };
  // When a start fails, the message names the program alone, without its "-w". When the setting
  // itself cannot be read, as with the open quote, the setting is shown in full.
  const Case cases[] = {
      {missing + " -w", "The editor " + missing + " cannot be started: No such file or directory"},
      {"no-such-editor-anywhere",
       "The editor no-such-editor-anywhere cannot be started: No such file or directory"},
      {session.root("plain") + " -w",
       "The editor " + session.root("plain") + " cannot be started: Permission denied"},
      {session.root("editor") + " 'open",
       "The editor setting " + session.root("editor") + " 'open: the single quote is not closed"},
      {"''", "The editor setting '': it names no program"},
  };
  for (const Case& c : cases) {
    session.set("KORA_EDITOR", c.setting);
    const TolmaRun run = session.run_on_terminal("1 prog\n");
    // The reason must follow on the line directly after the general error.
    EXPECT_NE(run.output.find("\n*ERROR* starting the editor\n" + c.reason + "\n"), std::string::npos)
        << c.setting << "\n"
        << run.output;
    EXPECT_EQ(run.exit_code, 0);
  }
  // Checked after all cases: even the setting with the open quote, which names the working editor,
  // must not have started it.
  EXPECT_TRUE(session.editor_argv().empty());
}

// The editor's screen is gone once it ends: a failed editor is told under the next menu
// screen, with how it ended.
TEST_F(MainMenu, AnEditorThatFailsIsToldUnderTheNextScreen) {
  // The first script ends by itself with a status. The second kills its own shell, so there is no
  // exit status to tell and the signal is named instead.
  const struct {
    std::string script;
    std::string how;
  } cases[] = {
      {"exit 3", "ended with exit status 3"},
      {"kill -9 $$", "was ended by signal 9"},
  };
  const std::string editor = session.root("failing");
  session.set("KORA_EDITOR", editor);
  for (const auto& c : cases) {
    // The setting keeps the same path for both cases; only the script behind it is replaced.
    write_file(editor, "#!/bin/sh\n" + c.script + "\n");
    chmod(editor.c_str(), 0755);
    const TolmaRun run = session.run_on_terminal("1 prog\n");
    const std::string message = "*ERROR* The editor " + editor + " " + c.how + "\n";
    // The message is printed once when the editor ends and once more under the DIR line of the
    // next screen, and not again after that.
    EXPECT_EQ(count_of(run.output, message), 2u) << run.output;
    EXPECT_NE(run.output.find("\nDIR = " + session.work() + "\n" + message), std::string::npos) << run.output;
  }
}

TEST_F(MainMenu, WorkingDirectoryTheFileLayerRefusesIsStillShown) {
  // The directory name contains a blank, and the directory must appear unchanged on the screens
  // and in the prompt.
  session.use_work_directory("work dir");
  // The four screens are the main menu at the start, the main menu after the empty answer to 4,
  // the batch menu, and the main menu again after q.
  const TolmaRun run = session.run("4\n\n9\nq\n");
  EXPECT_EQ(count_of(run.output, "\nDIR = " + session.work() + "\n"), 4u);  // every screen of the run
  EXPECT_NE(run.output.find("Enter new directory [" + session.work() + "] "), std::string::npos);
}

TEST_F(MainMenu, OverlongAnswersAreCut) {
  const std::string long_name(300, 'a');
  // Of the 300 characters typed for the editor, 132 are kept.
  const TolmaRun run = session.run("1 x\n8\n" + long_name + "\n");
  ASSERT_TRUE(run.exited);
  EXPECT_NE(run.output.find("change ediTor [" + std::string(132, 'a') + "]"), std::string::npos);
  // No run of 133 may appear anywhere in the output, which shows that the rest is dropped and not
  // carried into a later prompt or message.
  EXPECT_EQ(run.output.find(std::string(133, 'a')), std::string::npos);
}

}  // namespace
