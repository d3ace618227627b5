// Slot files: positions, transfers and life cycle on both kinds of file, the layouts an
// opening keeps, and the statuses of operating-system files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "core/mem/sm.h"
#include "services/cfi/cfi.h"
#include "services/files/cfi_files.h"
#include "services/cfi/cfi_layer.h"
#include "services/fm/fm.h"
#include "services/fm/fm_word_run.h"
#include "services/state/state.h"
#include "services/ud/ud.h"
#include "services/wf/wf.h"
#include "support/files.h"
#include "support/raise_catcher.h"
#include "support/temp_dir.h"

namespace {

constexpr int32_t kSlot = 1;
constexpr int32_t kWorkFileNumber = 37;
constexpr int32_t kOsFileNumber = 3;  // KORA_03_FILE
// Put into result words before a call, so that a routine which leaves its argument alone can be
// told from one that stores 0 or a status.
constexpr int32_t kUntouched = -9999;

// Each word holds its own index plus the start value, so a word read back tells which place in the
// file it came from.
std::vector<int32_t> counting(int32_t n, int32_t from = 0) {
  std::vector<int32_t> words(static_cast<size_t>(n));
  std::iota(words.begin(), words.end(), from);
  return words;
}

// Runs the slot routines, which take their arguments by address, through small static helpers that
// use slot 1 unless told otherwise. The slots, channels and work files are global, so each test
// resets them at both ends.
class SlotFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    SM_init_module();
    unsetenv("KORA_OPTION");
    setenv("KORA_TMP_DIR", dir_.path().c_str(), 1);
    UD__reset_module();
    CFI__reset_module();
    wf_stop();
    vant_init();
    FM__reset_module();
    // This only names the operating-system file. It does not exist until a test writes it or opens
    // it for replacing.
    os_path_ = dir_.file("slot03.bin");
    setenv("KORA_03_FILE", os_path_.c_str(), 1);
    unsetenv("KORA_08_FILE");
  }
  void TearDown() override {
    // The members are destroyed after TearDown, so the file layers are reset while the directory
    // object still exists.
    CFI__reset_module();
    UD__reset_module();
    wf_stop();
    unsetenv("KORA_03_FILE");
    unsetenv("KORA_TMP_DIR");
  }

  static int32_t open(int32_t file_number, int32_t mode, int32_t slot = kSlot) {
    int32_t result = kUntouched;
    // The last argument is the length of the blank name, passed the Fortran way behind the others.
    // A work file leaves the result alone, so the helper then returns kUntouched.
    fm_ftn_open(&slot, &file_number, " ", &mode, &result, 1);
    return result;
  }
  static int32_t close(int32_t slot = kSlot) {
    int32_t result = kUntouched;
    fm_ftn_close(&slot, &result);
    return result;
  }
  static void write_words(const std::vector<int32_t>& words, int32_t slot = kSlot) {
    const int32_t n = static_cast<int32_t>(words.size());
    fm_ftn_write_words(&slot, &n, words.data());
  }
  static std::vector<int32_t> read_words(int32_t n, int32_t slot = kSlot) {
    // Filled with -1, so zeros that come back after a failed read were stored by the read itself.
    std::vector<int32_t> words(static_cast<size_t>(n), -1);
    fm_ftn_read_words(&slot, &n, words.data());
    return words;
  }
  static void set(int32_t block, int32_t word, int32_t slot = kSlot) {
    const FM_position position{block, word};
    fm_ftn_set_position(&slot, &position);
  }
  static std::pair<int32_t, int32_t> ask(int32_t slot = kSlot) {
    FM_position position{-1, -1};
    fm_ftn_ask_position(&slot, &position);
    return {position.block, position.word};
  }
  // There is one status word for all slots: the routine takes no slot, and a later operation may
  // replace the value, so it must be asked for in time.
  static int32_t status() {
    int32_t word = kUntouched;
    fm_ftn_ask_status(&word);
    return word;
  }

  RaiseCatcher catcher_;
  TempDir dir_;
  std::string os_path_;
};

// ---- Behaviour shared by work files and operating-system files ----

