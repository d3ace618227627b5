// Whole compiles of small programs against a small definitions file: the listing of each
// pass, the results the driver gets, the module left behind, and what a run of several
// programs shares and what it starts afresh.
#include "compiler/driver/compile_program.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/definitions/definitions_file_writer.h"
#include "compiler/codelist/codelist.h"
#include "compiler/fixture/compiler_fixture.h"
#include "services/cfi/cfi.h"
#include "services/fm/fm.h"
#include "services/wf/wf.h"
#include "support/files.h"

namespace {

// Drives whole compiles through the driver entry point and judges each by what it leaves behind:
// the result value, the captured listing, the compiler state and whether a .vei module exists. The
// fixture points KORA_08_FILE at a small definitions file, a test writes its source and compiles
// it by name, and the listing is then read from the captured lines. Those lines build up over
// compiles, so a test that compiles several programs clears them in between. A test that needs
// other definitions must replace the file before its first compile, because a successful load is
// kept for the programs that follow.
const std::string kBanner = "TESSARIMATH VELT COMPILER, REV 06";

class CompileProgramTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    // Work files and slots are reset before the definitions file exists, so that no test starts
    // with a slot or unit left over from the one before.
    wf_stop();
    FM__reset_module();
    definitions_ = dir_.file("08.kof");
    setenv("KORA_08_FILE", definitions_.c_str(), 1);
    DefinitionsFile file;
    file.records = {{30, 200, 1, 0, 0, "NUMBER"}, {30, 202, 1, 0, 0, "STRING"}};
    // The directory is written in full even though it is all zeros. A file with records but no
    // directory makes the compile fail with CFI_BAD_FORMAT, as a later test shows.
    file.directory.assign(DEFINITIONS_DIRECTORY_WORDS, 0);
    write_file(definitions_, little_endian_bytes(file.words()));
  }

  void TearDown() override {
    // Compile files are closed while the base fixture is still set up, which covers tests whose
    // compile ended early.
    close_compile_files();
    unsetenv("KORA_08_FILE");
    CompilerTest::TearDown();
  }

  // The name goes to the driver as a blank-filled field of 132 characters with its length passed
  // separately, not as a C string. The starting value 12345 is positive, so a driver that stored
  // no result would fail the checks for a negative one.
  static int32_t compile(const std::string& name) {
    std::string field = name;
    field.resize(132, ' ');
    int32_t result = 12345;
    vant_compile_program(field.data(), &result, 132);
    return result;
  }

  // The listing after the banner's four lines, which every compiled program starts with.
  static std::vector<std::string> after_banner(const std::string& program) {
    const std::vector<std::string> banner = {kBanner, "", "PROGRAM : " + program, ""};
    // EXPECT is used because gtest's ASSERT macros only work in functions that return void. A
    // listing that is too short gives an empty vector instead, so callers check the size before
    // they index the rest.
    EXPECT_GE(lines().size(), banner.size());
    if (lines().size() < banner.size()) return {};
    EXPECT_EQ(std::vector<std::string>(lines().begin(), lines().begin() + 4), banner);
    return {lines().begin() + 4, lines().end()};
  }

  // Kept as a member so that tests can overwrite or remove the file that the environment variable
  // names.
  std::string definitions_;
};

TEST_F(CompileProgramTest, EmptySourceGivesAModuleWithOnlyTheEndOfProgram) {
  write_file("empty.ves", "");
  EXPECT_EQ(compile("empty"), COMPILE_RESULT_CLEAN);
  const std::vector<std::string> rest = after_banner("empty");
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_EQ(rest[0], "");
  EXPECT_EQ(rest[1], "0 ERRORS, PROGRAM = 2, DATA = 0");  // the end-of-program word
  EXPECT_EQ(rest[2], "UNIVERSAL LINK FILE");
  EXPECT_EQ(rest[3], "");
  EXPECT_TRUE(file_exists(dir_.file("empty.vei")));
  // Both slots must be closed again after a compile, or the next program of the run would find
  // them in use.
  EXPECT_EQ(fm_slot(COMPILER_OBJECT_SLOT), FM_SLOT_CLOSED);
  EXPECT_EQ(fm_slot(COMPILER_INTERMEDIATE_SLOT), FM_SLOT_CLOSED);
}

