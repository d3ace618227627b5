// Work files: paging, positions, fixed records, the life cycle and the raised errors.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "core/mem/sm.h"
#include "services/wf/wf.h"
#include "support/raise_catcher.h"

namespace {

class WorkFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    SM_init_module();
    // Also stops before the test, so that no file is left over and ids start at 1; the error texts
    // checked in RaisedErrors name files 1 and 2.
    wf_stop();
  }
  void TearDown() override { wf_stop(); }

  // With both counts 0 the file has records of variable length; otherwise each record has that
  // many integers and reals. The names carry their length separately.
  static int32_t create_open(const char* name, int32_t integers = 0, int32_t reals = 0) {
    int32_t id = 0;
    wf_create_and_open(name, &integers, &reals, &id, static_cast<int32_t>(std::strlen(name)));
    return id;
  }
  static std::vector<int32_t> counting(int32_t n, int32_t from = 1) {
    std::vector<int32_t> words(static_cast<size_t>(n));
    std::iota(words.begin(), words.end(), from);
    return words;
  }
  static void write(int32_t id, const std::vector<int32_t>& words) {
    const int32_t n = static_cast<int32_t>(words.size());
    wf_write_ints(&id, &n, words.data());
  }
  static std::vector<int32_t> read(int32_t id, int32_t n) {
    // Filled with -1 so that words the read does not store can be told from stored ones and from
    // cleared pages.
    std::vector<int32_t> words(static_cast<size_t>(n), -1);
    wf_read_ints(&id, &n, words.data());
    return words;
  }
  static wf_pointer tell(int32_t id) {
    wf_pointer position{};
    wf_tell(&id, &position);
    return position;
  }
  static int32_t offset_of(const wf_pointer& p) {
    // The offset is in the upper 16 bits and the file id in the lower 16: 59244545 is offset 904
    // in file 1. The unsigned cast keeps a sign bit from being shifted down into the offset.
    return static_cast<int32_t>(static_cast<uint32_t>(p.offset_and_id) >> 16);
  }
  // Besides reporting the place, this leaves the file positioned at the record; several tests read
  // or write there next.
  static void record_position(int32_t id, int32_t record, int32_t* index, int32_t* offset) {
    int32_t length = 0;
    wf_seek_record(&id, &record);
    wf_ask_record_position(&id, &length, index, offset);
  }
};

TEST_F(WorkFiles, VariableRecordsPageEvery4096Words) {
  struct Case {
    int32_t words, page, offset;
  };
  // 5000 words fill page 1 and 904 words of page 2. A write that ends exactly on a page boundary
  // already stands on the next page, so 4096 gives page 2, offset 0, while 4095 stays on page 1.
  for (const Case& c : {Case{5000, 2, 904}, Case{4096, 2, 0}, Case{4095, 1, 4095}, Case{8192, 3, 0}}) {
    // The name is the same on each pass: creating it again discards the old data, so each case
    // starts with an empty file.
    const int32_t id = create_open("VAR");
    const auto data = counting(c.words);
    write(id, data);
    const wf_pointer end = tell(id);
    EXPECT_EQ(end.page, c.page) << c.words;
    EXPECT_EQ(offset_of(end), c.offset) << c.words;
    EXPECT_EQ(end.offset_and_id & 0xFFFF, id);
    wf_rewind(&id);
    EXPECT_EQ(read(id, c.words), data) << c.words;
  }
}

TEST_F(WorkFiles, TellAndSeekReturnToAPosition) {
  const int32_t id = create_open("FOREF ");
  write(id, counting(5000));
  int32_t skip = 3000;
  wf_rewind(&id);
  wf_skip_words(&id, &skip);  // into the second page
  const wf_pointer mark = tell(id);
  wf_rewind(&id);
  wf_seek(&id, &mark);
  // The words hold 1, 2, 3 and so on, so the word after 3000 skipped ones is 3001.
  EXPECT_EQ(read(id, 3), (std::vector<int32_t>{3001, 3002, 3003}));
  wf_rewind(&id);
  skip = 5000;
  wf_skip_words(&id, &skip);
  const wf_pointer second = tell(id);
  wf_rewind(&id);
  // This mark is on page 2 and the rewind went back to page 1, so the seek has to change pages as
  // well as the offset.
  wf_seek(&id, &second);
  EXPECT_EQ(tell(id).page, 2);
  EXPECT_EQ(offset_of(tell(id)), 904);
}

