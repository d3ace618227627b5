// Writing, reading, rewriting and positioning records.
#include <memory>
#include <string>
#include <vector>

#include "services/vfm/vfm_fixture.h"

namespace {

// A table of (I, variable C) records i, "r<i>" repeated to vary their lengths.
int32_t table_of_records(int32_t count) {
  const int32_t table = create_table("IC");
  for (int32_t i = 0; i < count; ++i) {
    // The length runs from 0 to 39 and the letter from 'a' to 'z'. Record 2 is "cc", record 40 is
    // empty and record 41 is "p", so expect_record can work out the text from the number alone.
    const CMSG text = counted(std::string(static_cast<size_t>(i % 40), 'a' + i % 26));
    int32_t status = 1;
    vfmPutRec(&table, &status, {&i, &text});
    EXPECT_EQ(status, 0);
  }
  return table;
}

// Reads the next record of table_of_records and checks that it is number i.
void expect_record(int32_t table, int32_t i) {
  // The starting values are wrong on purpose: a read that stores nothing leaves -1 and 1 and fails
  // the checks.
  int32_t number = -1;
  CMSG text{};
  int32_t status = 1;
  vfmGetRec(&table, &status, {&number, &text});
  // A failed ASSERT leaves only this helper; the calling test goes on with its next statement.
  ASSERT_EQ(status, 0) << i;
  EXPECT_EQ(number, i);
  EXPECT_EQ(text_of(text), std::string(static_cast<size_t>(i % 40), 'a' + i % 26));
}

TEST_F(VfmTest, CountedStringsComeBackAsWritten) {
  // The search list's table: key "VSEA", four blanks, 0; one variable C field.
  int32_t key[3] = {0, 0, 0};
  // The key is three words, so the characters go in as raw bytes: four fill word 0, the blanks
  // fill word 1, and word 2 stays 0.
  std::memcpy(&key[0], "VSEA", 4);
  std::memcpy(&key[1], "    ", 4);
  const int32_t mode = VFM_MODE_ORDINARY;
  const CMSG format = counted("C");
  int32_t table = -1;
  vfmCreate(key, &mode, &format, &table);
  ASSERT_GE(table, 0);
  int32_t status = 1;
  for (const char* line : {"abc", "", "/usr/lib/velt"}) {
    const CMSG text = counted(line);
    vfmPutRec(&table, &status, {&text});
    EXPECT_EQ(status, 0);
  }
  vfmRewind(&table, &status);
  for (const char* line : {"abc", "", "/usr/lib/velt"}) {
    // The old text has 14 characters, more than each of the three lines, so a read that copied
    // characters but kept the old length would show, above all for the empty line.
    CMSG text = counted("stale contents");
    vfmGetRec(&table, &status, {&text});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text_of(text), line);
  }
  CMSG text{};
  vfmGetRec(&table, &status, {&text});
  EXPECT_EQ(status, CFI_END_OF_FILE);
}

TEST_F(VfmTest, RecordsAcrossManyChunksReadBackAndSeek) {
  constexpr int32_t kCount = 2000;
  const int32_t table = table_of_records(kCount);
  // Guards the test itself: with one chunk, the reads and seeks below would never cross from chunk
  // to chunk.
  EXPECT_NE(VFM__table(&table)->first_chunk, VFM__table(&table)->last_chunk);
  int32_t status = 1;
  vfmRewind(&table, &status);
  for (int32_t i = 0; i < kCount; ++i) expect_record(table, i);

  int32_t position[2] = {-1, -1};
  vfmTell(&table, position, &status);
  // The second word numbers records from 0. After 2000 reads it is 2000, one past the last record,
  // 1999.
  EXPECT_EQ(position[0], 0);
  EXPECT_EQ(position[1], kCount);

  // Forward from the current record, backward from the first, and to the end.
  for (int32_t target : {1500, 1700, 3, 0, 1999, 1024}) {
    const int32_t pair[2] = {0, target};
    vfmSeek(&table, pair, &status);
    ASSERT_EQ(status, 0);
    // The read moves on to target + 1, so the seek to 1700 starts from 1501 and the seek to 3 has
    // to go back from 1701.
    expect_record(table, target);
  }
  // The count itself is a valid target and stands behind the last record: the seek succeeds and
  // only the read after it reports the end. One more than the count fails in the seek.
  const int32_t end[2] = {0, kCount};
  vfmSeek(&table, end, &status);
  EXPECT_EQ(status, 0);
  int32_t number = 0;
  CMSG text{};
  vfmGetRec(&table, &status, {&number, &text});
  EXPECT_EQ(status, CFI_END_OF_FILE);
  for (const auto& beyond :
       std::vector<std::vector<int32_t>>{{0, kCount + 1}, {1, 0}, {0, -1}, {-1, 65535}}) {
    // The first word has to be 0 here: {1, 0} is refused although its second word alone would be
    // in range.
    vfmSeek(&table, beyond.data(), &status);
    EXPECT_EQ(status, CFI_END_OF_FILE) << beyond[0] << "," << beyond[1];
  }

  // Needed before appending, since a write at an existing record replaces that record. The new
  // record is number 2000, and 2000 % 40 is 0, so its text is empty.
  vfmToEnd(&table, &status);
  const int32_t last = kCount;
  const CMSG more = counted(std::string(static_cast<size_t>(last % 40), 'a' + last % 26));
  vfmPutRec(&table, &status, {&last, &more});
  const int32_t pair[2] = {0, kCount - 1};
  vfmSeek(&table, pair, &status);
  expect_record(table, kCount - 1);
  expect_record(table, kCount);
}