TEST_F(CompileProgramTest, DeclarationsAndStatementsAreListedWithTheirSymbols) {
  write_file("prog.ves", "NUMBER/ A, B(3), C(2, 4), D(2, 3, 4)\nA = 2 * 3 + 4\nL1: B(1) = A\n");
  // The name carries its extension here, yet the banner shows plain "prog" and the module is
  // prog.vei, so the extension is taken off before either is formed.
  EXPECT_EQ(compile("prog.ves"), COMPILE_RESULT_CLEAN);
  const std::vector<std::string> rest = after_banner("prog");
  // Twelve lines are the least that make the fixed positions below valid, up to the iterator at
  // begin() + 10.
  ASSERT_GE(rest.size(), 12u);
  // The first eight columns of a source line are skipped, so a change in what they hold does not
  // break this test.
  EXPECT_EQ(rest[0].substr(8), "  NUMBER/ A, B(3), C(2, 4), D(2, 3, 4)");
  EXPECT_EQ(rest[1].substr(8), "  A = 2 * 3 + 4");
  EXPECT_EQ(rest[3], "");
  EXPECT_EQ(rest[4], "NAME      TYPE          ADDR              DIM");
  const std::vector<std::string> symbols(rest.begin() + 5, rest.begin() + 10);
  // Each number takes two words, which fixes the addresses: A is at 0, B(3) at 2 takes 6, C(2, 4)
  // at 8 takes 16, and D(2, 3, 4) at 24 takes 48. That ends at 72, the DATA figure in the summary.
  // The label's 9 is a program address, not a data address.
  EXPECT_EQ(symbols,
            (std::vector<std::string>{
                "A         NUMBER               0  ", "B         NUM ARRAY            2            3",
                "C         NUM ARRAY            8            2            4  ",
                "D         NUM ARRAY           24            2            3            4            ",
                "L1        LABEL                9  "}))
      << ::testing::PrintToString(rest);
  const std::vector<std::string> closing(rest.begin() + 10, rest.end());
  EXPECT_EQ(closing, (std::vector<std::string>{"", "0 ERRORS, PROGRAM = 19, DATA = 72",
                                               "UNIVERSAL LINK FILE", ""}));
  EXPECT_TRUE(file_exists(dir_.file("prog.vei")));
}

TEST_F(CompileProgramTest, SummarySaysErrorForExactlyOneError) {
  const struct {
    std::string source;
    std::string summary_start;
  } cases[] = {
      {"X = 1 / 0\n", "1 ERROR, PROGRAM = "},
      {"X = 1 / 0\nY = 2 / 0\n", "2 ERRORS, PROGRAM = "},
  };
  for (const auto& c : cases) {
    lines().clear();
    write_file("faulty.ves", c.source);
    EXPECT_EQ(compile("faulty"), COMPILE_RESULT_ERRORS) << c.source;
    ASSERT_FALSE(lines().empty());
    // Only the start is compared, because the program size after it differs from source to source.
    EXPECT_EQ(lines().back().substr(0, c.summary_start.size()), c.summary_start) << c.source;
    EXPECT_FALSE(file_exists(dir_.file("faulty.vei"))) << c.source;
  }
}