class BothKinds : public SlotFiles, public ::testing::WithParamInterface<int32_t> {
 protected:
  int32_t number() const { return GetParam(); }
  // Only the operating-system file has its status word checked here; with a work file the call
  // does nothing.
  void expect_no_os_failure() const {
    if (number() == kOsFileNumber) {
      EXPECT_EQ(status(), 0);
    }
  }
};

// Runs each shared test twice, once on work file 37 and once on file 3, so both kinds must give
// the same positions and data.
INSTANTIATE_TEST_SUITE_P(Slots, BothKinds, ::testing::Values(kWorkFileNumber, kOsFileNumber),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           return info.param == kWorkFileNumber ? std::string("WorkFile")
                                                                : std::string("OsFile");
                         });

// A position is a block of 512 words and a word in it, both counted from 0: 2 * 512 + 10 = 1034.
// The 2000 words written end at block 3, word 464, since 3 * 512 + 464 = 2000.
TEST_P(BothKinds, PositionTwoTenIsWord1034AndAskGivesItBack) {
  open(number(), FM_MODE_REPLACE);
  write_words(counting(2000));
  EXPECT_EQ(ask(), std::make_pair(3, 464));
  set(2, 10);
  EXPECT_EQ(ask(), std::make_pair(2, 10));
  EXPECT_EQ(read_words(1), std::vector<int32_t>{1034});
  // A word of more than a block is counted on from the block.
  set(0, 1034);
  EXPECT_EQ(read_words(1), std::vector<int32_t>{1034});
  EXPECT_EQ(ask(), std::make_pair(2, 11));

  const int32_t slot = kSlot, five = 5, one = 1, record = 3, length = 100;
  // The skips count in whole words. Five words lead from 11 to 16, one double takes two more, and
  // five bytes take two because a part of a word counts as a full one.
  fm_ftn_skip_words(&slot, &five);
  EXPECT_EQ(ask(), std::make_pair(2, 16));
  fm_ftn_skip_doubles(&slot, &one);
  EXPECT_EQ(ask(), std::make_pair(2, 18));
  fm_ftn_skip_bytes(&slot, &five);
  EXPECT_EQ(ask(), std::make_pair(2, 20));
  // Records are numbered from 1, so record 3 of length 100 starts after two others, at word 200.
  fm_ftn_set_record(&slot, &length, &record);  // word 200
  EXPECT_EQ(ask(), std::make_pair(0, 200));
  EXPECT_EQ(read_words(1), std::vector<int32_t>{200});
  expect_no_os_failure();
}

