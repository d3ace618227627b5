// vant run from its command line in a fresh directory with a controlled environment:
// the switches, the listing devices, the default directory and what is left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/definitions/definitions_file_writer.h"
#include "e2e/vant/vant_fixture.h"

namespace {

// Drives the built vant program through the fixture and judges it by its output and by the files
// it leaves. The fixture's run already expects exit status 0, even for a refused command line, so
// failures are recognised by their text. Expected listings come from golden files, passed through
// typed where a listing was read from a file instead of standard output. Checks that work_ and
// tmp_ hold nothing unexpected come after the runs, as a run may leave files in either.
const std::string neither = " ***ERROR*** NEITHER THE COMPILE OR LINK OPTION WAS SELECTED\n\n";

TEST_F(VantTest, SwitchTable) {
  write_file(work_ + "/names.lst", "missing\n");
  // A listing name of 100 characters (a name component has at most 30).
  const std::string component(29, 'd');
  // Three components of 29 and two slashes make 89 characters. The 11 of "/listing.10" bring the
  // name to exactly 100, and the last case adds an "x" to reach 101, so both sides of the length
  // limit are tried.
  const std::string folders = component + "/" + component + "/" + component;
  fs::create_directories(work_ + "/" + folders);
  const std::string hundred = folders + "/listing.10";
  ASSERT_EQ(hundred.size(), 100u);
  // With nothing_else set, the one part must equal the whole output, so an empty part demands that
  // nothing is printed. Cases that leave it out only have their parts searched for. All cases run
  // in the same work_, so a file left by one is still there for the next.
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> shown;  // parts of standard output, in order
    bool nothing_else = false;       // standard output is exactly the one part
  } cases[] = {
      {{"-l", "missing"}, {"Error linking module missing", "*** 1 VELT PROGRAM FAILED LINKING, IT IS:"}},
      {{"-li", "missing"}, {"*** 0 VELT PROGRAMS LINKED WITHOUT ERROR"}},
      {{"-c", "-list", "names.lst"}, {"***ERROR*** COULD NOT COMPILE: missing", "File not found"}},
      {{"-list", "names.lst"}, {neither}, true},
      {{"missing"}, {neither}, true},
      {{}, {neither}, true},
      // A switch that is not in the table is passed over.
      {{"-x", "missing"}, {neither}, true},
      {{"-c", "-zap", "missing"}, {golden("compile_missing.txt")}, true},
      {{"-c"}, {" ***ERROR*** NO FILE NAME \n\n"}, true},
      {{"-c", "-DEV=null", "missing"}, {""}, true},
      {{"-c", "-dev:xyz", "missing"}, {golden("compile_missing.txt")}, true},
      {{"-c", "-dev:osfile", "-n:" + hundred, "missing"}, {""}, true},
      {{"-c", "-dev:osfile", "-n:" + hundred + "x", "missing"},
       {" ***ERROR*** THE OUTPUT DEVICE NAME HAS AN INVALID LENGTH\n\n"},
       true},
  };
  for (const auto& c : cases) {
    const std::string label = ::testing::PrintToString(c.arguments);
    const ProgramRun result = run(c.arguments);
    if (c.nothing_else) {
      EXPECT_EQ(result.output, c.shown.front()) << label;
      continue;
    }
    // The search for a part starts where the previous one was found, which enforces their order.
    // Once a part is missing, at is npos and the later parts are reported as missing too.
    size_t at = 0;
    for (const std::string& part : c.shown) {
      at = result.output.find(part, at);
      EXPECT_NE(at, std::string::npos) << label << " lacks " << part << " in\n" << result.output;
    }
  }
  // Only the case with the 100-character name writes this file. The listing in a file lacks the
  // leading blank that the default device adds, and typed supplies it.
  EXPECT_EQ(typed(read_file(work_ + "/" + hundred)), golden("compile_missing.txt"));
  // The folders belong to the test itself and must go before the directory is compared. What
  // remains then shows that no case left a listing or a module behind.
  fs::remove_all(work_ + "/" + component);
  EXPECT_EQ(entries_of(work_), std::vector<std::string>{"names.lst"});
  EXPECT_TRUE(fs::is_empty(tmp_));
}