TEST_F(CompileProgramTest, CallOfAnEmptyOrInvalidNameWritesNoModule) {
  DefinitionsFile file;
  // CALL becomes the only record, replacing the two that SetUp wrote. This must come before the
  // first compile, which loads the definitions.
  file.records = {{6, 197, 1, 0, 0, "CALL"}};
  file.directory.assign(DEFINITIONS_DIRECTORY_WORDS, 0);
  write_file(definitions_, little_endian_bytes(file.words()));
  const struct {
    const char* source;
    const char* error;
  } cases[] = {{"CALL/ ''\n", "Error no. 35 "}, {"CALL/ 'LIB/SUB'\n", "Error no. 39 "}};
  for (const auto& c : cases) {
    lines().clear();
    write_file("caller.ves", c.source);
    EXPECT_EQ(compile("caller"), COMPILE_RESULT_ERRORS) << c.source;
    const std::vector<std::string> rest = after_banner("caller");
    EXPECT_TRUE(std::any_of(rest.begin(), rest.end(), [&](const std::string& line) {
      // A match at position 0 means the line starts with the message. The blank at the end of the
      // expected text keeps number 35 from also matching 350.
      return line.rfind(c.error, 0) == 0;
    })) << ::testing::PrintToString(rest);
    EXPECT_FALSE(file_exists(dir_.file("caller.vei"))) << c.source;
  }
}

TEST_F(CompileProgramTest, RedefinedLabelIsReportedAtItsOwnLine) {
  listing_mode = LISTING_MODE_ERRORS_ONLY;
  write_file("labels.ves", "NUMBER/ A\nL1: A = 1\nA = 2\nL1: A = 3\nL2:\nL2: A = 4\n");
  EXPECT_EQ(compile("labels"), COMPILE_RESULT_ERRORS);
  const std::vector<std::string> rest = after_banner("labels");
  ASSERT_EQ(rest.size(), 4u) << ::testing::PrintToString(rest);
  EXPECT_EQ(rest[0], "Error no. 64 in line no. 4 (L1    ): Attempt to redefine label.");
  EXPECT_EQ(rest[1], "Error no. 64 in line no. 6 (L2    ): Attempt to redefine label.");
}

TEST_F(CompileProgramTest, ErrorsOnlyListingKeepsMessagesAndSummary) {
  listing_mode = LISTING_MODE_ERRORS_ONLY;
  write_file("quiet.ves", "NUMBER/ A\nA = 1 / 0\n");
  EXPECT_EQ(compile("quiet"), COMPILE_RESULT_ERRORS);
  const std::vector<std::string> rest = after_banner("quiet");
  // One message, a blank line and the summary. The source lines and the symbol table are left out
  // in this mode.
  ASSERT_EQ(rest.size(), 3u) << ::testing::PrintToString(rest);
  EXPECT_NE(rest[0].find("Error no. 40"), std::string::npos) << rest[0];
  EXPECT_EQ(rest[1], "");
  EXPECT_EQ(rest[2].substr(0, 8), "1 ERROR,");
}

TEST_F(CompileProgramTest, FatalErrorEndsTheCompileWithoutSummaryOrModule) {
  // The second line has 81 characters, which is enough to raise a fatal error. The valid statement
  // after it does not bring the compile back.
  write_file("long.ves", "NUMBER/ A\n" + std::string(81, 'A') + "\nA = 1\n");
  EXPECT_EQ(compile("long"), COMPILE_RESULT_ERRORS);
  EXPECT_EQ(compiler_state.fatal_flag, 1);
  for (const std::string& line : lines()) {
    EXPECT_EQ(line.find("ERRORS, PROGRAM"), std::string::npos) << line;
    EXPECT_EQ(line.find("NAME      TYPE"), std::string::npos) << line;
  }
  EXPECT_FALSE(file_exists(dir_.file("long.vei")));
}

TEST_F(CompileProgramTest, FailedSymbolListingCountsAnErrorAndWritesNoModule) {
  write_file("lost.ves", "NUMBER/ A\n");
  // The listing refuses from the symbol listing on: the banner and the source line are
  // five writes.
  UI_set_list_methods(UI_default_flush, [](int32_t length, const char* text) -> int32_t {
    // The lambda captures nothing, so the count has to live in a static. Writes 1 to 5 are stored,
    // and the sixth, the first of the symbol listing, gets a nonzero status back.
    static int32_t writes = 0;
    if (++writes > 5) return 5;
    lines().emplace_back(text, static_cast<size_t>(length));
    return 0;
  });
  EXPECT_EQ(compile("lost"), COMPILE_RESULT_ERRORS);
  EXPECT_EQ(compiler_state.error_count, 1);
  EXPECT_EQ(compiler_state.fatal_flag, 1);
  EXPECT_FALSE(file_exists(dir_.file("lost.vei")));
}

