// The definitions file: which records become definitions, the once-per-run load and what
// every program of a run is told when the file is missing or bad, the table limit, and the
// grammar directory.
#include "compiler/definitions/definitions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/definitions/definitions_file_writer.h"
#include "compiler/fixture/compiler_fixture.h"
#include "compiler/symbols/symtab.h"
#include "services/cfi/cfi.h"
#include "services/fm/fm.h"
#include "support/files.h"

namespace {

// Writes small definitions files to a temporary directory, has the compiler load them and compares
// the resulting symbol table, status and listing. The outcome of a load, good or bad, holds for
// the rest of a run, so a test that wants the file read again calls new_run() first. The grammar
// directory is read by a separate call that leaves the slot open, and those tests close it
// themselves when they need a new file opened. The two messages here are the ones listed for a
// missing and for a bad file.
const std::string kMissing = "*ERROR* Cannot find the 08.kof file";
const std::string kBad = "*ERROR* Cannot read the 08.kof file";

// One table entry as read back. The defaulted comparison lets whole tables be compared in one
// expectation, order included.
struct Definition {
  std::string name;
  std::array<int32_t, SYM_ATTRIBUTE_COUNT> attributes;
  bool operator==(const Definition&) const = default;
};

class DefinitionsTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    FM__reset_module();
    path_ = dir_.file("08.kof");
    // The variable directs the compiler to the test's own file. No file exists there until a test
    // writes one, which is what the missing-file tests rely on.
    setenv("KORA_08_FILE", path_.c_str(), 1);
  }

  void TearDown() override {
    // A directory test leaves the slot open, so it is closed before the base class takes its
    // fixture down.
    close_slot();
    unsetenv("KORA_08_FILE");
    CompilerTest::TearDown();
  }

  void write(const std::vector<int32_t>& words) const { write_file(path_, little_endian_bytes(words)); }
  void write(const DefinitionsFile& file) const { write(file.words()); }

  // A new run: nothing loaded yet, slot 13 closed, an empty listing.
  static void new_run() {
    close_slot();
    vant_init();
    lines().clear();
  }

  static void close_slot() {
    // Loading closes the slot itself while reading the directory does not, so both states occur
    // here.
    if (fm_slot(COMPILER_DEFINITIONS_SLOT) == FM_SLOT_CLOSED) return;
    int32_t result = 0;
    fm_ftn_close(&COMPILER_DEFINITIONS_SLOT, &result);
  }

  static int32_t load() {
    // An arbitrary starting value, so that a status of 0 shows the load really set it.
    int32_t status = 12345;
    definitions_load(&status);
    return status;
  }

  // Walks the table with a cursor that the symbol routine advances; entry number 0 marks the end.
  // The name is copied by length, giving six characters with their padding, such as "CALL  ".
  static std::vector<Definition> table() {
    std::vector<Definition> entries;
    int32_t cursor = 0;
    for (;;) {
      char name[SYM_NAME_BYTES];
      Definition entry;
      int32_t number = 0;
      symtab_next_definition(&cursor, name, entry.attributes.data(), &number);
      if (number == 0) return entries;
      entry.name.assign(name, SYM_NAME_LENGTH);
      entries.push_back(entry);
    }
  }

  std::string path_;
};

// Classes 33, 36 and -28 have 1 or 4 in their low five bits, so a loader that masked the class
// instead of comparing the whole word would wrongly take them.
TEST_F(DefinitionsTest, OnlyRecordsOfClassesOneAndFourBecomeDefinitions) {
  DefinitionsFile file;
  file.records = {
      {30, 200, 1, 0, 0, "NUMBER"},       {4, 150, 4, 7, 9, "EDAONE"},
      {6, 197, 0, 0, 0, "CLASS0"},        {6, 197, 2, 0, 0, "CLASS2"},
      {6, 197, 3, 0, 0, "CLASS3"},        {6, 197, 5, 0, 0, "CLASS5"},
      {6, 197, 31, 0, 0, "CLAS31"},       {6, 197, 33, 0, 0, "CLAS33"},  // bit 1 of a next word
      {6, 197, 36, 0, 0, "CLAS36"},       {6, 197, -28, 0, 0, "CLASNG"},
      {7, -300, 1, 2, 3, "INTACT      "}, {32, 180, 4, 0x0102, 5, "GPAONE"},
  };
  write(file);
  EXPECT_EQ(load(), 0);
  const std::vector<Definition> expected = {{"NUMBER", {30, 200, 1, 0, 0}},
                                            {"EDAONE", {4, 150, 4, 7, 9}},
                                            {"INTACT", {7, -300, 1, 2, 3}},
                                            {"GPAONE", {32, 180, 4, 0x0102, 5}}};
  EXPECT_EQ(table(), expected);
  EXPECT_EQ(definitions_loaded, 1);
  EXPECT_EQ(fm_slot(COMPILER_DEFINITIONS_SLOT), FM_SLOT_CLOSED);
  EXPECT_TRUE(lines().empty());

  // An entry with a negative value is found with its value made positive.
  int32_t number = 0;
  std::array<int32_t, SYM_ATTRIBUTE_COUNT> found{};
  symtab_lookup_definitions("INTACT", &number, found.data());
  // Skipped records use up no entry number: INTACT is the eleventh record but the third
  // definition.
  EXPECT_EQ(number, 3);
  EXPECT_EQ(found[SYM_VALUE], 300);
  EXPECT_EQ(compiler_state.interactive_flag, INTERACTIVE_PENDING);
}