TEST_F(WorkFiles, SkipToAPageEndStopsThereAndTheTransferMovesOn) {
  const int32_t id = create_open("SKIP");
  const int32_t n = 4096;
  wf_skip_words(&id, &n);
  // Unlike a write, a skip that ends on the boundary stays on the old page at offset 4096. Both
  // forms name the same word, and code that compares positions has to expect either.
  EXPECT_EQ(tell(id).page, 1);
  EXPECT_EQ(offset_of(tell(id)), 4096);
  // The write moves to page 2 before storing, so 7 is its first word and the offset becomes 1.
  write(id, {7});
  EXPECT_EQ(tell(id).page, 2);
  EXPECT_EQ(offset_of(tell(id)), 1);
}

// A view shows the words up to the page's end where they lie; at a page's end it shows the
// next page, at the end of the last page nothing, and it never moves the position itself.
TEST_F(WorkFiles, AViewShowsTheRestOfThePageInPlace) {
  // Runs once with variable records and once with fixed records of 512 integers, since both kinds
  // have to behave alike at page ends.
  for (const int32_t integers : {0, 512}) {
    SCOPED_TRACE(integers);
    const int32_t id = create_open("VIEW", integers);
    write(id, counting(5000));
    wf_rewind(&id);
    int32_t skip = 4000;
    wf_skip_words(&id, &skip);
    int32_t n = 0;
    const int32_t* words = wf_view_words(&id, &n);
    // 4096 - 4000 = 96 words are left on the page, and the first of them holds 4001.
    EXPECT_EQ(n, 96);
    EXPECT_EQ(words[0], 4001);
    EXPECT_EQ(offset_of(tell(id)), 4000);
    wf_skip_words(&id, &n);
    // The skip ended at page 1, offset 4096. The view turns to the next page, and the position
    // then reads page 2, offset 0, which is the same word.
    words = wf_view_words(&id, &n);
    EXPECT_EQ(n, 4096);
    EXPECT_EQ(words[0], 4097);
    EXPECT_EQ(tell(id).page, 2);
    EXPECT_EQ(offset_of(tell(id)), 0);
    wf_skip_words(&id, &n);
    wf_view_words(&id, &n);
    // The position is at the end of the last page, so no words are left and the view does not
    // create a page.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(offset_of(tell(id)), 4096);
    wf_close_and_delete(&id);
  }
}