TEST_P(BothKinds, DataIsKeptAcrossCloseAndBytesTakeWholeWords) {
  const int32_t slot = kSlot, two = 2, five = 5;
  const double reals[2] = {1.5, -2.25e300};
  open(number(), FM_MODE_REPLACE);
  write_words({7, 8, 9});
  fm_ftn_write_bytes(&slot, &five, "hello");
  fm_ftn_write_doubles(&slot, &two, reals);
  // Three words, two for the five bytes and four for the two doubles make 9.
  EXPECT_EQ(ask(), std::make_pair(0, 9));
  close();
  EXPECT_EQ(fm_slot(kSlot), FM_SLOT_CLOSED);
  expect_no_os_failure();

  open(number(), FM_MODE_READ);
  EXPECT_EQ(read_words(3), (std::vector<int32_t>{7, 8, 9}));
  // Only the five bytes asked for are stored; the rest of the buffer keeps its bytes.
  char bytes[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  fm_ftn_read_bytes(&slot, &five, bytes);
  EXPECT_EQ(std::string(bytes, 8), "helloxxx");
  EXPECT_EQ(ask(), std::make_pair(0, 5));
  double back[2] = {};
  fm_ftn_read_doubles(&slot, &two, back);
  EXPECT_EQ(back[0], reals[0]);
  EXPECT_EQ(back[1], reals[1]);
  // The partial word was padded with zero bytes.
  set(0, 4);
  // The second word of "hello" holds 'o' in its lowest byte and zeros above, so as an integer it
  // equals the character.
  EXPECT_EQ(read_words(1), std::vector<int32_t>{'o'});
  expect_no_os_failure();
}

// A run lands where the slot stood when it began, however its words came: short runs that
// fill it and make it write itself out, and one longer than the run holds.
TEST_P(BothKinds, AGatheredRunLandsAtThePositionItStartedFrom) {
  open(number(), FM_MODE_REPLACE);
  write_words(counting(2000));
  set(2, 10);
  // The run begins at block 2, word 10, and the words below must land from there on although they
  // are written in several pieces.
  FM_word_run run{kSlot};
  const int32_t short_part = 3 * 3000;  // more than two runs' worth
  const int32_t longer = FM_word_run::CAPACITY + 1;
  const std::vector<int32_t> words = counting(short_part + longer, 100000);
  for (int32_t at = 0; at < short_part; at += 3) run.append(&words[static_cast<size_t>(at)], 3);
  // Turns a number of words written after word 1034 into a block and a word. After the 9000 of the
  // short runs it gives word 10034, which is block 19, word 306.
  const auto expected_end = [](int64_t words_after) {
    const int64_t word = 1034 + words_after;
    return std::make_pair(static_cast<int32_t>(word / 512), static_cast<int32_t>(word % 512));
  };
  // The run's own position counts the words it still holds, so it is right even before they are
  // written.
  const FM_position before_long = run.position();
  EXPECT_EQ(std::make_pair(before_long.block, before_long.word), expected_end(short_part));
  run.append(&words[static_cast<size_t>(short_part)], longer);
  // A part longer than the run can hold leaves nothing waiting in it, and the words gathered
  // before it must come first in the file.
  EXPECT_EQ(run.size(), 0);
  run.append_word(-1);
  // The last word is still in the run. Without the flush it would be missing from the file, and
  // the slot's position would be one word short.
  run.flush();
  EXPECT_EQ(ask(), expected_end(static_cast<int64_t>(words.size()) + 1));
  set(2, 10);
  std::vector<int32_t> expected = words;
  expected.push_back(-1);
  EXPECT_EQ(read_words(static_cast<int32_t>(expected.size())), expected);
  expect_no_os_failure();
}

// Only a work file's words can be read in place.
TEST_P(BothKinds, AViewIsAWorkFilesOwnWordsAndNothingOfAnOperatingSystemFile) {
  open(number(), FM_MODE_REPLACE);
  write_words(counting(1000));
  set(1, 0);
  const int32_t slot = kSlot;
  int32_t n = -1;
  // The view starts at the slot's position and does not move it. For an operating-system file the
  // result is null and the count 0, so callers must be ready to read in the usual way.
  const int32_t* words = fm_ftn_view_words(&slot, &n);
  if (number() == kOsFileNumber) {
    EXPECT_EQ(words, nullptr);
    EXPECT_EQ(n, 0);
  } else {
    ASSERT_NE(words, nullptr);
    // The view reaches to word 4096, the end of the page, and not to the end of the 1000 words
    // written. The count therefore does not tell how much data there is.
    EXPECT_EQ(n, 4096 - 512);
    EXPECT_EQ(words[0], 512);
  }
  EXPECT_EQ(ask(), std::make_pair(1, 0));
  expect_no_os_failure();
}

// ---- Work files ----

using WorkFileSlots = SlotFiles;

// Makes a work file with a given record layout and one recognisable first word, then closes it, so
// that a later opening can be seen to keep it or to start afresh. The name's length follows the
// other arguments, as in Fortran.
int32_t create_work_file(const char* name, int32_t integers, int32_t reals, int32_t first_word) {
  int32_t id = 0;
  const int32_t one = 1;
  wf_create_and_open(name, &integers, &reals, &id, static_cast<int32_t>(std::strlen(name)));
  wf_write_ints(&id, &one, &first_word);
  wf_close(&id);
  return id;
}

int32_t record_length_of(int32_t id) {
  int32_t length = 0, index = 0, offset = 0;
  wf_ask_record_position(&id, &length, &index, &offset);
  return length;
}

TEST_F(WorkFileSlots, NamedByTheNumberInSixColumnsAndOpenedWithOneBlockRecords) {
  const int32_t slot = 4, number = 16;
  int32_t id = 0;
  fm_ftn_find_work_file(&slot, &number, &id);
  // The number is set right in six columns, so 16 becomes four blanks and "16". A work file made
  // by other means must have exactly this name to be found.
  EXPECT_EQ(id, wf_find("    16", 6));
  EXPECT_EQ(fm_slot(slot), id);
  EXPECT_EQ(record_length_of(id), 512);
}

// A plain opening keeps a file whose records have any length but 0, while one with open_status
// keeps only records of 512 words among these cases. A renewed file has records of 512 words and
// reads as zeros.
TEST_F(WorkFileSlots, OpeningKeepsOrRenewsAnExistingFileByItsLayout) {
  struct Case {
    int32_t integers, reals;
    bool open_status;
    bool kept;
  };
  for (const Case& c : {Case{0, 0, false, false}, Case{100, 0, false, true}, Case{100, 0, true, false},
                        Case{512, 0, true, true}, Case{0, 50, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.integers << " ints, " << c.reals << " reals, open_status "
                                    << c.open_status);
    // Stopping the work files makes each round begin without the file of the round before, so the
    // layout met by the opening is the one just created.
    wf_stop();
    create_work_file("    37", c.integers, c.reals, 4711);
    int32_t result = kUntouched, combined = 0;
    const int32_t slot = kSlot, number = kWorkFileNumber, mode = FM_MODE_READ, r = 3;
    if (c.open_status) fm_ftn_open_status(&slot, &number, " ", &mode, &r, &combined, &result, 1);
    else fm_ftn_open(&slot, &number, " ", &mode, &result, 1);
    EXPECT_EQ(result, kUntouched);
    // A real takes two words, so 50 reals give a record of 100 words.
    EXPECT_EQ(record_length_of(fm_slot(kSlot)), c.kept ? c.integers + 2 * c.reals : 512);
    EXPECT_EQ(read_words(1), std::vector<int32_t>{c.kept ? 4711 : 0});
    if (c.open_status) {
      // The combined word packs two arguments: twice r plus the mode, here 6 plus the mode.
      EXPECT_EQ(combined, 2 * 3 + FM_MODE_READ);
    }
  }
}

TEST_F(WorkFileSlots, CloseGivesOneAndASecondOpeningFindsTheData) {
  EXPECT_EQ(open(kWorkFileNumber, FM_MODE_REPLACE), kUntouched);
  write_words(counting(5000, 1));
  // For a work file the close stores 1 in its result, whereas for an operating-system file it
  // leaves the result alone.
  EXPECT_EQ(close(), 1);
  EXPECT_EQ(fm_slot(kSlot), FM_SLOT_CLOSED);
  // The mode does not matter to a work file: replacing keeps its contents too.
  open(kWorkFileNumber, FM_MODE_REPLACE, 2);
  set(9, 0, 2);
  // Counting began at 1, so word 9 * 512 = 4608 holds 4609.
  EXPECT_EQ(read_words(2, 2), (std::vector<int32_t>{4609, 4610}));
}

// A fixed-record file fills its pages in the order they are first reached, so a position
// must come from the page's place in the file, not from the order it was added in.
TEST_F(WorkFileSlots, PositionsHoldWhenPagesAreReachedOutOfOrder) {
  open(kWorkFileNumber, FM_MODE_REPLACE);
  // Block 20 comes before blocks 1, 9 and 16, so pages are added in another order than they have
  // in the file. The 511 tests the last word of a block.
  const std::pair<int32_t, int32_t> places[] = {{20, 5}, {1, 0}, {9, 3}, {33, 511}, {16, 0}};
  for (const auto& [block, word] : places) {
    set(block, word);
    EXPECT_EQ(ask(), std::make_pair(block, word));
    // The value is built from the place, 20005 for block 20, word 5, so a word stored at a wrong
    // place would show in the second loop.
    write_words({block * 1000 + word});
    // One word further may be in the next block: after block 33, word 511 the slot stands at block
    // 34, word 0.
    EXPECT_EQ(ask(), std::make_pair(block + (word + 1) / 512, (word + 1) % 512));
  }
  for (const auto& [block, word] : places) {
    set(block, word);
    EXPECT_EQ(read_words(1), std::vector<int32_t>{block * 1000 + word});
  }
}

// A read past the end of a work file's last page fails as one past the end of an
// operating-system file: zeros and the end-of-file status; the next good read clears it.
TEST_F(WorkFileSlots, AReadPastTheEndReportsItAndLeavesZeros) {
  open(kWorkFileNumber, FM_MODE_REPLACE);
  write_words(counting(10, 1));
  set(7, 510);
  // Block 7, word 510 is word 4094, and the page ends at 4096. These two words were not written
  // but belong to the page, so they read as zeros with a good status; only the next read fails.
  EXPECT_EQ(read_words(2), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(read_words(3), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(status(), CFI_END_OF_FILE);
  set(0, 8);
  EXPECT_EQ(read_words(2), (std::vector<int32_t>{9, 10}));
  EXPECT_EQ(status(), 0);
  set(7, 511);
  const int32_t slot = kSlot, one = 1;
  // A double needs two words and only one is left before the end. No half value is delivered: the
  // 1.0 is replaced by 0.
  double real = 1.0;
  fm_ftn_read_doubles(&slot, &one, &real);
  EXPECT_EQ(real, 0.0);
  EXPECT_EQ(status(), CFI_END_OF_FILE);
}

TEST_F(WorkFileSlots, PositionsBeforeTheRunWideStateIsSetAreAnInternalError) {
  open(kWorkFileNumber, FM_MODE_REPLACE);
  // Parameters are numbered from 1, hence the subtraction. Positions are divided by this block
  // size, so a zero must raise error 65 and not reach the division. The array is shared, so
  // vant_init restores it for later tests.
  sys_parameters[SYS_PARAMETER_BLOCK_WORDS - 1] = 0;  // as before vant_init
  EXPECT_TRUE(catcher_.raises([] { ask(); }, 65));
  vant_init();
}

// ---- Operating-system files ----

using OsFileSlots = SlotFiles;

TEST_F(OsFileSlots, UndefinedOrOverlongVariableFailsTheOpen) {
  // Lengths of the variable's value; -1 leaves it undefined. The values name no file.
  for (const int32_t length : {-1, L_SPEC, L_SPEC + 1}) {
    SCOPED_TRACE(length);
    if (length < 0) {
      unsetenv("KORA_08_FILE");
    } else {
      // Letters and slashes alternate, so each part of the path is one character long and only the
      // length of the whole is tested. A value of exactly L_SPEC characters is accepted as a name
      // and fails because no such file exists.
      std::string value;
      while (static_cast<int32_t>(value.size()) < length) value += value.size() % 2 == 0 ? 'd' : '/';
      setenv("KORA_08_FILE", value.c_str(), 1);
    }
    const int32_t result = open(8, FM_MODE_READ, 13);
    EXPECT_LT(result, 0);
    EXPECT_EQ(result == CFI_FILESPEC_TOO_LONG, length > L_SPEC);
    EXPECT_EQ(fm_slot(13), FM_SLOT_CLOSED);
  }
}

TEST_F(OsFileSlots, OpeningReportsTheSizeInKilobytes) {
  // The size is cut to whole kilobytes: 5000 / 1024 gives 4 and 1023 gives 0. A result of 0 is
  // therefore a good opening of a small file, and only a negative one is a failure.
  for (const auto& [bytes, kilobytes] : {std::pair{5000, 4}, {1023, 0}, {0, 0}, {2048, 2}}) {
    write_file(os_path_, std::string(static_cast<size_t>(bytes), 'a'));
    EXPECT_EQ(open(kOsFileNumber, FM_MODE_READ), kilobytes) << bytes;
    close();
  }
}

TEST_F(OsFileSlots, PositionTwoTenIsByte4136) {
  write_file(os_path_, std::string(5000, '\0'));
  open(kOsFileNumber, FM_MODE_UPDATE);
  set(2, 10);
  int32_t byte_position = -1, file_status = 0;
  // For an operating-system file the slot holds the channel number, so the channel routines can be
  // called with it. Word 1034 times 4 bytes is 4136.
  fm1310a_(&fm_slot(kSlot), &byte_position, &file_status);
  EXPECT_EQ(byte_position, 4136);
  set(INT32_MAX, 0);
  // The block number is valid as an integer, but its byte offset does not fit in 32 bits, so the
  // request is refused and not wrapped to a low position.
  EXPECT_EQ(status(), CFI_PARAMETER_TOO_BIG);
}

// One word is written over a file of ten bytes and what is left tells the access. A plain replace
// empties the file first and leaves 4 bytes; through open_status the same mode keeps "456789"
// behind the word, as an update does.
TEST_F(OsFileSlots, ModesChooseTheAccess) {
  struct Case {
    bool open_status;
    int32_t mode;
    bool reading;
    std::string after_writing_one_word;  // empty: the open fails
  };
  const std::string before = "0123456789";
  const std::string word("\x41\x42\x43\x44", 4);
  const std::string updated = word + "456789";
  for (const Case& c :
       {Case{false, FM_MODE_READ, true, before}, Case{false, FM_MODE_REPLACE, false, word},
        Case{false, FM_MODE_UPDATE, false, updated}, Case{false, 7, false, ""},
        Case{true, FM_MODE_READ, true, before}, Case{true, FM_MODE_REPLACE, false, updated}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", open_status " << c.open_status);
    write_file(os_path_, before);
    int32_t result = kUntouched, combined = 0;
    const int32_t slot = kSlot, number = kOsFileNumber, r = 1;
    if (c.open_status) {
      fm_ftn_open_status(&slot, &number, " ", &c.mode, &r, &combined, &result, 1);
      EXPECT_EQ(combined, 2 + c.mode);
    } else {
      fm_ftn_open(&slot, &number, " ", &c.mode, &result, 1);
    }
    if (c.after_writing_one_word.empty()) {
      EXPECT_EQ(result, CFI_INVALID_OPEN_MODE);
      EXPECT_EQ(fm_slot(kSlot), FM_SLOT_CLOSED);
      continue;
    }
    // Stored low byte first, this word is the bytes 0x41 to 0x44 in rising order, the four
    // expected in the file.
    write_words({0x44434241});
    // The close leaves the result alone; a write refused on a file opened for reading shows
    // in the status word by the close at the latest.
    EXPECT_EQ(close(), kUntouched);
    EXPECT_EQ(status() < 0, c.reading);
    EXPECT_EQ(fm_slot(kSlot), FM_SLOT_CLOSED);
    EXPECT_EQ(read_file(os_path_), c.after_writing_one_word);
  }
}

TEST_F(OsFileSlots, OpeningASlotStillOpenKeepsItsChannel) {
  write_file(os_path_, std::string(3000, 'b'));
  EXPECT_EQ(open(kOsFileNumber, FM_MODE_READ), 2);
  // The second opening must give the same channel and leave the position at block 1; a fresh
  // channel would start again at 0. The result is still the size, 3000 bytes cut to 2 kilobytes.
  const int32_t channel = fm_slot(kSlot);
  set(1, 0);
  EXPECT_EQ(open(kOsFileNumber, FM_MODE_READ), 2);
  EXPECT_EQ(fm_slot(kSlot), channel);
  EXPECT_EQ(ask(), std::make_pair(1, 0));
}

// The definitions loader tells the end of its file by the status word.
TEST_F(OsFileSlots, AReadPastTheEndReportsItAndLeavesZeros) {
  const int32_t slot = kSlot, two = 2, five = 5;
  // Ten bytes are two whole words and half of a third. A read of three words fails as a whole, and
  // even the two that exist come back as zeros.
  write_file(os_path_, std::string("\x01\0\0\0\x02\0\0\0\x03\0", 10));
  open(kOsFileNumber, FM_MODE_READ);
  EXPECT_EQ(read_words(3), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(status(), CFI_END_OF_FILE);

  set(0, 0);
  // Moving the slot has already cleared the status, before any read succeeds.
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(read_words(2), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(status(), 0);
  char bytes[5] = {'x', 'x', 'x', 'x', 'x'};
  fm_ftn_read_bytes(&slot, &five, bytes);  // takes 8 bytes of the file, where 2 remain
  EXPECT_EQ(std::string(bytes, 5), std::string(5, '\0'));
  EXPECT_EQ(status(), CFI_END_OF_FILE);
  double reals[2] = {1.0, 1.0};
  // The failed read must clear both doubles, not only the first, so that a caller who misses the
  // status sees zeros and not old values.
  fm_ftn_read_doubles(&slot, &two, reals);
  EXPECT_EQ(reals[0], 0.0);
  EXPECT_EQ(reals[1], 0.0);
  EXPECT_EQ(status(), CFI_END_OF_FILE);
}

}  // namespace
