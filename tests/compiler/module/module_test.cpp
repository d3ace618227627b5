// The compiled module: its bytes for a bare main program and for a subprogram with every
// section filled, the copy of the object work file, the file type, and what a failed
// create or write leaves.
#include "compiler/module/module.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "compiler/fixture/compiler_fixture.h"
#include "services/module_format/object_record.h"
#include "compiler/symbols/symtab.h"
#include "services/fm/fm.h"
#include "services/wf/wf.h"
#include "support/files.h"

namespace {

// Four characters as the word that holds them, first character in the lowest byte.
int32_t text_word(const char (&text)[5]) {
  uint32_t word = 0;
  for (int32_t i = 3; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(text[i]);
  return static_cast<int32_t>(word);
}

std::vector<int32_t> words_of_double(double value) {
  int32_t words[2];
  std::memcpy(words, &value, sizeof words);
  return {words[0], words[1]};
}

class ModuleTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    wf_stop();
    FM__reset_module();
    symtab_init_program();
    const int32_t file_number = 16;
    const int32_t mode = FM_MODE_UPDATE;
    int32_t result = 0;
    fm_ftn_open(&COMPILER_OBJECT_SLOT, &file_number, " ", &mode, &result, 1);
    compiler_state.program_name = make_spec("prog");
    compiler_state.module_revision = COMPILER_MODULE_REVISION;
    compiler_state.program_counter = 1;
    compiler_state.call_table_next_free = CALL_TABLE_FIRST_FREE;
  }

  void TearDown() override {
    wf_stop();
    CompilerTest::TearDown();
  }

  // The object work file as pass 3 leaves it: these words, the end position after them.
  static void object(const std::vector<int32_t>& words) {
    const auto count = static_cast<int32_t>(words.size());
    fm_ftn_write_words(&COMPILER_OBJECT_SLOT, &count, words.data());
    FM_position end{};
    fm_ftn_ask_position(&COMPILER_OBJECT_SLOT, &end);
    compiler_state.object_end = {end.block, end.word};
  }

  static void call_table(const std::vector<int32_t>& words) {
    std::copy(words.begin(), words.end(), compiler_state.call_table);
    compiler_state.call_table_next_free = static_cast<int32_t>(words.size()) + 1;
  }

  static int32_t write_module() {
    int32_t status = 12345;
    module_write(&status);
    return status;
  }

  std::string module_bytes() const { return read_file(dir_.file("prog.vei")); }

  // The words after the revision; the revision must be 6 and the rest whole words.
  std::vector<int32_t> module_words() const {
    const std::string bytes = module_bytes();
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x06\x00", 2));
    EXPECT_EQ((bytes.size() - 2) % 4, 0U);
    std::vector<int32_t> words;
    for (size_t at = 2; at + 4 <= bytes.size(); at += 4) {
      uint32_t word = 0;
      for (int32_t i = 3; i >= 0; --i)
        word = word << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
      words.push_back(static_cast<int32_t>(word));
    }
    return words;
  }

  std::set<std::string> directory_entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.insert(entry.path().filename().string());
    return names;
  }
};

TEST_F(ModuleTest, AMainProgramWithNothingInItStillHasEverySection) {
  object({OBJECT_END});
  EXPECT_EQ(write_module(), 0);
  EXPECT_EQ(module_bytes().substr(0, 6), std::string("\x06\x00\x00\x00\x00\x00", 6));
  // Flag, program size, data size, symbol-section size; no arguments, calls or labels; the
  // end record; no symbols.
  EXPECT_EQ(module_words(), (std::vector<int32_t>{0, 1, 0, 1, 0, 0, 0, OBJECT_END, 0}));
  EXPECT_EQ(lines(), (std::vector<std::string>{"UNIVERSAL LINK FILE", ""}));
}