// The end of a work file is the end of its last page: a read reaching it stays there, a
// read past it is an internal error that reads nothing, and a write goes on into a new page.
TEST_F(WorkFiles, ReadingStopsAtTheEndOfTheLastPage) {
  RaiseCatcher catcher;
  for (const int32_t integers : {0, 512}) {
    SCOPED_TRACE(integers);
    const int32_t id = create_open("END", integers);
    write(id, counting(100));
    wf_rewind(&id);
    // Only 100 words were written, but the whole page can be read; word 99 of the buffer is the
    // last one written.
    EXPECT_EQ(read(id, 4096)[99], 100);
    EXPECT_EQ(offset_of(tell(id)), 4096);
    std::vector<int32_t> word{-1};
    const int32_t one = 1;
    EXPECT_TRUE(catcher.raises([&] { wf_read_ints(&id, &one, word.data()); }, 65));
    EXPECT_EQ(word[0], -1);
    EXPECT_EQ(offset_of(tell(id)), 4096);
    wf_rewind(&id);
    // One word more than the page holds. The length has to be checked before copying starts: the
    // buffer keeps its -1 and the position stays at the start.
    const int32_t beyond = 4097;
    std::vector<int32_t> words(beyond, -1);
    EXPECT_TRUE(catcher.raises([&] { wf_read_ints(&id, &beyond, words.data()); }, 65));
    EXPECT_EQ(words[0], -1);
    EXPECT_EQ(tell(id).page, 1);
    EXPECT_EQ(offset_of(tell(id)), 0);
    // Nothing is read and the buffer is zeroed for a reader that handles the end itself.
    EXPECT_FALSE(wf_read_before_end(&id, int64_t{beyond} * 4, words.data()));
    EXPECT_EQ(words, std::vector<int32_t>(beyond, 0));
    // The length is in bytes here, so 8 means two words. Getting 2 in the second shows that the
    // refused call left the position at the start.
    EXPECT_TRUE(wf_read_before_end(&id, 8, words.data()));
    EXPECT_EQ(words[1], 2);
    // With the two words just read this makes 4096, the page's end, so the next write has to open
    // page 2 and leaves offset 2.
    int32_t skip = 4094;
    wf_skip_words(&id, &skip);
    write(id, {7, 8});
    EXPECT_EQ(tell(id).page, 2);
    EXPECT_EQ(offset_of(tell(id)), 2);
    wf_close_and_delete(&id);
  }
}

TEST_F(WorkFiles, FixedRecordsAddressPagesByRecordNumber) {
  const int32_t id = create_open("BLOCKS", 512);
  int32_t index = -1, offset = -1;
  // Records count from 1 and pages from 0. With 512 words to a record, 8 fit on a page, so record
  // 9 starts at 8 * 512 = 4096, the first word of page index 1. Record 3 starts at 2 * 512 = 1024.
  record_position(id, 9, &index, &offset);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(offset, 0);
  record_position(id, 3, &index, &offset);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(offset, 1024);
}

TEST_F(WorkFiles, RecordStraddlingTwoPages) {
  const int32_t id = create_open("MIXED", 3, 2);
  int32_t index = -1, offset = -1;
  // A record is 3 integers and 2 reals of two words each, 7 words in all. Record 586 starts at 585
  // * 7 = 4095, so its first word ends one page and the other six begin the next.
  record_position(id, 586, &index, &offset);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(offset, 4095);

  const int32_t record = 586, ints[3] = {11, 12, 13};
  const double reals[2] = {1.5, -2.25};
  wf_write_record(&id, &record, ints, reals);
  int32_t ints_back[3] = {};
  double reals_back[2] = {};
  wf_read_record(&id, &record, ints_back, reals_back);
  EXPECT_EQ(std::vector<int32_t>(ints_back, ints_back + 3), std::vector<int32_t>(ints, ints + 3));
  EXPECT_EQ(reals_back[0], 1.5);
  EXPECT_EQ(reals_back[1], -2.25);

  // Words in a record count from 1, so word 2 is the second integer. It is the first word on the
  // second page, so the write also has to find the page after the one where the record starts.
  const int32_t word = 2, n = 1, replacement = 99;
  wf_write_in_record(&id, &record, &word, &n, &replacement);
  wf_read_record(&id, &record, ints_back, reals_back);
  EXPECT_EQ(ints_back[1], 99);
}

TEST_F(WorkFiles, FarRecordSeekGrowsThePageTable) {
  const int32_t id = create_open("FAR", 512);
  const int32_t far = 5000;  // page index 624, beyond the first 256 slots
  int32_t index = -1, offset = -1;
  // The record starts at 4999 * 512 = 2559488 words, which is page index 624, offset 3584.
  record_position(id, far, &index, &offset);
  EXPECT_EQ(index, 624);
  const auto data = counting(512, 100);
  write(id, data);

  // New pages are cleared: an unwritten record in a fresh page reads as zeros.
  record_position(id, 4000, &index, &offset);
  EXPECT_EQ(read(id, 512), std::vector<int32_t>(512, 0));

  // A position told in the far record leads back to it.
  int32_t skip = 10;
  record_position(id, far, &index, &offset);
  wf_skip_in_record(&id, &skip);
  const wf_pointer mark = tell(id);
  wf_rewind(&id);
  wf_seek(&id, &mark);
  // The record holds 100, 101 and so on, so 10 words in comes 110.
  EXPECT_EQ(read(id, 2), (std::vector<int32_t>{110, 111}));
}