TEST_F(VfmTest, SeekingAnEmptyTablePositionsAtItsStart) {
  const int32_t table = create_table("I");
  const int32_t start[2] = {0, 0};
  int32_t status = 1;
  // Record 0 equals the count of an empty table, so this is the same case as seeking to the end of
  // a full one.
  vfmSeek(&table, start, &status);
  EXPECT_EQ(status, 0);
  vfmToEnd(&table, &status);
  const int32_t value = 4;
  vfmPutRec(&table, &status, {&value});
  vfmRewind(&table, &status);
  int32_t read = 0;
  vfmGetRec(&table, &status, {&read});
  EXPECT_EQ(read, 4);
}

TEST_F(VfmTest, RecordsUpTo1024WordsAreKeptAndLongerOnesRefused) {
  const int32_t table = create_table("V");
  std::vector<int32_t> longest(1023);  // a count word and 1022 words: 1024 with the length
  // A V field without a count in the format starts with a word that says how many words follow it.
  longest[0] = 1022;
  for (int32_t i = 1; i < 1023; ++i) longest[static_cast<size_t>(i)] = i * 7;
  int32_t status = 1;
  for (int r = 0; r < 3; ++r) {
    vfmPutRec(&table, &status, {longest.data()});
    ASSERT_EQ(status, 0);
  }
  std::vector<int32_t> too_long(1024);
  // One word more than above: 1 for the length, 1 for the count and 1023 for the data make 1025,
  // just over the limit.
  too_long[0] = 1023;
  vfmPutRec(&table, &status, {too_long.data()});
  EXPECT_EQ(status, CFI_PARAMETER_TOO_BIG);
  // The refused record must leave no trace: the count stays at the three stored before it.
  EXPECT_EQ(VFM__table(&table)->count, 3);

  vfmRewind(&table, &status);
  for (int r = 0; r < 3; ++r) {
    // The stored words are positive, so a -1 left in the buffer marks a word that the read did not
    // fill.
    std::vector<int32_t> read(1023, -1);
    vfmGetRec(&table, &status, {read.data()});
    ASSERT_EQ(status, 0);
    EXPECT_EQ(read, longest);
  }
  std::vector<int32_t> read(1023);
  vfmGetRec(&table, &status, {read.data()});
  EXPECT_EQ(status, CFI_END_OF_FILE);
}

