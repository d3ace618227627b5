// The toolchain as a user installs it: `cmake --install` into a fresh prefix, then the
// installed programs started with an empty environment (PATH alone) in a directory of
// their own, on the installed example set. The build tree's programs must work the same way,
// and the installed manual pages must render without a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/install/install_lock.h"
#include "e2e/vant/program_run.h"
#include "support/files.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Installs the build tree into a temporary prefix, runs the programs found there, and checks their
// exit codes, their output and the files they leave. For each Installed test SetUp makes a new
// prefix and work directory and copies the examples out of the installed tree, so a missing
// example fails the test early. run_installed then starts a program through env with a cleared
// environment, which leaves it PATH and the settings a test passes. The BuildTree test needs no
// install: it runs the built programs where they lie, on the examples of the source tree.
const std::string kEnv = "/usr/bin/env";

// A run with standard input from the file input.
RunOptions reading(const std::string& input) {
  RunOptions options;
  options.input = input;
  return options;
}

// Each part must appear in text, in this order.
void expect_in_order(const std::string& text, const std::vector<std::string>& parts) {
  // Moves forward with each part found, so a part that occurs only before the previous one counts
  // as missing.
  size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    EXPECT_NE(at, std::string::npos) << "lacks " << part << " in\n" << text;
    // Stops at the first missing part; searching on from npos would report every later part as
    // missing too.
    if (at == std::string::npos) return;
  }
}

// The example set: a main program and the two sub-programs it calls.
const std::vector<std::string> kExampleSet = {"survey.lst", "survey.ves", "measure.ves", "title.ves"};

// copy_file throws when the target already exists, so the directory must not hold the set yet.
void copy_example_set(const fs::path& from, const std::string& to) {
  for (const std::string& name : kExampleSet) fs::copy_file(from / name, to + "/" + name);
}

// The leading blank is the one that begins each record on standard output; the program's name
// would follow the text.
const std::string kNoErrors = " 0 ERRORS, PROGRAM = ";
const std::string kOneCompiled = " *** 1 VELT PROGRAM COMPILED WITHOUT ERROR\n";

class Installed : public ::testing::Test {
 protected:
  // A fatal failure in here keeps the test body from running, so no test works on a half-installed
  // tree.
  void SetUp() override {
    fs::create_directory(work_);
    // Held until SetUp returns, so the install that writes the shared manifest is never
    // interleaved with that of another test.
    const InstallManifestLock lock;
    const ProgramRun install =
        run_program(VELT_CMAKE_COMMAND, {"cmake", "--install", built_file("."), "--prefix", prefix_},
                    {"PATH=/usr/bin:/bin"}, dir_.path());
    ASSERT_TRUE(install.exited && install.exit_code == 0) << install.output << install.errors;
    copy_example_set(prefix_ + "/share/doc/velt/examples", work_);
  }

  // `env -i PATH=P/bin WORDS...` in the work directory.
  ProgramRun run_installed(const std::vector<std::string>& words,
                           const std::vector<std::string>& settings = {},
                           const std::string& input = "/dev/null") {
    std::vector<std::string> argv = {"env", "-i", "PATH=" + prefix_ + "/bin"};
    // env reads NAME=VALUE words up to the first word of another form, which it takes as the
    // command, so the settings must come before words.
    argv.insert(argv.end(), settings.begin(), settings.end());
    argv.insert(argv.end(), words.begin(), words.end());
    // The environment passed here is empty as well, which is why env is started by its full path.
    return run_program(kEnv, argv, {}, work_, reading(input));
  }

  // Declared first because prefix_ and work_ are initialised from it; the order of declaration is
  // the order of construction.
  TempDir dir_;
  const std::string prefix_ = dir_.file("prefix");
  const std::string work_ = dir_.file("work");
};

TEST_F(Installed, TheLayoutHoldsProgramsDataDocumentsAndManualPages) {
  for (const char* file : {"bin/vant", "bin/tolma", "bin/velt_definitions", "share/velt/08.kof",
                           "share/velt/definitions.txt", "share/doc/velt/user-guide.md",
                           "share/doc/velt/language.md", "share/doc/velt/definitions.md",
                           "share/man/man1/vant.1.gz",
                           "share/man/man1/tolma.1.gz", "share/man/man1/velt_definitions.1.gz"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix_ + "/" + file)) << file;
  }
  // The installed definitions file must have the same content as the one in the build tree.
  EXPECT_EQ(read_file(prefix_ + "/share/velt/08.kof"), read_file(built_file("lang/08.kof")));
}