TEST_F(WorkFiles, CharactersUseWholeWordsButOnlyTheirBytes) {
  const int32_t id = create_open("CHARS");
  const int32_t five = 5;
  wf_write_chars(&id, &five, "ABCDE");
  // Five characters take two words, the second holding only the "E".
  EXPECT_EQ(offset_of(tell(id)), 2);
  wf_rewind(&id);
  char back[6] = "-----";
  wf_read_chars(&id, &five, back);
  EXPECT_STREQ(back, "ABCDE");
  wf_rewind(&id);
  // On a little-endian machine the "E" is the low byte of the second word; the mask looks at the
  // other three.
  EXPECT_EQ(read(id, 2)[1] & 0xFFFFFF00, 0);  // padding bytes are zero
}

TEST_F(WorkFiles, ReopeningKeepsTheDataAndRewinds) {
  const int32_t id = create_open("KEEP");
  write(id, counting(10));
  wf_close(&id);
  int32_t again = 0;
  wf_open("KEEP", &again, 4);
  EXPECT_EQ(again, id);
  // The write had left the position behind the ten words, so reading them needs the rewind done by
  // the open.
  EXPECT_EQ(read(id, 10), counting(10));
  wf_open("KEEP", &again, 4);  // already open: only rewinds
  EXPECT_EQ(read(id, 3), counting(3));
}

TEST_F(WorkFiles, IdIsReusedCleanlyAfterDelete) {
  const int32_t first = create_open("FIRST");
  const int32_t second = create_open("SECOND");
  // More than one page, so the deletion has a second page to give up, and the file that takes over
  // the id must start on a cleared first page.
  write(first, counting(5000));
  wf_delete("FIRST", 5);
  EXPECT_EQ(wf_exists("FIRST", 5), 0);
  EXPECT_EQ(wf_find("      ", 6), 0);  // a deleted entry's blank name is no file

  const int32_t third = create_open("THIRD");
  EXPECT_EQ(third, first);
  EXPECT_EQ(tell(third).page, 1);
  EXPECT_EQ(read(third, 4), std::vector<int32_t>(4, 0));
  EXPECT_EQ(wf_find("SECOND", 6), second);
}

TEST_F(WorkFiles, OpenOrCreateAndCloseAndDelete) {
  const int32_t zero = 0;
  int32_t id = 0, created = -1;
  wf_open_or_create("SYMTBL", &zero, &zero, &id, &created, 6);
  EXPECT_EQ(created, 1);
  write(id, counting(3));
  int32_t again = 0;
  // The name exists, so the counts create nothing: the data stays, the position goes back to the
  // start and created becomes 0.
  wf_open_or_create("SYMTBL", &zero, &zero, &again, &created, 6);
  EXPECT_EQ(created, 0);
  EXPECT_EQ(again, id);
  EXPECT_EQ(read(id, 3), counting(3));
  wf_close_and_delete(&id);
  EXPECT_EQ(wf_exists("SYMTBL", 6), 0);
}

TEST_F(WorkFiles, CreatingAnExistingNameDiscardsItsData) {
  const int32_t id = create_open("SAME");
  write(id, counting(4));
  // Unlike wf_open_or_create, this replaces the file, so the four words read as zeros.
  const int32_t again = create_open("SAME");
  EXPECT_EQ(read(again, 4), std::vector<int32_t>(4, 0));
  EXPECT_EQ(wf_find("SAME", 4), again);
}