TEST_F(VantTest, DefaultDeviceTypesTheListingAtTheEndAndLeavesNoFile) {
  const ProgramRun result = run({"-c", "missing"});
  EXPECT_EQ(result.output, golden("compile_missing.txt"));
  EXPECT_EQ(result.errors, "");
  EXPECT_TRUE(fs::is_empty(work_));
  EXPECT_TRUE(fs::is_empty(tmp_));
}

TEST_F(VantTest, NamedFileIsAppendedTo) {
  // The earlier line would be lost if the listing file were truncated on opening.
  write_file(work_ + "/out.lis", "earlier run\n");
  EXPECT_EQ(run({"-c", "-dev:osfile", "-n:out.lis", "missing"}).output, "");
  EXPECT_EQ(typed(read_file(work_ + "/out.lis")), " earlier run\n" + golden("compile_missing.txt"));
}

TEST_F(VantTest, PrinterListingGoesToThePrintCommand) {
  install_print_command(0);
  const ProgramRun result = run({"-c", "-dev:lp", "missing"}, {"KORA_PRINTER=office"});
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "");
  const std::string arguments = read_file(dir_.file("lp-arguments"));
  // "-d" and "office" with their line ends are 3 + 7 = 10 characters. The arguments after them are
  // not compared.
  EXPECT_EQ(arguments.substr(0, 10), "-d\noffice\n");
  EXPECT_EQ(typed(read_file(dir_.file("printed"))), golden("compile_missing.txt"));
  EXPECT_TRUE(fs::is_empty(tmp_));
}

// The error stream of a run whose print failed, and the listing it kept.
void expect_print_failure_told(const ProgramRun& result, const std::string& reason,
                               const std::string& temporary_directory) {
  EXPECT_EQ(result.output, "");
  const std::vector<std::string> kept = entries_of(temporary_directory);
  // A failed ASSERT leaves only this helper, not the test that called it. It guards kept[0] below,
  // which needs an entry to exist.
  ASSERT_EQ(kept.size(), 1u) << result.errors;
  const std::string listing = temporary_directory + "/" + kept[0];
  EXPECT_EQ(result.errors, "Listing device close error\nPrinting failed: " + reason +
                               "\nThe listing is kept in " + listing + "\n");
  EXPECT_TRUE(contains(read_file(listing), "missing"));
}

TEST_F(VantTest, FailedPrintIsReportedAndTheFileKept) {
  // The script copies its file before it exits with 3, so the printed copy exists and can be
  // compared with the listing that vant kept.
  install_print_command(3);
  const ProgramRun result = run({"-c", "-dev:lp", "missing"});
  expect_print_failure_told(result, "the print command lp ended with status 3", tmp_);
  EXPECT_EQ(read_file(tmp_ + "/" + entries_of(tmp_).at(0)), read_file(dir_.file("printed")));
}

TEST_F(VantTest, APrintCommandThatCannotBeStartedIsToldWithWhereTheListingIsKept) {
  for (const char* directory : {"/usr/bin/", "/bin/"}) {
    // The fixture's PATH goes on to these two directories after bin_, so an installed lp would be
    // found there and the start would not fail.
    if (access((std::string(directory) + "lp").c_str(), F_OK) == 0) GTEST_SKIP() << "lp is installed";
  }
  const ProgramRun result = run({"-c", "-dev:lp", "missing"});
  expect_print_failure_told(result,
                            "the print command lp could not be started (No such file or directory)",
                            tmp_);
}

TEST_F(VantTest, DirectoryFromSwitchEnvironmentOrEnvironmentFile) {
  const std::string other = dir_.file("other");
  const std::string third = dir_.file("third");
  fs::create_directory(other);
  fs::create_directory(third);
  write_file(other + "/names.lst", "in_other\n");
  write_file(third + "/names.lst", "in_third\n");
  // The same relative list name is used throughout. The module name found in the list tells which
  // directory vant worked in.
  const std::vector<std::string> arguments{"-c", "-list", "names.lst"};

  EXPECT_TRUE(contains(run(arguments).output, "***ERROR*** COULD NOT OPEN LIST FILE"));
  EXPECT_TRUE(contains(run(arguments, {"VBATCH_DIRECTORY=" + other}).output, "COMPILE: in_other"));
  // The environment file stays in place for the runs below, so from here on the other sources have
  // to win against it.
  write_file(env_file_, "VBATCH_DIRECTORY=" + third + "\n");
  EXPECT_TRUE(contains(run(arguments).output, "COMPILE: in_third"));
  // The process environment wins over the file, and the switch over both.
  EXPECT_TRUE(contains(run(arguments, {"VBATCH_DIRECTORY=" + other}).output, "COMPILE: in_other"));
  EXPECT_TRUE(contains(run({"-c", "-dir:" + other, "-list", "names.lst"}).output, "COMPILE: in_other"));
  EXPECT_TRUE(fs::is_empty(tmp_));
  EXPECT_EQ(entries_of(other), std::vector<std::string>{"names.lst"});
}