TEST_F(Installed, VantCompilesAndLinksTheExampleSetWithAnEmptyEnvironment) {
  const ProgramRun compiled = run_installed({"vant", "-c", "-list", "survey.lst"});
  ASSERT_TRUE(compiled.exited);
  EXPECT_EQ(compiled.exit_code, 0) << compiled.errors;
  expect_in_order(compiled.output,
                  {kNoErrors, kNoErrors, kNoErrors, " *** 3 VELT PROGRAMS COMPILED WITHOUT ERROR\n"});
  // Runs in the same work directory, after the compile has left its .vei files there.
  const ProgramRun linked = run_installed({"vant", "-l", "survey"});
  ASSERT_TRUE(linked.exited);
  EXPECT_EQ(linked.exit_code, 0) << linked.errors;
  expect_in_order(linked.output, {" LINKING COMPLETE\n", " *** 1 VELT PROGRAM LINKED WITHOUT ERROR\n"});
  // The complete content of the directory: four copied files, a .vei for each of the three
  // programs, and the linked survey.vex. A leftover temporary or listing file would fail the test.
  EXPECT_EQ(entries_of(work_),
            (std::vector<std::string>{"measure.vei", "measure.ves", "survey.lst", "survey.vei",
                                      "survey.ves", "survey.vex", "title.vei", "title.ves"}));
}

// The variable names a file that does not exist. Falling back to the installed file would hide a
// wrong setting, so the compile must report the error and leave no .vei.
TEST_F(Installed, ASetDefinitionsFileWinsOverTheInstalledOne) {
  const ProgramRun result =
      run_installed({"vant", "-c", "survey"}, {"KORA_08_FILE=" + dir_.file("none.kof")});
  EXPECT_NE(result.output.find("*ERROR* Cannot find the 08.kof file"), std::string::npos)
      << result.output;
  EXPECT_FALSE(fs::exists(work_ + "/survey.vei"));
}

TEST_F(Installed, TolmaStartsTheInstalledVant) {
  // Compile survey, leave the pause after the listing, quit.
  write_file(dir_.file("answers"), "2 survey\n\nq\n");
  const ProgramRun result = run_installed({"tolma"}, {}, dir_.file("answers"));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  // Checked first, as this message tells at once that tolma did not find vant.
  EXPECT_EQ(result.output.find("Cannot find VANT image"), std::string::npos) << result.output;
  expect_in_order(result.output, {kNoErrors, kOneCompiled});
  EXPECT_TRUE(fs::exists(work_ + "/survey.vei"));
}
TEST_F(Installed, ManualPagesRenderWithoutWarnings) {
  for (const char* page : {"vant.1.gz", "tolma.1.gz", "velt_definitions.1.gz"}) {
    const ProgramRun result =
        run_program("/usr/bin/man",
                    {"man", "--warnings", "-E", "UTF-8", "-l", prefix_ + "/share/man/man1/" + page},
                    {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "MANWIDTH=80", "MANROFFSEQ="}, dir_.path());
    ASSERT_TRUE(result.exited) << page;
    EXPECT_EQ(result.exit_code, 0) << page;
    // Formatting warnings go to standard error, so the page passes only if nothing was written
    // there.
    EXPECT_EQ(result.errors, "") << page;
    expect_in_order(result.output, {"NAME", "SYNOPSIS", "DESCRIPTION", "SEE ALSO"});
  }
}

// The build tree's programs, started from anywhere, find the build tree's definitions
// file and vant.
TEST(BuildTree, ProgramsFindTheBuildTreeFilesWithAnEmptyEnvironment) {
  // Skipped and not failed, because whether the programs look in the build tree is chosen when the
  // build is configured.
  if (!VELT_BUILD_TREE_FILES) GTEST_SKIP() << "configured without VELT_BUILD_TREE_FILES";
  TempDir dir;
  const std::string work = dir.file("work");
  write_file(dir.file("answers"), "2 survey\n\nq\n");
  const struct {
    std::string program;
    std::vector<std::string> argv;
    std::string input;
  } cases[] = {
      {"apps/vant/vant", {"vant", "-c", "survey"}, "/dev/null"},
      {"apps/tolma/tolma", {"tolma"}, dir.file("answers")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    // Both cases must start from an untouched set: a survey.vei left by vant would satisfy the
    // last check for tolma, and the copy would fail on files already present. On the first pass
    // there is nothing to remove, which is no error.
    fs::remove_all(work);
    fs::create_directory(work);
    // Three levels up from tests/e2e/install is the root of the source tree.
    copy_example_set(fs::path(__FILE__).parent_path() / "../../../examples", work);
    const ProgramRun result =
        run_program(built_file(c.program), c.argv, {"PATH=/usr/bin:/bin"}, work, reading(c.input));
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    expect_in_order(result.output, {kNoErrors, kOneCompiled});
    EXPECT_TRUE(fs::exists(work + "/survey.vei"));
  }
}

}  // namespace