TEST_F(VfmTest, BuffersAndLengthsFromTheCallerAreChecked) {
  const int32_t table = create_table("ICV");
  const int32_t number = 1;
  CMSG text = counted("x");
  const int32_t words[3] = {2, 10, 20};
  int32_t status = 0;
  // Three fields need three buffers. Here the list is one short, and in the next call it is long
  // enough but holds a null.
  vfmPutRec(&table, &status, {&number, &text});
  EXPECT_EQ(status, CFI_BAD_PARAMETER) << "a buffer missing";
  vfmPutRec(&table, &status, {&number, nullptr, words});
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  text.length = L_SPEC + 1;
  vfmPutRec(&table, &status, {&number, &text, words});
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  text.length = -1;
  vfmPutRec(&table, &status, {&number, &text, words});
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  // The length is put right again so that the next call has just one fault, the negative count of
  // the V field.
  text.length = 1;
  const int32_t negative[1] = {-3};
  vfmPutRec(&table, &status, {&number, &text, negative});
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  // None of the five refused calls may have stored a record, not even the fields that were valid.
  EXPECT_EQ(VFM__table(&table)->count, 0);

  vfmPutRec(&table, &status, {&number, &text, words});
  EXPECT_EQ(status, 0);
  vfmRewind(&table, &status);
  int32_t read_number = 0;
  vfmGetRec(&table, &status, {&read_number});
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  // A read refused for its buffers does not use up the record: the position stays at 0.
  EXPECT_EQ(VFM__table(&table)->current, 0);
}

TEST_F(VfmTest, FixedFieldsMoveExactlyTheirBytes) {
  const int32_t table = create_table("5A3C");
  // Heap buffers of the fields' exact sizes: the sanitizer sees any overrun.
  auto name = std::make_unique<char[]>(5);
  std::memcpy(name.get(), "VELTA", 5);
  auto counted_text = std::make_unique<char[]>(7);
  const int32_t two = 2;
  // A 3C field takes 4 bytes of count and 3 of text. The count says 2, yet the comparison at the
  // end covers all 7 bytes, so the unused third character has to come back too.
  std::memcpy(counted_text.get(), &two, 4);
  std::memcpy(counted_text.get() + 4, "ok!", 3);
  int32_t status = 1;
  vfmPutRec(&table, &status, {name.get(), counted_text.get()});
  ASSERT_EQ(status, 0);
  vfmRewind(&table, &status);
  auto name_out = std::make_unique<char[]>(5);
  auto text_out = std::make_unique<char[]>(7);
  vfmGetRec(&table, &status, {name_out.get(), text_out.get()});
  ASSERT_EQ(status, 0);
  EXPECT_EQ(std::string(name_out.get(), 5), "VELTA");
  EXPECT_EQ(std::memcmp(text_out.get(), counted_text.get(), 7), 0);
}

TEST_F(VfmTest, RewritingReplacesTheRecordJustRead) {
  const int32_t table = table_of_records(5);
  int32_t status = 0;
  const int32_t value = 99;
  const CMSG same = counted(std::string(2, 'z'));
  // Writing leaves the position at the end but no record read, so there is nothing to replace.
  vfmRewrite(&table, &status, {&value, &same});
  EXPECT_EQ(status, CFI_INVALID_REQUEST) << "nothing read yet";

  vfmRewind(&table, &status);
  expect_record(table, 0);
  expect_record(table, 1);
  expect_record(table, 2);  // two characters
  vfmRewrite(&table, &status, {&value, &same});
  EXPECT_EQ(status, 0);
  vfmRewrite(&table, &status, {&value, &same});
  EXPECT_EQ(status, CFI_INVALID_REQUEST) << "a write clears the record read";
  expect_record(table, 3);
  // Record 3 has three characters and a rewrite cannot change a record's length, so 20 are
  // refused. The next read still gives record 4, so the refusal does not move the position.
  const CMSG longer = counted(std::string(20, 'z'));
  vfmRewrite(&table, &status, {&value, &longer});
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  expect_record(table, 4);

  vfmRewind(&table, &status);
  for (int32_t i = 0; i < 2; ++i) expect_record(table, i);
  int32_t number = 0;
  CMSG text{};
  vfmGetRec(&table, &status, {&number, &text});
  EXPECT_EQ(number, 99);
  EXPECT_EQ(text_of(text), "zz");
  expect_record(table, 3);

  // Writing over a record of another length after positioning is refused too.
  const int32_t pair[2] = {0, 1};
  // Record 1 is "b", one character long. The 20 characters are refused, while another single
  // character fits.
  vfmSeek(&table, pair, &status);
  vfmPutRec(&table, &status, {&value, &longer});
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  const CMSG one = counted("b");
  vfmPutRec(&table, &status, {&value, &one});
  EXPECT_EQ(status, 0);
  // The last write replaced record 1 instead of adding a sixth.
  EXPECT_EQ(VFM__table(&table)->count, 5);
}

}  // namespace
