// The language definitions file of the build (lang/08.kof) and its builder: the example
// program compiles and links against it, and the builder refuses a bad source line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/definitions/definitions_file_writer.h"
#include "e2e/vant/program_run.h"
#include "support/files.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> entries_of(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ProgramRun run_builder(const TempDir& dir, const std::string& source,
                       const std::string& output = "08.kof") {
  write_file(dir.file("definitions.txt"), source);
  return run_program(built_file("lang/velt_definitions"),
                     {"velt_definitions", dir.file("definitions.txt"), dir.file(output)},
                     {"PATH=/usr/bin:/bin"}, dir.path());
}

TEST(BuiltDefinitions, ExampleCompilesAndLinks) {
  TempDir dir;
  const std::string work = dir.file("work"), tmp = dir.file("tmp");
  fs::create_directory(work);
  fs::create_directory(tmp);
  const fs::path example = fs::path(__FILE__).parent_path() / "../../../examples/hello.ves";
  fs::copy_file(example, work + "/hello.ves");
  const ProgramRun result = run_program(
      built_file("apps/vant/vant"), {"vant", "-c", "-l", "hello.ves"},
      {"PATH=/usr/bin:/bin", "HOME=" + dir.path(), "KORA_TMP_DIR=" + tmp,
       "KORA_ENV_FILE=" + dir.file("kora_env.dat"), "KORA_08_FILE=" + built_file("lang/08.kof")},
      work);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  size_t at = 0;
  for (const char* line :
       {" 0 ERRORS, PROGRAM = 38, DATA = 17\n", " *** 1 VELT PROGRAM COMPILED WITHOUT ERROR\n",
        " LINKING COMPLETE\n", " *** 1 VELT PROGRAM LINKED WITHOUT ERROR\n"}) {
    at = result.output.find(line, at);
    EXPECT_NE(at, std::string::npos) << "lacks " << line << " in\n" << result.output;
  }
  EXPECT_EQ(result.output.find("FAILED"), std::string::npos) << result.output;
  EXPECT_EQ(entries_of(work), (std::vector<std::string>{"hello.vei", "hello.ves", "hello.vex"}));
  EXPECT_TRUE(fs::is_empty(tmp));
}

TEST(DefinitionsBuilder, WritesTheRecordsAndAnEmptyDirectory) {
  TempDir dir;
  const ProgramRun result = run_builder(dir,
                                        "# declarations\n"
                                        "NUMBER 30 200 1 0 0\n"
                                        "\n"
                                        "  ELSEIF  -8 1026 1 0 0   # a condition keyword\n");
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  DefinitionsFile expected;
  expected.records = {{30, 200, 1, 0, 0, "NUMBER"}, {-8, 1026, 1, 0, 0, "ELSEIF"}};
  expected.directory.assign(DEFINITIONS_DIRECTORY_WORDS, 0);
  std::vector<int32_t> words = expected.words();
  words[static_cast<size_t>(words[0]) * DefinitionsFile::kBlockWords + static_cast<size_t>(words[1])] = 0;
  EXPECT_EQ(read_file(dir.file("08.kof")), little_endian_bytes(words));
}

TEST(DefinitionsBuilder, BadLinesAreToldWithTheirNumbersAndNoFileIsWritten) {
  const struct {
    std::string source;
    std::string message;
  } cases[] = {
      {"NUMBER 30 200 1 0\n", ":1: expected NAME TYPE CODE CLASS DIM2 DIM3, found 5 fields\n"},
      {"# one\nnumber 30 200 1 0 0\n",
       ":2: bad name \"number\": 1 to 6 upper-case letters or digits, a letter first\n"},
      {"NUMBERS 30 200 1 0 0\n",
       ":1: bad name \"NUMBERS\": 1 to 6 upper-case letters or digits, a letter first\n"},
      {"9LIVES 30 200 1 0 0\n",
       ":1: bad name \"9LIVES\": 1 to 6 upper-case letters or digits, a letter first\n"},
      {"DO -7 198 1 0 0\nDO -7 198 1 0 0\n", ":2: name \"DO\" defined twice\n"},
      {"DO -7 19x 1 0 0\n", ":1: CODE \"19x\" is not a 32-bit integer\n"},
      {"DO -7 198 1 0 2147483648\n", ":1: DIM3 \"2147483648\" is not a 32-bit integer\n"},
      {"DO -1 198 1 0 0\n", ":1: TYPE -1 would end the records\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const ProgramRun result = run_builder(dir, c.source);
    ASSERT_TRUE(result.exited) << c.source;
    EXPECT_EQ(result.exit_code, 1) << c.source;
    EXPECT_EQ(result.errors, dir.file("definitions.txt") + c.message) << c.source;
    EXPECT_FALSE(fs::exists(dir.file("08.kof"))) << c.source;
  }
}

TEST(DefinitionsBuilder, AFileThatCannotBeWrittenIsToldAndLeavesNothing) {
  TempDir dir;
  const ProgramRun result = run_builder(dir, "DO -7 198 1 0 0\n", "absent/08.kof");
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.errors, dir.file("absent/08.kof") + ": cannot be written\n");
  EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"definitions.txt"});
}

}  // namespace