TEST_F(ModuleTest, ASubprogramCarriesItsArgumentsCallsLabelsCodeAndSymbols) {
  compiler_state.proc_flag = 1;
  compiler_state.program_counter = 8;
  compiler_state.data_size = 20;
  compiler_state.argument_count = 3;
  compiler_state.label_count = 2;
  // Dummy arguments entered in the order C, A, B; A is the PROC statement's first.
  symbol("C", {SYM_TYPE_NUM_ARRAY, -3, 2, 3, 4});
  symbol("X", {SYM_TYPE_NUMBER, 5, 0, 0, 0});
  symbol("A", {SYM_TYPE_STRING, -1, 12, 0, 0});
  symbol("10", {SYM_TYPE_LABEL, 4, 1, 0, 0});
  symbol(" 0001", {SYM_TYPE_LABEL, 7, -2, 0, 0});  // a generated label
  symbol("B", {SYM_TYPE_STR_ARRAY, -2, 4, 10, 0});
  symbol("IF", {SYM_TYPE_DECLARATION, 999, 1, 0, 0});  // no symbol record
  symbol("ENTITY", {SYM_TYPE_ENTITY, 9, 0, 0, 0});
  // CALL SUB12 with two arguments, CALL AB with none: the five-character name has a field
  // of three words, the last four blanks.
  const std::vector<int32_t> calls = {2,
                                      5,
                                      text_word("SUB1"),
                                      text_word("2   "),
                                      text_word("    "),
                                      2,
                                      SYM_TYPE_NUMBER,
                                      0,
                                      SYM_TYPE_NUM_ARRAY,
                                      10,
                                      2,
                                      text_word("AB  "),
                                      0};
  call_table(calls);
  std::vector<int32_t> code = {OBJECT_DATA_NUMBER,  OBJECT_CODE_WORD, 77, OBJECT_CODE_ARGUMENT, 7,
                               OBJECT_CODE_CONSTANT};
  const std::vector<int32_t> constant = words_of_double(2.5);
  code.insert(code.end(), constant.begin(), constant.end());
  code.push_back(OBJECT_END);
  object(code);

  EXPECT_EQ(write_module(), 0);

  std::vector<int32_t> expected = {
      1, 8, 20, 7 * 7 + 1, 3, SYM_TYPE_STRING, 12, SYM_TYPE_STR_ARRAY, 40, SYM_TYPE_NUM_ARRAY, 24};
  expected.insert(expected.end(), calls.begin(), calls.end());
  expected.insert(expected.end(), {2, 4, 7});
  expected.insert(expected.end(), code.begin(), code.end());
  expected.push_back(7);
  const auto record = [&expected](const char(&first)[5], const char(&second)[5],
                                  std::vector<int32_t> words) {
    expected.push_back(text_word(first));
    expected.push_back(text_word(second) & 0xFFFF);  // two zero bytes after the name
    expected.insert(expected.end(), words.begin(), words.end());
  };
  record("C   ", "    ", {SYM_TYPE_NUM_ARRAY, 2, 3, 4, -7});
  record("X   ", "    ", {SYM_TYPE_NUMBER, 0, 0, 0, 5});
  record("A   ", "    ", {SYM_TYPE_STRING, 12, 0, 0, -3});
  record("10  ", "    ", {SYM_TYPE_LABEL, 1, 0, 0, 4});
  record(" 000", "1   ", {SYM_TYPE_LABEL, -2, 0, 0, 7});
  record("B   ", "    ", {SYM_TYPE_STR_ARRAY, 4, 10, 0, -5});
  record("ENTI", "TY  ", {SYM_TYPE_ENTITY, 0, 0, 0, 9});
  EXPECT_EQ(module_words(), expected);
}

TEST_F(ModuleTest, TheObjectFileIsCopiedUpToItsEndPosition) {
  // More words than a chunk and than a block of the work file.
  std::vector<int32_t> code;
  for (int32_t i = 0; i < MODULE_CODE_CHUNK_WORDS; ++i) code.insert(code.end(), {OBJECT_CODE_WORD, i});
  code.push_back(OBJECT_END);
  object(code);
  const int32_t beyond[] = {99, 98, 97};  // after the recorded end: not part of the module
  const int32_t three = 3;
  fm_ftn_write_words(&COMPILER_OBJECT_SLOT, &three, beyond);

  EXPECT_EQ(write_module(), 0);
  const std::vector<int32_t> words = module_words();
  ASSERT_EQ(words.size(), 7 + code.size() + 1);
  EXPECT_EQ(std::vector<int32_t>(words.begin() + 7, words.end() - 1), code);
  EXPECT_EQ(words.back(), 0);
}

TEST_F(ModuleTest, AnInteractiveModuleIsType15AndTheFlagGoesBack) {
  compiler_state.interactive_flag = INTERACTIVE_YES;
  object({OBJECT_END});
  EXPECT_EQ(write_module(), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"INTERACTIVE LINK FILE", ""}));
  EXPECT_EQ(compiler_state.interactive_flag, 0);
  EXPECT_TRUE(file_exists(dir_.file("prog.vei")));
}

TEST_F(ModuleTest, AFailedCreateWritesAndListsNothing) {
  compiler_state.program_name = make_spec("no/such/directory/prog");
  compiler_state.interactive_flag = INTERACTIVE_YES;
  object({OBJECT_END});
  EXPECT_LT(write_module(), 0);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(compiler_state.interactive_flag, 0);
}

TEST_F(ModuleTest, AFailedWriteKeepsTheOldModule) {
  // A file-size limit makes the writes fail: during the sections (a long object file), or
  // only when the last buffer goes out at the close.
  struct Case {
    rlim_t limit;
    int32_t code_words;
  };
  for (const Case c : {Case{1024, 2000}, Case{512, 150}}) {
    SCOPED_TRACE(c.limit);
    lines().clear();
    wf_stop();
    FM__reset_module();
    const int32_t file_number = 16, mode = FM_MODE_UPDATE;
    int32_t result = 0;
    fm_ftn_open(&COMPILER_OBJECT_SLOT, &file_number, " ", &mode, &result, 1);
    std::vector<int32_t> code(static_cast<size_t>(c.code_words), OBJECT_DATA_NUMBER);
    code.push_back(OBJECT_END);
    object(code);
    write_file(dir_.file("prog.vei"), "OLD");
    const std::set<std::string> before = directory_entries();

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const rlimit small{c.limit, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    const int32_t status = write_module();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);

    EXPECT_LT(status, 0);
    EXPECT_EQ(module_bytes(), "OLD");
    EXPECT_EQ(directory_entries(), before);  // no half-written file left beside it
    EXPECT_TRUE(lines().empty());
  }
}

TEST_F(ModuleTest, AFailedListingLineIsTheStatusOfAWrittenModule) {
  object({OBJECT_END});
  refuse_listing();
  EXPECT_EQ(write_module(), 1);
  EXPECT_EQ(module_words().size(), 9U);
}

}  // namespace