TEST_F(DefinitionsTest, AnEndRecordFirstGivesAnEmptyTable) {
  // The end word may be the last word of the file: nothing after it is read.
  write(std::vector<int32_t>{0, 0, 0, 0, DEFINITIONS_RECORD_END});
  // An empty table is a successful load, and the run counts as loaded.
  EXPECT_EQ(load(), 0);
  EXPECT_TRUE(table().empty());
  EXPECT_EQ(definitions_loaded, 1);
}

TEST_F(DefinitionsTest, TheFileIsLoadedOncePerRun) {
  DefinitionsFile first;
  first.records = {{6, 197, 1, 0, 0, "CALL"}};
  write(first);
  ASSERT_EQ(load(), 0);
  DefinitionsFile second;
  second.records = {{6, 181, 1, 0, 0, "RETURN"}};
  write(second);

  // The file now holds RETURN, but the table still shows CALL, so this call did not read it again.
  EXPECT_EQ(load(), 0);  // a later program of the run
  ASSERT_EQ(table().size(), 1U);
  EXPECT_EQ(table()[0].name, "CALL  ");

  new_run();
  EXPECT_EQ(load(), 0);
  ASSERT_EQ(table().size(), 1U);
  EXPECT_EQ(table()[0].name, "RETURN");
}

TEST_F(DefinitionsTest, AMissingFileFailsEveryProgramOfTheRun) {
  const int32_t first = load();
  EXPECT_LT(first, 0);
  write(DefinitionsFile{});  // appearing during the run changes nothing
  EXPECT_EQ(load(), first);
  // The file tried follows the message, for every program.
  EXPECT_EQ(lines(), (std::vector<std::string>{kMissing, path_, kMissing, path_}));
  EXPECT_TRUE(table().empty());
  EXPECT_EQ(fm_slot(COMPILER_DEFINITIONS_SLOT), FM_SLOT_CLOSED);

  new_run();
  EXPECT_EQ(load(), 0);
  EXPECT_TRUE(lines().empty());
}

TEST_F(DefinitionsTest, AFileThatEndsEarlyIsBadForEveryProgramOfTheRun) {
  DefinitionsFile file;
  file.records = {{6, 197, 1, 0, 0, "CALL"}, {6, 181, 1, 0, 0, "RETURN"}};
  const std::vector<int32_t> whole = file.words();
  const std::string bytes = little_endian_bytes(whole);
  // Cut points in bytes: inside the header, inside a record's attributes, inside its name,
  // at the end of the last record (no end word), inside the end word.
  const size_t record_bytes = 4 * DEFINITIONS_RECORD_WORDS;
  const size_t header_bytes = 4 * DEFINITIONS_HEADER_WORDS;
  // With 16 header bytes and 32 per record, the cuts fall at 6, 56, 72, 80 and 82 of 84 bytes. In
  // all but the first, the CALL record is complete, yet the table must stay empty: a bad file
  // leaves no partial definitions behind.
  for (const size_t cut : {size_t{6}, header_bytes + record_bytes + 8, header_bytes + record_bytes + 24,
                           header_bytes + 2 * record_bytes, bytes.size() - 2}) {
    SCOPED_TRACE(cut);
    new_run();
    write_file(path_, bytes.substr(0, cut));
    EXPECT_EQ(load(), CFI_BAD_FORMAT);
    EXPECT_EQ(load(), CFI_BAD_FORMAT);
    EXPECT_EQ(lines(), (std::vector<std::string>{kBad, kBad}));
    EXPECT_TRUE(table().empty());
    EXPECT_EQ(fm_slot(COMPILER_DEFINITIONS_SLOT), FM_SLOT_CLOSED);
  }
}