TEST_F(CompileProgramTest, NamesThatGiveNoSourceAreTheDriversToReport) {
  ASSERT_EQ(mkdir(dir_.file("folder").c_str(), 0700), 0);
  EXPECT_LT(compile("absent"), 0);
  // The file layer refuses to open a directory as a source, before any question of types.
  EXPECT_LT(compile("folder"), 0);
  // Nothing is listed, not even the banner, so the negative result is the caller's only sign of
  // failure.
  EXPECT_TRUE(lines().empty()) << ::testing::PrintToString(lines());
}

TEST_F(CompileProgramTest, MissingDefinitionsFailEveryProgramOfTheRun) {
  std::remove(definitions_.c_str());
  write_file("one.ves", "A = 1\n");
  write_file("two.ves", "A = 1\n");
  for (const char* name : {"one", "two"}) {
    lines().clear();
    EXPECT_LT(compile(name), 0) << name;
    const std::vector<std::string> rest = after_banner(name);
    EXPECT_EQ(rest, (std::vector<std::string>{"*ERROR* Cannot find the 08.kof file", definitions_}))
        << name;
    EXPECT_FALSE(file_exists(dir_.file(std::string(name) + ".vei"))) << name;
  }
}

TEST_F(CompileProgramTest, UnreadableGrammarDirectoryFailsTheCompile) {
  DefinitionsFile file;  // records, but no directory where the header says it is
  file.records = {{30, 200, 1, 0, 0, "NUMBER"}};
  write_file(definitions_, little_endian_bytes(file.words()));
  write_file("nogram.ves", "NUMBER/ A\nA = 1\n");
  // The status from the definitions layer reaches the caller unchanged. The intermediate slot must
  // still be closed on this path.
  EXPECT_EQ(compile("nogram"), CFI_BAD_FORMAT);
  EXPECT_FALSE(file_exists(dir_.file("nogram.vei")));
  EXPECT_EQ(fm_slot(COMPILER_INTERMEDIATE_SLOT), FM_SLOT_CLOSED);
}

TEST_F(CompileProgramTest, SecondProgramSharesTheDefinitionsButStartsAfresh) {
  write_file("first.ves", "NUMBER/ A, B\nA = B\n");
  write_file("second.ves", "NUMBER/ C\nC = 1\n");
  EXPECT_EQ(compile("first"), COMPILE_RESULT_CLEAN);
  // The definitions are not read again: the second program compiles without the file.
  std::remove(definitions_.c_str());
  lines().clear();
  EXPECT_EQ(compile("second"), COMPILE_RESULT_CLEAN);
  const std::vector<std::string> rest = after_banner("second");
  ASSERT_GE(rest.size(), 6u);
  EXPECT_EQ(rest[3], "NAME      TYPE          ADDR              DIM");
  // C gets address 0 although A and B took the first words in the program before, so data
  // addresses start over. The blank line straight after it shows that no older symbol is still in
  // the table.
  EXPECT_EQ(rest[4], "C         NUMBER               0  ");
  EXPECT_EQ(rest[5], "");
  EXPECT_EQ(compiler_state.line_count, 2);
}

TEST_F(CompileProgramTest, CodeListingModeStillWritesTheModuleAndEndsInFullMode) {
  listing_mode = LISTING_MODE_CODE;
  write_file("coded.ves", "A = 1\n");
  EXPECT_EQ(compile("coded"), COMPILE_RESULT_CLEAN);
  // The mode set above does not outlast the compile, so a caller that wants code listings again
  // has to set it again.
  EXPECT_EQ(listing_mode, LISTING_MODE_FULL);
  EXPECT_TRUE(file_exists(dir_.file("coded.vei")));
  // The usual listing would be 12 lines: four for the banner, one source line, a blank and the
  // heading, one symbol, and four closing lines.
  EXPECT_GT(lines().size(), 12u);  // the code lines come on top of the usual ones
}

}  // namespace
