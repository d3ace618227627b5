// Walking tables: iteration with a callback, sorted iteration, the one-by-one walk
// and the points within a ball.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/hash/rt_hash_fixture.h"

namespace {

// Collects what a walk delivers; keys[i] and data[i] belong to the same visit. The default limit
// is too large to be reached, so a walk runs to its end unless a test lowers it.
struct Visits {
  std::vector<std::string> keys;
  std::vector<int32_t> data;
  size_t stop_after = SIZE_MAX;
};

// Returns 0 to stop the iteration and 1 to continue. The entry is recorded before the limit is
// tested, so stop_after = 3 gives exactly three visits, the third being the one that stops.
int visit(RT_HASH_table*, const void* key, const void* data, void* user_value) {
  auto* visits = static_cast<Visits*>(user_value);
  visits->keys.emplace_back(static_cast<const char*>(key));
  visits->data.push_back(*static_cast<const int32_t*>(data));
  return visits->keys.size() >= visits->stop_after ? 0 : 1;
}

int compare_strings(const void* a, const void* b) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

const std::vector<std::string> kWords = {"pear", "apple", "fig", "kiwi", "date", "lime", "plum"};

// Stores each word with its index in kWords as data, so a test can check that key and data stay
// paired. 6 keys at 2 comparisons make 3 slots, so the seven words must share chains. The caller
// deletes the table.
RT_HASH_table* table_of_words(RT_HASH_comparator_fn comparator) {
  RT_HASH_table* table =
      RT_HASH_create_table(RT_HASH_KEY_STRING, RT_HASH_DATA_INTEGER, comparator, nullptr, nullptr, 6, 2);
  for (size_t i = 0; i < kWords.size(); ++i) {
    const auto data = static_cast<int32_t>(i);
    RT_HASH_add_key(table, kWords[i].c_str(), &data);
  }
  return table;
}

TEST_F(RtHashTest, IterationVisitsEveryEntryUntilTheCallbackStops) {
  RT_HASH_table* table = table_of_words(nullptr);
  Visits all;
  RT_HASH_iterate_table(table, visit, &all);
  // Multisets ignore the slot order but still show an entry visited twice.
  EXPECT_EQ(std::multiset<std::string>(all.keys.begin(), all.keys.end()),
            std::multiset<std::string>(kWords.begin(), kWords.end()));
  for (size_t i = 0; i < all.keys.size(); ++i) {
    EXPECT_EQ(kWords[static_cast<size_t>(all.data[i])], all.keys[i]);
  }

  Visits some;
  some.stop_after = 3;
  RT_HASH_iterate_table(table, visit, &some);
  EXPECT_EQ(some.keys.size(), 3u);
  RT_HASH_delete_table(table);
}

TEST_F(RtHashTest, SortedIterationFollowsTheComparator) {
  RT_HASH_table* table = table_of_words(compare_strings);
  Visits sorted;
  RT_HASH_iterate_sorted_table(table, visit, &sorted);
  std::vector<std::string> expected = kWords;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted.keys, expected);

  // Stopping early must yield the smallest keys, which requires the sorting to be complete before
  // the first callback.
  Visits first_two;
  first_two.stop_after = 2;
  RT_HASH_iterate_sorted_table(table, visit, &first_two);
  EXPECT_EQ(first_two.keys, (std::vector<std::string>{"apple", "date"}));
  RT_HASH_delete_table(table);

  // Without a comparator there is no order to follow, so the call must raise an error and not fall
  // back to slot order.
  RT_HASH_table* unsorted = table_of_words(nullptr);
  EXPECT_TRUE(catcher.raises([&] { RT_HASH_iterate_sorted_table(unsorted, visit, &sorted); },
                             RT_HASH_NO_COMPARATOR,
                             "Asked to sort and iterate with no comparator present."));
  RT_HASH_delete_table(unsorted);
}

// The keys get_next returns from the current position to the end.
std::vector<std::string> walk(RT_HASH_table* table) {
  std::vector<std::string> keys;
  char key[RT_HASH_STRING_KEY_ROOM];
  int32_t data = 0;
  int32_t end = 0;
  for (;;) {
    RT_HASH_get_next(table, key, &data, &end);
    // The end flag is tested before the key is used, because the call that reports the end returns
    // no entry.
    if (end != 0) return keys;
    keys.emplace_back(key);
  }
}

TEST_F(RtHashTest, GetNextWalksEveryEntryOnceAndStaysAtTheEnd) {
  RT_HASH_table* empty =
      RT_HASH_create_table(RT_HASH_KEY_STRING, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 4, 1);
  int32_t end = 0;
  char key[RT_HASH_STRING_KEY_ROOM];
  int32_t data = 0;
  // An empty table reports the end on the very first call.
  RT_HASH_get_next(empty, key, &data, &end);
  EXPECT_EQ(end, 1);
  RT_HASH_delete_table(empty);

  RT_HASH_table* table = table_of_words(nullptr);
  std::vector<std::string> keys = walk(table);
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> expected = kWords;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(walk(table).empty()) << "the end stays the end";

  // The walk's position is kept in the table, not by the caller, so a new walk needs a rewind
  // first.
  RT_HASH_rewind_table(table);
  EXPECT_EQ(walk(table).size(), kWords.size());
  RT_HASH_delete_table(table);
}