TEST_F(WorkFiles, NamesCountSixCharactersAndRename) {
  // The length passed is 8, but the name is kept as "LONGNA". A lookup compares the whole name, so
  // the shorter "LONG" does not match.
  const int32_t id = create_open("LONGNAME", 0, 0);
  EXPECT_EQ(wf_find("LONGNA", 6), id);
  EXPECT_EQ(wf_find("LONG", 4), 0);
  int32_t status = -1;
  wf_rename("LONGNA", "OTHER", &status, 6, 5);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(wf_find("OTHER", 5), id);
  create_open("TAKEN");
  // A name in use is refused with status 1 and no error is raised, so the caller has to look at
  // the status.
  wf_rename("OTHER", "TAKEN", &status, 5, 5);
  EXPECT_EQ(status, 1);
}

TEST_F(WorkFiles, ClearStartsTheFileAgain) {
  const int32_t id = create_open("CLEAR", 512);
  int32_t index = 0, offset = 0;
  // Record 100 starts at 99 * 512 = 50688, on page index 12. The clear therefore has to empty
  // pages far behind the first one.
  record_position(id, 100, &index, &offset);
  write(id, counting(512));
  const int32_t mode = 0;
  wf_clear(&id, &mode);
  EXPECT_EQ(tell(id).page, 1);
  record_position(id, 100, &index, &offset);
  EXPECT_EQ(read(id, 4), std::vector<int32_t>(4, 0));
}

// A reader that goes through a fixed-record file once gives back the pages behind it: their
// memory returns to the storage manager and the words at and after the position stay. A
// place given back reads as past the end when it is reached again (by a rewind or a record
// seek back), never as zeros; a write there gets a new cleared page.
TEST_F(WorkFiles, PagesBehindThePositionAreGivenBack) {
  const auto persistent_bytes = [] {
    SM_statistics statistics{};
    SM_ask_statistics(&statistics);
    return int64_t{statistics.persistent_bytes_in_use};
  };
  const int32_t id = create_open("ONCE", 512);
  const auto data = counting(3 * WF_PAGE_WORDS);
  write(id, data);
  const int64_t written = persistent_bytes();
  int32_t index = 0, offset = 0;
  record_position(id, 18, &index, &offset);  // word 8704, on the third page
  wf_release_pages_behind(&id);
  const int64_t page_bytes = written - persistent_bytes();
  EXPECT_GE(page_bytes, 2 * 4 * WF_PAGE_WORDS);
  EXPECT_EQ(read(id, 8), std::vector<int32_t>(data.begin() + 8704, data.begin() + 8712));

  RaiseCatcher catcher;
  const int32_t one = 1, many = 8;
  std::vector<int32_t> words(8);
  const auto given_back_read = [&](int32_t record, const int32_t& n) {
    record_position(id, record, &index, &offset);
    return catcher.raises([&] { wf_read_ints(&id, &n, words.data()); }, 65);
  };
  for (int32_t record : {1, 9}) {  // the first page, and one behind another given back
    EXPECT_TRUE(given_back_read(record, one)) << record;
    EXPECT_TRUE(given_back_read(record, many)) << record;
    EXPECT_FALSE(wf_read_before_end(&id, 4, words.data())) << record;
    int32_t n = -1;
    wf_view_words(&id, &n);
    EXPECT_EQ(n, 0) << record;
  }
  wf_rewind(&id);
  EXPECT_EQ(tell(id).page, 1);
  write(id, counting(4, 500));
  wf_rewind(&id);
  EXPECT_EQ(read(id, 4), counting(4, 500));
  // From the page written again into the second page, which is still given back.
  int32_t skip = WF_PAGE_WORDS - 8;
  wf_skip_words(&id, &skip);
  const int32_t across = 16;
  std::vector<int32_t> long_read(16);
  EXPECT_TRUE(catcher.raises([&] { wf_read_ints(&id, &across, long_read.data()); }, 65));
  record_position(id, 18, &index, &offset);
  wf_release_pages_behind(&id);
  EXPECT_EQ(persistent_bytes(), written - page_bytes);
  EXPECT_EQ(read(id, 8), std::vector<int32_t>(data.begin() + 8704, data.begin() + 8712));

  const int32_t variable = create_open("CHAIN");
  EXPECT_TRUE(catcher.raises([&] { wf_release_pages_behind(&variable); }, 65));
}