// Exactly 3640 selected records fit. One more is reported as a fatal error 105, while the load
// still returns 0 and the table keeps the first 3640.
TEST_F(DefinitionsTest, MoreThan3640SelectedRecordsIsError105) {
  for (const int32_t selected : {SYM_TABLE_CAPACITY, SYM_TABLE_CAPACITY + 1}) {
    SCOPED_TRACE(selected);
    new_run();
    // Clears the compiler state, so the fatal flag checked below belongs to this round.
    COMPILER__reset_state();
    DefinitionsFile file;
    for (int32_t i = 1; i <= selected; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "N%05d", i);
      file.records.push_back({0, i, 1, 0, 0, name});
      // Adds records of class 2 after numbers 1000, 2000 and 3000, so a limit that counted all
      // records would be reached too early.
      if (i % 1000 == 0) file.records.push_back({0, i, 2, 0, 0, "SKIPPD"});  // not counted
    }
    write(file);
    EXPECT_EQ(load(), 0);
    const std::vector<Definition> entries = table();
    ASSERT_EQ(entries.size(), static_cast<size_t>(SYM_TABLE_CAPACITY));
    EXPECT_EQ(entries.back().name, "N03640");
    const bool overflow = selected > SYM_TABLE_CAPACITY;
    EXPECT_EQ(compiler_state.fatal_flag, overflow ? 1 : 0);
    ASSERT_EQ(lines().size(), overflow ? 1U : 0U);
    if (overflow) {
      EXPECT_EQ(lines()[0], "Error no. 105 in line no. 0: Too many symbols in program.");
    }
  }
}

// ---- Grammar directory ----

std::vector<int32_t> counting_directory() {
  std::vector<int32_t> directory(DEFINITIONS_DIRECTORY_WORDS);
  for (int32_t i = 0; i < DEFINITIONS_DIRECTORY_WORDS; ++i) directory[static_cast<size_t>(i)] = 1000 + i;
  return directory;
}

std::array<int32_t, DEFINITIONS_DIRECTORY_WORDS> read_directory(int32_t* status) {
  std::array<int32_t, DEFINITIONS_DIRECTORY_WORDS> directory;
  // Filled with a value that is neither zero nor in a test directory, so zeros found after a
  // failure must have been written by the call.
  directory.fill(-5);
  definitions_read_directory(directory.data(), status);
  return directory;
}

bool all_zero(const std::array<int32_t, DEFINITIONS_DIRECTORY_WORDS>& directory) {
  for (const int32_t word : directory) {
    if (word != 0) return false;
  }
  return true;
}

TEST_F(DefinitionsTest, TheDirectoryIsReadFromWhereTheHeaderSaysAndTheSlotStaysOpen) {
  DefinitionsFile file;
  file.records = {{6, 197, 1, 0, 0, "CALL"}};
  file.directory = counting_directory();
  // The skipped word takes word 510 of block 1, so the directory starts at word 511 and its second
  // word is already in block 2.
  file.directory_at = {1, 510};  // the directory runs into block 2
  write(file);
  int32_t status = 99;
  const auto directory = read_directory(&status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::vector<int32_t>(directory.begin(), directory.end()), counting_directory());
  EXPECT_NE(fm_slot(COMPILER_DEFINITIONS_SLOT), FM_SLOT_CLOSED);

  // The next program's pass 3 reads through the channel still open.
  std::remove(path_.c_str());
  EXPECT_EQ(read_directory(&status)[199], 1199);
  EXPECT_EQ(status, 0);
}

// On any of these failures the whole directory comes back as zeros, even when part of it could be
// read.
TEST_F(DefinitionsTest, ABadDirectoryPositionOrAShortDirectoryIsABadFile) {
  DefinitionsFile file;
  file.directory = counting_directory();
  const std::vector<int32_t> good = file.words();
  struct Case {
    const char* what;
    int32_t block;
    int32_t word;
    size_t keep_words;
  };
  const Case cases[] = {
      {"negative block", -1, 0, good.size()},
      {"negative word", 0, -1, good.size()},
      {"word beyond its block", 0, 512, good.size()},
      {"beyond the end", 100, 0, good.size()},
      {"directory cut short", good[0], good[1], good.size() - 10},
      {"header cut short", good[0], good[1], 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The slot may still be open on the previous case's file, so it is closed to make the next
    // read open the new one.
    close_slot();
    std::vector<int32_t> words = good;
    words[0] = c.block;
    words[1] = c.word;
    words.resize(c.keep_words);
    write(words);
    int32_t status = 99;
    EXPECT_TRUE(all_zero(read_directory(&status)));
    EXPECT_EQ(status, CFI_BAD_FORMAT);
  }
}

// A missing file can be told from a bad one by its status: negative, but not CFI_BAD_FORMAT.
TEST_F(DefinitionsTest, AMissingFileGivesTheOpenStatusAndAnEmptyDirectory) {
  int32_t status = 99;
  EXPECT_TRUE(all_zero(read_directory(&status)));
  EXPECT_LT(status, 0);
  EXPECT_NE(status, CFI_BAD_FORMAT);
}

}  // namespace
