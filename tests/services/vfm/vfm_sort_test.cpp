// Indexing, sorting, comparing and searching records.
#include <algorithm>
#include <vector>

#include "services/vfm/vfm_fixture.h"

namespace {

// A table of format "IC" with the given numbers, each with the text "t<number>".
int32_t table_of(const std::vector<int32_t>& numbers) {
  const int32_t table = create_table("IC");
  for (int32_t n : numbers) {
    // The text repeats the number, so read_numbers can tell when a sort or an index has parted a
    // record's fields.
    const CMSG text = counted("t" + std::to_string(n));
    int32_t status = 1;
    vfmPutRec(&table, &status, {&n, &text});
    EXPECT_EQ(status, 0);
  }
  return table;
}

// Reads from the current position to the end of the table, so the caller positions it first. The
// table is left at its end.
std::vector<int32_t> read_numbers(int32_t table) {
  std::vector<int32_t> numbers;
  for (;;) {
    int32_t n = 0;
    CMSG text{};
    int32_t status = 0;
    vfmGetRec(&table, &status, {&n, &text});
    if (status != 0) {
      // Any other status would also stop the loop, and a broken read could then pass for a short
      // table.
      EXPECT_EQ(status, CFI_END_OF_FILE);
      return numbers;
    }
    EXPECT_EQ(text_of(text), "t" + std::to_string(n));
    numbers.push_back(n);
  }
}

TEST_F(VfmTest, SortingFollowsTheKeysAndRewinds) {
  // The duplicates test ties. The two extremes catch a comparison by subtraction, since INT32_MAX
  // - INT32_MIN does not fit in 32 bits.
  const std::vector<int32_t> numbers = {5, -3, INT32_MAX, 0, INT32_MIN, 5, 12, -3, 7};
  const int32_t table = table_of(numbers);
  int32_t status = 1;
  // A key list starts with the number of keys. Then come field numbers counted from 1, negative
  // for descending order, so {1, -1} sorts by field 1, largest first.
  const int32_t descending[2] = {1, -1};
  vfmSort(&table, descending, &status);
  ASSERT_EQ(status, 0);
  std::vector<int32_t> expected = numbers;
  // Sorting through reverse iterators gives descending order without a comparison function.
  std::sort(expected.rbegin(), expected.rend());
  EXPECT_EQ(read_numbers(table), expected);

  const int32_t ascending[2] = {1, 1};
  // The read above left the table at its end, so the full list read next depends on the sort
  // rewinding it.
  vfmSort(&table, ascending, &status);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(read_numbers(table), expected);
}

TEST_F(VfmTest, LaterKeysBreakTies) {
  const int32_t table = create_table("CI");
  const std::vector<std::pair<std::string, int32_t>> rows = {{"b", 2},  {"a", 9}, {"b", 1},
                                                             {"ab", 0}, {"a", 3}, {"", 4}};
  int32_t status = 1;
  for (const auto& [name, n] : rows) {
    const CMSG text = counted(name);
    vfmPutRec(&table, &status, {&text, &n});
  }
  // The C field comes first and has a fixed place; the I field after it has none.
  const int32_t bad_keys[3] = {2, 1, 2};
  // Two keys, field 1 and then field 2. Where the number lies depends on the length of the text
  // before it, so it cannot serve as a key.
  vfmSort(&table, bad_keys, &status);
  EXPECT_EQ(status, CFI_BAD_PARAMETER);

  // With the number first, both fields start at fixed places and either can be a key. The other id
  // keeps the first table from being replaced.
  const int32_t table2 = create_table("IC", 2);
  for (const auto& [name, n] : rows) {
    const CMSG text = counted(name);
    vfmPutRec(&table2, &status, {&n, &text});
  }
  // Two keys: field 2 ascending, then field 1 descending. The two "a" rows therefore come as 9, 3
  // and the "b" rows as 2, 1, while "ab" sorts after "a" because it is longer.
  const int32_t keys[3] = {2, 2, -1};
  vfmSort(&table2, keys, &status);
  ASSERT_EQ(status, 0);
  std::vector<std::pair<std::string, int32_t>> got;
  for (;;) {
    int32_t n = 0;
    CMSG text{};
    vfmGetRec(&table2, &status, {&n, &text});
    if (status != 0) break;
    got.emplace_back(text_of(text), n);
  }
  const std::vector<std::pair<std::string, int32_t>> expected = {{"", 4},   {"a", 9}, {"a", 3},
                                                                 {"ab", 0}, {"b", 2}, {"b", 1}};
  EXPECT_EQ(got, expected);
}

TEST_F(VfmTest, BadSortKeysAreRefused) {
  const int32_t table = table_of({1, 2});
  // Field 0 does not exist and 3 is beyond the two fields, in either direction. INT32_MIN has no
  // positive counterpart in 32 bits. The lists {-1} and {17} hold nothing but a bad key count, so
  // the count must be refused before a key is read.
  for (const std::vector<int32_t>& keys :
       std::vector<std::vector<int32_t>>{{1, 0}, {1, 3}, {1, -3}, {1, INT32_MIN}, {-1}, {17}}) {
    int32_t status = 0;
    vfmSort(&table, keys.data(), &status);
    EXPECT_EQ(status, CFI_BAD_PARAMETER) << keys[0] << " " << (keys.size() > 1 ? keys[1] : 0);
  }
}

TEST_F(VfmTest, RecordsAppendedAfterSortingFollowTheSortedOnes) {
  // Enough appended records to fill the overflow array and merge it into the index.
  const int32_t table = table_of({30, 10, 20});
  int32_t status = 1;
  const int32_t keys[2] = {1, 1};
  vfmSort(&table, keys, &status);
  // The sort rewound the table, so a write now would address the first record instead of
  // appending.
  vfmToEnd(&table, &status);
  std::vector<int32_t> expected = {10, 20, 30};
  for (int32_t n = 1000; n < 2300; ++n) {
    const CMSG text = counted("t" + std::to_string(n));
    vfmPutRec(&table, &status, {&n, &text});
    ASSERT_EQ(status, 0);
    expected.push_back(n);
  }
  // The sort needed an index for three records only, so a larger capacity shows that it grew
  // during the appends.
  EXPECT_GT(VFM__table(&table)->index_capacity, 3) << "the overflow was merged at least once";
  vfmRewind(&table, &status);
  EXPECT_EQ(read_numbers(table), expected);

  vfmIndex(&table, &status);
  EXPECT_EQ(status, 0);
  const int32_t pair[2] = {0, 2};
  vfmSeek(&table, pair, &status);
  const std::vector<int32_t> rest = read_numbers(table);
  ASSERT_FALSE(rest.empty());
  // In the order of writing, record 2 is 20; in sorted order it is 30. Getting 30 shows that seeks
  // count in sorted order and that vfmIndex did not undo the sort.
  EXPECT_EQ(rest.front(), 30);
}

TEST_F(VfmTest, AnIndexedSeekDoesNotMisplaceAppends) {
  const int32_t table = table_of({1, 2, 3});
  int32_t status = 1;
  vfmIndex(&table, &status);
  const int32_t first[2] = {0, 0};
  // Moves the position to the first record through the index, so that the seek to the end has to
  // set everything the append depends on. If something stayed behind, record 4 would land in the
  // wrong place.
  vfmSeek(&table, first, &status);
  const int32_t end[2] = {0, 3};
  vfmSeek(&table, end, &status);
  const int32_t four = 4;
  const CMSG text = counted("t4");
  vfmPutRec(&table, &status, {&four, &text});
  ASSERT_EQ(status, 0);
  vfmRewind(&table, &status);
  EXPECT_EQ(read_numbers(table), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(VfmTest, FindMakesTheFirstEqualRecordCurrent) {
  for (bool sorted : {false, true}) {
    SCOPED_TRACE(sorted);
    const int32_t table = table_of({4, 8, 15, 16, 23, 42});
    int32_t status = 1;
    if (sorted) {
      const int32_t keys[2] = {1, -1};
      vfmSort(&table, keys, &status);
    }
    // The value is laid out like a record: a length word, then the fields.
    const int32_t value[2] = {0, 16};
    const int32_t field = 1;
    int32_t result = -1;
    // The result is 1 when found and 0 when not, and otherwise an error status. The length word in
    // the value is 0 here and does not hinder the match.
    vfmFind(&table, &field, value, &result);
    EXPECT_EQ(result, 1);
    // Reading starts with the found record itself. In descending order the table is 42, 23, 16,
    // 15, 8, 4, so 16 is followed by the smaller numbers.
    const std::vector<int32_t> after =
        sorted ? std::vector<int32_t>{16, 15, 8, 4} : std::vector<int32_t>{16, 23, 42};
    EXPECT_EQ(read_numbers(table), after);
    const int32_t missing[2] = {0, 17};
    vfmFind(&table, &field, missing, &result);
    EXPECT_EQ(result, 0);
    const int32_t text_field = 2;  // variable, but at a fixed place
    const int32_t no_field = 3;
    // Laid out as an "IC" record: length word, number, count of characters, characters. Only the
    // words of the searched field matter, so the first two can stay 0.
    int32_t text_value[4] = {0, 0, 3, 0};
    std::memcpy(&text_value[3], "t23", 3);
    vfmFind(&table, &text_field, text_value, &result);
    EXPECT_EQ(result, 1);
    const std::vector<int32_t> from_found = read_numbers(table);
    ASSERT_FALSE(from_found.empty());
    EXPECT_EQ(from_found.front(), 23);
    vfmFind(&table, &no_field, value, &result);
    EXPECT_EQ(result, CFI_BAD_PARAMETER);
    int32_t delete_status = 1;
    vfmDelete(&table, &delete_status);
  }
}

// Builds two records of one field of format `format` and compares them by it.
int32_t compare_one(const char* format, const std::vector<int32_t>& a, const std::vector<int32_t>& b,
                    int32_t key = 1) {
  // The key is the same on each call, so the table is replaced in its slot and the many
  // comparisons do not use up the slots.
  const int32_t table = create_table(format, 50);
  const int32_t keys[2] = {1, key};
  int32_t status = 1;
  // vfmCompare is given no table. It uses the format and keys of the last sort, so an empty table
  // is sorted just to set them.
  vfmSort(&table, keys, &status);
  EXPECT_EQ(status, 0);
  // The length word counts itself: one data word gives a length of 2.
  std::vector<int32_t> ra = {static_cast<int32_t>(a.size()) + 1};
  std::vector<int32_t> rb = {static_cast<int32_t>(b.size()) + 1};
  ra.insert(ra.end(), a.begin(), a.end());
  rb.insert(rb.end(), b.begin(), b.end());
  return vfmCompare(ra.data(), rb.data());
}

// Packs four characters into a word in memory order. Four bytes are read whatever the text, which
// is why shorter texts are padded with \0.
int32_t text_word(const char* four) {
  int32_t word;
  std::memcpy(&word, four, 4);
  return word;
}

TEST_F(VfmTest, FieldsCompareByTheirTypes) {
  const int32_t all_ones = -1;  // 0xFFFFFFFF unsigned
  EXPECT_LT(compare_one("I", {INT32_MIN}, {INT32_MAX}), 0);
  EXPECT_GT(compare_one("I", {INT32_MAX}, {INT32_MIN}), 0);
  EXPECT_GT(compare_one("I", {INT32_MIN}, {INT32_MAX}, -1), 0);
  EXPECT_EQ(compare_one("2J", {1, 2}, {1, 2}), 0);
  // U and E order the word as unsigned; as a signed number all_ones would be -1 and sort below 1.
  EXPECT_EQ(compare_one("U", {all_ones}, {1}), 1);
  EXPECT_EQ(compare_one("E", {1}, {all_ones}), -1);
  // A logical field orders both ways, so that equal means equal.
  EXPECT_EQ(compare_one("L", {0}, {1}), -1);
  EXPECT_EQ(compare_one("L", {1}, {0}), 1);
  // The whole of a character field counts, not only its first bytes.
  EXPECT_LT(compare_one("8A", {text_word("ABCD"), text_word("EFGH")},
                        {text_word("ABCD"), text_word("EFGZ")}),
            0);
  // The words differ and the result is still 0: the contents of this V field do not decide the
  // order.
  EXPECT_EQ(compare_one("3V", {1, 2, 3}, {4, 5, 6}), 0);

  double x = 1.5;
  double y = -2.0;
  std::vector<int32_t> rx(2);
  std::vector<int32_t> ry(2);
  std::memcpy(rx.data(), &x, 8);
  std::memcpy(ry.data(), &y, 8);
  EXPECT_EQ(compare_one("R", rx, ry), 1);
  EXPECT_EQ(compare_one("R", ry, rx), -1);

  // Counted texts: the common characters, then the lengths.
  EXPECT_LT(compare_one("8C", {2, text_word("ab\0\0"), 0}, {3, text_word("abc\0"), 0}), 0);
  // The first character decides: "b" is greater than "abc" although it is shorter.
  EXPECT_GT(compare_one("C", {1, text_word("b\0\0\0")}, {3, text_word("abc\0")}), 0);
  // A length word beyond the field's room reads no further than the field.
  EXPECT_EQ(compare_one("4C", {1000, text_word("abcd")}, {4, text_word("abcd")}), 0);
}

TEST_F(VfmTest, SortingManyEqualAndMixedRecordsStaysQuick) {
  std::vector<int32_t> numbers;
  // Every third number is 7, which makes 6667 equal keys, a hard case for a sort that splits ties
  // badly. The largest product, 19999 * 7919, still fits in 32 bits.
  for (int32_t i = 0; i < 20000; ++i) numbers.push_back(i % 3 == 0 ? 7 : (i * 7919) % 1000);
  const int32_t table = table_of(numbers);
  int32_t status = 1;
  const int32_t keys[2] = {1, 1};
  vfmSort(&table, keys, &status);
  ASSERT_EQ(status, 0);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(read_numbers(table), numbers);
}

}  // namespace