TEST_F(VantTest, DirectoryThatCannotBeEnteredIsToldOnStandardOutput) {
  const ProgramRun result = run({"-c", "-dir:" + dir_.file("absent"), "missing"});
  EXPECT_EQ(result.output,
            "\n ***ERROR*** COULD NOT ACCESS DIRECTORY\n\n " + dir_.file("absent") + ": File not found\n\n\n");
}

TEST_F(VantTest, CompilesASourceIntoAModule) {
  DefinitionsFile definitions;
  // The record's name is the word that opens the source below; KORA_08_FILE directs vant to this
  // file instead of the built one.
  definitions.records = {{30, 200, 1, 0, 0, "NUMBER"}};
  definitions.directory.assign(DEFINITIONS_DIRECTORY_WORDS, 0);
  write_file(dir_.file("08.kof"), little_endian_bytes(definitions.words()));
  write_file(work_ + "/prog.ves", "NUMBER/ A, B(3)\nA = 2 * 3\nB(2) = A\n");
  const ProgramRun result = run({"-c", "prog"}, {"KORA_08_FILE=" + dir_.file("08.kof")});
  EXPECT_EQ(result.output, golden("compile_program.txt"));
  // The module prog.vei is the one file the compile adds beside its source.
  EXPECT_EQ(entries_of(work_), (std::vector<std::string>{"prog.vei", "prog.ves"}));
  EXPECT_TRUE(fs::is_empty(tmp_));
}

// A called name takes the module file's extension within one 30-character name component:
// 26 characters compile, link and run; 27 are refused where the CALL is written.
TEST_F(VantTest, CalledNamesAsLongAsAModuleFileCanBe) {
  const std::vector<std::string> language{"KORA_08_FILE=" + built_file("lang/08.kof")};
  // With the 4 characters of ".vei" a name of 26 fills the 30 exactly, while the 27 of over.ves
  // would need 31.
  const std::string longest(26, 'S');
  // The called program and main are compiled separately, and both modules must exist before main
  // is linked.
  write_file(work_ + "/" + longest + ".ves", "PROC/A\nRETURN\n");
  write_file(work_ + "/main.ves", "NUMBER/X\nCALL/'" + longest + "', X\n");
  write_file(work_ + "/over.ves", "NUMBER/X\nCALL/'" + longest + "T', X\n");
  EXPECT_TRUE(
      contains(run({"-c", longest}, language).output, "*** 1 VELT PROGRAM COMPILED WITHOUT ERROR"));
  EXPECT_TRUE(
      contains(run({"-c", "main"}, language).output, "*** 1 VELT PROGRAM COMPILED WITHOUT ERROR"));
  EXPECT_TRUE(contains(run({"-l", "main"}, language).output, "*** 1 VELT PROGRAM LINKED WITHOUT ERROR"));
  EXPECT_TRUE(contains(run({"-c", "over"}, language).output,
                       "Error no. 39 in line no. 2: Invalid submodule name."));
  // A refused compile leaves no module that a later link could pick up.
  EXPECT_FALSE(fs::exists(work_ + "/over.vei"));
}

// A message that names the place in the code where it was raised names the source
// relative to the source tree, whichever directory the programs were built in.
TEST_F(VantTest, MessagesNameTheirSourceRelativeToTheTree) {
  write_file(env_file_, "#include missing.dat\n");
  // Uses start because run would expect exit status 0, and how this run ends is not judged here.
  const ProgramRun result = start({"-c", "prog"}, {}, {});
  // The " of " directly before the path matters: an absolute path such as " of
  // /build/src/services/env/env_load.cpp" would not match.
  EXPECT_NE(result.errors.find(" of src/services/env/env_load.cpp\n"), std::string::npos) << result.errors;
}

}  // namespace