TEST_F(WorkFiles, RaisedErrors) {
  RaiseCatcher catcher;
  const int32_t a = create_open("A");
  const int32_t b = create_open("B");
  const int32_t one = 1;
  int32_t id = 0, value = 0;

  EXPECT_TRUE(catcher.raises([&] { wf_open("NOSUCH", &id, 6); }, 880002, "File not opened: NOSUCH"));
  EXPECT_EQ(id, 0);

  const wf_pointer of_a = tell(a);
  // A position carries its file's id, so one taken in file 1 is refused in file 2 instead of
  // leading to an unrelated place.
  EXPECT_TRUE(catcher.raises([&] { wf_seek(&b, &of_a); }, 880004,
                             "Invalid pointer:\n\tptr shows fileid = 1\n\targument shows fileid = 2"));
  const wf_pointer missing{5, a};
  EXPECT_TRUE(catcher.raises([&] { wf_seek(&a, &missing); }, 880004));
  EXPECT_EQ(tell(a).page, 1);  // a failed seek leaves the position

  // Ids run from 1 to WF_MAX_FILES, which is 99: 0 and 100 are just outside.
  for (int32_t bad : {0, 100, -1})
    EXPECT_TRUE(catcher.raises([&] { wf_read_ints(&bad, &one, &value); }, 880006,
                               "Invalid file id " + std::to_string(bad)));
  // The id is still in range but has no file now, and it raises the same error as a number out of
  // range.
  wf_delete("B", 1);
  EXPECT_TRUE(catcher.raises([&] { wf_write_ints(&b, &one, &value); }, 880006));

  const int32_t zero = 0, ints = 4;
  // Creating does not open the file. It already has an id and can be found, but seeking and
  // reading raise an error of their own, distinct from the one for a bad id.
  wf_create("CLOSED", &ints, &zero, 6);
  const int32_t closed = wf_find("CLOSED", 6);
  EXPECT_TRUE(catcher.raises([&] { wf_seek_record(&closed, &one); }, 880007,
                             "File " + std::to_string(closed) + " is not open"));
  EXPECT_TRUE(catcher.raises([&] { wf_read_ints(&closed, &one, &value); }, 880007));
}

TEST_F(WorkFiles, HundredthCreateFails) {
  RaiseCatcher catcher;
  const int32_t zero = 0;
  // Fills the whole table. The names differ from one another, as a repeated one would replace its
  // file and leave a place free.
  for (int32_t i = 1; i <= WF_MAX_FILES; ++i) {
    const std::string name = "F" + std::to_string(i);
    wf_create(name.c_str(), &zero, &zero, static_cast<int32_t>(name.size()));
  }
  EXPECT_TRUE(
      catcher.raises([&] { wf_create("EXTRA", &zero, &zero, 5); }, 880001, "File not created: EXTRA"));
  // The failed create must not leave its name behind in the table.
  EXPECT_EQ(wf_exists("EXTRA", 5), 0);
  EXPECT_EQ(wf_find("F99", 3), WF_MAX_FILES);
}

TEST_F(WorkFiles, StatisticsGoToTheSystemLog) {
  RaiseCatcher catcher;
  // Nothing is written, yet the log reports one page: a new file has its first page from the
  // start.
  create_open("STATS", 2, 1);
  wf_print_statistics("after create");
  const std::string log = catcher.log();
  EXPECT_NE(log.find("wf_print_statistics: after create\n"), std::string::npos) << log;
  EXPECT_NE(log.find("(STATS)  (open)  using  1 pages"), std::string::npos) << log;
  EXPECT_NE(log.find("fixed length records (2 ints, 1 reals)"), std::string::npos) << log;
}

}  // namespace
