// Whole compiles of small programs against a small definitions file: the listing of each
// pass, the results the driver gets, the module left behind, and what a run of several
// programs shares and what it starts afresh.
#include "compiler/driver/compile_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/definitions/definitions_file_writer.h"
#include "compiler/driver/compile_passes.h"
#include "compiler/fixture/compiler_fixture.h"
#include "compiler/symbols/symtab.h"
#include "services/fm/fm.h"
#include "services/wf/wf.h"
#include "support/files.h"

namespace {

const std::string kBanner = "TESSARIMATH VELT COMPILER, REV 06";

class CompileProgramTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    wf_stop();
    FM__reset_module();
    definitions_ = dir_.file("08.kof");
    setenv("KORA_08_FILE", definitions_.c_str(), 1);
    DefinitionsFile file;
    file.records = {{30, 200, 1, 0, 0, "NUMBER"}, {30, 202, 1, 0, 0, "STRING"}};
    file.directory.assign(DEFINITIONS_DIRECTORY_WORDS, 0);
    write_file(definitions_, little_endian_bytes(file.words()));
  }

  void TearDown() override {
    for (const int32_t slot : {COMPILER_INTERMEDIATE_SLOT, COMPILER_OBJECT_SLOT, COMPILER_DEFINITIONS_SLOT}) {
      int32_t result = 0;
      if (fm_slot(slot) != FM_SLOT_CLOSED) fm_ftn_close(&slot, &result);
    }
    wf_stop();
    unsetenv("KORA_08_FILE");
    CompilerTest::TearDown();
  }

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
    EXPECT_GE(lines().size(), banner.size());
    if (lines().size() < banner.size()) return {};
    EXPECT_EQ(std::vector<std::string>(lines().begin(), lines().begin() + 4), banner);
    return {lines().begin() + 4, lines().end()};
  }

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
  EXPECT_EQ(fm_slot(COMPILER_OBJECT_SLOT), FM_SLOT_CLOSED);
  EXPECT_EQ(fm_slot(COMPILER_INTERMEDIATE_SLOT), FM_SLOT_CLOSED);
}

}  // namespace
