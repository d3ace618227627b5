// The toolchain as a user installs it: `cmake --install` into a fresh prefix, then the
// installed programs started with an empty environment (PATH alone) in a directory of
// their own, on an installed example. The build tree's programs must work the same way,
// and the installed manual pages must render without a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/vant/program_run.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kEnv = "/usr/bin/env";

// A run with standard input from the file input.
RunOptions reading(const std::string& input) {
  RunOptions options;
  options.input = input;
  return options;
}

std::string build_tree() {
  const char* root = std::getenv("VELT_TEST_BIN_DIR");
  return root != nullptr ? root : ".";
}

std::vector<std::string> entries_of(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each part must appear in text, in this order.
void expect_in_order(const std::string& text, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    EXPECT_NE(at, std::string::npos) << "lacks " << part << " in\n" << text;
    if (at == std::string::npos) return;
  }
}

const std::vector<std::string> kCompiledAndLinked = {
    " 0 ERRORS, PROGRAM = ", " *** 1 VELT PROGRAM COMPILED WITHOUT ERROR\n",
    " LINKING COMPLETE\n", " *** 1 VELT PROGRAM LINKED WITHOUT ERROR\n"};

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(work_);
    const ProgramRun install = run_program(
        VELT_CMAKE_COMMAND, {"cmake", "--install", build_tree(), "--prefix", prefix_},
        {"PATH=/usr/bin:/bin"}, dir_.path());
    ASSERT_TRUE(install.exited && install.exit_code == 0) << install.output << install.errors;
    fs::copy_file(prefix_ + "/share/doc/velt/examples/hello.ves", work_ + "/hello.ves");
  }

  // `env -i PATH=P/bin WORDS...` in the work directory.
  ProgramRun run_installed(const std::vector<std::string>& words,
                           const std::vector<std::string>& settings = {},
                           const std::string& input = "/dev/null") {
    std::vector<std::string> argv = {"env", "-i", "PATH=" + prefix_ + "/bin"};
    argv.insert(argv.end(), settings.begin(), settings.end());
    argv.insert(argv.end(), words.begin(), words.end());
    return run_program(kEnv, argv, {}, work_, reading(input));
  }

  TempDir dir_;
  const std::string prefix_ = dir_.file("prefix");
  const std::string work_ = dir_.file("work");
};

TEST_F(Installed, TheLayoutHoldsProgramsDataDocumentsAndManualPages) {
  for (const char* file : {"bin/vant", "bin/tolma", "bin/velt_definitions", "share/velt/08.kof",
                           "share/velt/definitions.txt", "share/doc/velt/user-guide.md",
                           "share/man/man1/vant.1.gz", "share/man/man1/tolma.1.gz",
                           "share/man/man1/velt_definitions.1.gz"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix_ + "/" + file)) << file;
  }
  EXPECT_EQ(read_file(prefix_ + "/share/velt/08.kof"), read_file(build_tree() + "/lang/08.kof"));
}

TEST_F(Installed, VantCompilesAndLinksWithAnEmptyEnvironment) {
  const ProgramRun result = run_installed({"vant", "-c", "-l", "hello.ves"});
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  expect_in_order(result.output, kCompiledAndLinked);
  EXPECT_EQ(entries_of(work_), (std::vector<std::string>{"hello.vei", "hello.ves", "hello.vex"}));
}

TEST_F(Installed, ASetDefinitionsFileWinsOverTheInstalledOne) {
  const ProgramRun result =
      run_installed({"vant", "-c", "hello"}, {"KORA_08_FILE=" + dir_.file("none.kof")});
  EXPECT_NE(result.output.find("*ERROR* Cannot find the 08.kof file"), std::string::npos)
      << result.output;
  EXPECT_EQ(entries_of(work_), std::vector<std::string>{"hello.ves"});
}

TEST_F(Installed, TolmaStartsTheInstalledVant) {
  // Compile hello, leave the pause after the listing, quit.
  write_file(dir_.file("answers"), "2 hello\n\nq\n");
  const ProgramRun result = run_installed({"tolma"}, {}, dir_.file("answers"));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find("Cannot find VANT image"), std::string::npos) << result.output;
  expect_in_order(result.output, {kCompiledAndLinked[0], kCompiledAndLinked[1]});
  EXPECT_TRUE(fs::exists(work_ + "/hello.vei"));
}

TEST_F(Installed, ManualPagesRenderWithoutWarnings) {
  for (const char* page : {"vant.1.gz", "tolma.1.gz", "velt_definitions.1.gz"}) {
    const ProgramRun result = run_program(
        "/usr/bin/man",
        {"man", "--warnings", "-E", "UTF-8", "-l", prefix_ + "/share/man/man1/" + page},
        {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "MANWIDTH=80", "MANROFFSEQ="}, dir_.path());
    ASSERT_TRUE(result.exited) << page;
    EXPECT_EQ(result.exit_code, 0) << page;
    EXPECT_EQ(result.errors, "") << page;
    expect_in_order(result.output, {"NAME", "SYNOPSIS", "DESCRIPTION", "SEE ALSO"});
  }
}

// The build tree's programs, started from anywhere, find the build tree's definitions
// file and vant.
TEST(BuildTree, ProgramsFindTheBuildTreeFilesWithAnEmptyEnvironment) {
  TempDir dir;
  const std::string work = dir.file("work");
  for (const bool through_tolma : {false, true}) {
    SCOPED_TRACE(through_tolma ? "tolma" : "vant");
    fs::remove_all(work);
    fs::create_directory(work);
    fs::copy_file(fs::path(__FILE__).parent_path() / "../../../examples/hello.ves", work + "/hello.ves");
    write_file(dir.file("answers"), "2 hello\n\nq\n");
    const ProgramRun result =
        through_tolma ? run_program(build_tree() + "/apps/tolma/tolma", {"tolma"}, {"PATH=/usr/bin:/bin"},
                                    work, reading(dir.file("answers")))
                      : run_program(build_tree() + "/apps/vant/vant", {"vant", "-c", "-l", "hello"},
                                    {"PATH=/usr/bin:/bin"}, work);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    expect_in_order(result.output, {kCompiledAndLinked[0], kCompiledAndLinked[1]});
    EXPECT_TRUE(fs::exists(work + "/hello.vei"));
  }
}

}  // namespace