TEST_F(RtHashTest, RemovingTheEntryJustReturnedKeepsTheWalkWhole) {
  // Few slots, so that chains are long and both heads and inner entries go.
  RT_HASH_table* table =
      RT_HASH_create_table(RT_HASH_KEY_STRING, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 2, 100);
  // 2 keys at 100 comparisons round up to 1 slot, so all seven words share a chain. Seven
  // insertions are also too few to bring on a rehash, which takes eight slow ones.
  for (size_t i = 0; i < kWords.size(); ++i) {
    const auto data = static_cast<int32_t>(i);
    RT_HASH_add_key(table, kWords[i].c_str(), &data);
  }
  std::vector<std::string> seen;
  char key[RT_HASH_STRING_KEY_ROOM];
  int32_t data = 0;
  int32_t end = 0;
  for (RT_HASH_get_next(table, key, &data, &end); end == 0; RT_HASH_get_next(table, key, &data, &end)) {
    seen.emplace_back(key);
    // The walk stands on the very entry removed here, so the removal must leave a position from
    // which get_next neither skips nor repeats a neighbour. The 1st, 3rd, 5th and 7th entries go.
    if (seen.size() % 2 == 1) RT_HASH_delete_key(table, key);
  }
  std::sort(seen.begin(), seen.end());
  std::vector<std::string> expected = kWords;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
  // Four of the seven are removed, leaving 7 / 2 = 3.
  EXPECT_EQ(RT_HASH_ask_number_of_keys(table), static_cast<int32_t>(kWords.size() / 2));
  RT_HASH_delete_table(table);
}

TEST_F(RtHashTest, TheBallHoldsThePointsWithinItsRadius) {
  RT_HASH_table* table =
      RT_HASH_create_table(RT_HASH_KEY_3DVEC, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 8, 1);
  // The count and pointer start with values no result would have, which proves that the call
  // writes both even when there is nothing to return.
  int32_t count = -1;
  double* points = reinterpret_cast<double*>(1);
  const double origin[3] = {0.0, 0.0, 0.0};
  RT_HASH_ask_3d_ball(table, 1.0, origin, &count, &points);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(points, nullptr);

  // Points on the x axis at 0, 1, ..., 19; the ball at 5 with radius 3 holds 2 to 8,
  // more than the first quarter-sized step of the result array.
  for (int32_t i = 0; i < 20; ++i) {
    const double point[3] = {static_cast<double>(i), 0.0, 0.0};
    RT_HASH_add_key(table, point, &i);
  }
  const double centre[3] = {5.0, 0.0, 0.0};
  RT_HASH_ask_3d_ball(table, 3.0, centre, &count, &points);
  // The points at 2 and 8 lie exactly 3 from the centre, so the boundary belongs to the ball. A
  // quarter of the 20 keys is 5, so the result array has to grow to take all 7. The loop below
  // relies on this count.
  ASSERT_EQ(count, 7);
  std::vector<double> xs;
  for (int32_t i = 0; i < count; ++i) {
    // Points are stored one after another as x, y, z, so point i starts at 3 * i.
    EXPECT_EQ(points[3 * i + 1], 0.0);
    xs.push_back(points[3 * i]);
  }
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<double>{2, 3, 4, 5, 6, 7, 8}));
  // The result array belongs to the caller, who gives it back to the storage manager.
  SM_free(points);

  const double far_away[3] = {100.0, 0.0, 0.0};
  RT_HASH_ask_3d_ball(table, 0.5, far_away, &count, &points);
  EXPECT_EQ(count, 0);
  // The pointer still held the freed array before this call, so an empty result has to overwrite
  // it with null.
  EXPECT_EQ(points, nullptr);
  RT_HASH_delete_table(table);

  RT_HASH_table* integers =
      RT_HASH_create_table(RT_HASH_KEY_INTEGER, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 4, 1);
  // Emptiness is tested before the key type, so the wrong type is refused only once the table
  // holds a key.
  RT_HASH_ask_3d_ball(integers, 1.0, origin, &count, &points);
  EXPECT_EQ(count, 0) << "an empty table of any type has no points";
  const int32_t one = 1;
  RT_HASH_add_key(integers, &one, &one);
  EXPECT_TRUE(catcher.raises([&] { RT_HASH_ask_3d_ball(integers, 1.0, origin, &count, &points); },
                             RT_HASH_NOT_3DVEC, "RT_HASH_ask_3d_ball called on invalid table type: 1"));
  RT_HASH_delete_table(integers);
}

}  // namespace
