// Tables: their size at creation, refused creations, growth by rehashing, the delete
// callback, and tables that are not tables.
#include <algorithm>
#include <string>
#include <vector>

#include "core/hash/rt_hash_fixture.h"

namespace {

// The slot count is keys divided by desired comparisons, rounded up: 10 keys at 3 give 4 slots, 9
// at 3 give exactly 3, and 5 at 100 still give 1.
TEST_F(RtHashTest, SlotsAreTheKeysPerDesiredComparisonsRoundedUp) {
  struct Case {
    int32_t keys, desired, slots;
  };
  // The INT32_MAX cases rule out rounding up by adding desired - 1 to the keys in 32 bits, since
  // that sum would overflow. INT32_MAX keys at INT32_MAX - 1 comparisons leave a remainder of 1
  // and so need 2 slots.
  for (const Case& c : {Case{10, 3, 4}, Case{1, 1, 1}, Case{9, 3, 3}, Case{5, 100, 1},
                        Case{INT32_MAX, INT32_MAX, 1}, Case{INT32_MAX, INT32_MAX - 1, 2}}) {
    RT_HASH_table* table = RT_HASH_create_table(RT_HASH_KEY_INTEGER, RT_HASH_DATA_UNSIGNED, nullptr,
                                                nullptr, nullptr, c.keys, c.desired);
    EXPECT_EQ(table->n_slots, c.slots) << c.keys << " keys, " << c.desired << " comparisons";
    EXPECT_EQ(RT_HASH_ask_key_type(table), RT_HASH_KEY_INTEGER);
    EXPECT_EQ(RT_HASH_ask_data_type(table), RT_HASH_DATA_UNSIGNED);
    // The number of keys given at creation only sizes the table; no entry exists until one is
    // added.
    EXPECT_EQ(RT_HASH_ask_number_of_keys(table), 0);
    RT_HASH_delete_table(table);
  }
}

TEST_F(RtHashTest, RefusedCreations) {
  // Returns a closure holding copies of the arguments, so that the creation runs inside
  // catcher.raises and not while its arguments are being evaluated.
  auto create = [](int32_t key_type, int32_t data_type, int32_t keys, int32_t desired) {
    return [=] { RT_HASH_create_table(key_type, data_type, nullptr, nullptr, nullptr, keys, desired); };
  };
  EXPECT_TRUE(catcher.raises(create(7, 0, 4, 1), ERROR_INTERNAL_NUMBER, "Bad key type 7"));
  EXPECT_TRUE(catcher.raises(create(-1, 0, 4, 1), ERROR_INTERNAL_NUMBER, "Bad key type -1"));
  EXPECT_TRUE(catcher.raises(create(0, 5, 4, 1), ERROR_INTERNAL_NUMBER, "Bad data type 5"));
  // Zero keys or zero desired comparisons give no usable slot count, the latter being the divisor,
  // and are refused with an error code of their own.
  EXPECT_TRUE(catcher.raises(create(0, 0, 0, 1), RT_HASH_CANNOT_CREATE));
  EXPECT_TRUE(catcher.raises(create(0, 0, 4, 0), RT_HASH_CANNOT_CREATE));
  // INT32_MAX slots of 8 bytes do not fit a storage block.
  EXPECT_TRUE(catcher.raises(create(0, 0, INT32_MAX, 1), RT_HASH_CANNOT_CREATE));
  // A refused creation must leave nothing behind on the list of tables.
  EXPECT_EQ(RT_HASH__first_table(), nullptr);

  // The arguments below are valid, so the error can come only from the module not being
  // initialized.
  RT_HASH__reset_module();
  EXPECT_TRUE(catcher.raises(create(0, 0, 4, 1), RT_HASH_NOT_INITIALIZED,
                             "RT_HASH has not been initialized. Need to call RT_HASH_init_module"));
}

TEST_F(RtHashTest, EightSlowInsertionsDoubleTheSlots) {
  // One slot and one desired comparison: the k-th insertion makes the average
  // (k - 1) / 2, above 2 from the 7th on; the 8th such insertion is the 14th.
  RT_HASH_table* table =
      RT_HASH_create_table(RT_HASH_KEY_INTEGER, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 1, 1);
  // The average is a whole-number quotient. After 6 insertions it is 15 / 6 = 2, not yet above 2;
  // after 7 it is 21 / 7 = 3. Insertions 7 to 13 therefore count as slow, which makes seven.
  for (int32_t key = 1; key <= 13; ++key) RT_HASH_add_key(table, &key, &key);
  EXPECT_EQ(table->n_slots, 1);
  EXPECT_EQ(table->variance_exceeded, 7);
  const int32_t last = 14;
  RT_HASH_add_key(table, &last, &last);
  EXPECT_EQ(table->n_slots, 2);
  EXPECT_EQ(table->times_rehashed, 1);
  // Rehashing starts the statistics afresh, so the long chains of the old layout do not count
  // towards another growth.
  EXPECT_EQ(table->variance_exceeded, 0);
  EXPECT_EQ(table->total_accesses, 0);
  EXPECT_EQ(table->total_comparisons, 0);
  EXPECT_FALSE(table->rehashing);
  EXPECT_EQ(RT_HASH_ask_number_of_keys(table), 14);
  // Each entry must be reachable from its new slot. Data equal to the key shows up a lookup that
  // lands on another entry.
  for (int32_t key = 1; key <= 14; ++key) {
    int32_t data = 0;
    ASSERT_TRUE(RT_HASH_find_key(table, &key, &data)) << key;
    EXPECT_EQ(data, key);
  }
  RT_HASH_delete_table(table);
}

// Starts with 4 slots for 3000 keys, so the table has to grow several times while it fills.
// Removing the even keys then leaves 1500 odd ones, and lookups check both halves.
TEST_F(RtHashTest, ManyKeysSurviveRepeatedGrowthAndRemoval) {
  RT_HASH_table* table =
      RT_HASH_create_table(RT_HASH_KEY_STRING, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 4, 1);
  constexpr int32_t kKeys = 3000;
  for (int32_t i = 0; i < kKeys; ++i) {
    const std::string key = "key" + std::to_string(i);
    RT_HASH_add_key(table, key.c_str(), &i);
  }
  EXPECT_GT(table->times_rehashed, 3);
  for (int32_t i = 0; i < kKeys; i += 2) {
    const std::string key = "key" + std::to_string(i);
    RT_HASH_delete_key(table, key.c_str());
  }
  EXPECT_EQ(RT_HASH_ask_number_of_keys(table), kKeys / 2);
  for (int32_t i = 0; i < kKeys; ++i) {
    const std::string key = "key" + std::to_string(i);
    // Reset on each turn, so a value left from the previous key cannot pass for a result.
    int32_t data = -1;
    ASSERT_EQ(RT_HASH_find_key(table, key.c_str(), &data), i % 2 == 1) << key;
    if (i % 2 == 1) {
      EXPECT_EQ(data, i);
    }
  }
  RT_HASH_delete_table(table);
}

// What one callback call received. The key and data are copied, because the pointers lead to an
// entry that is being removed.
struct Deletion {
  std::string key;
  int32_t data;
  void* user_data;
};

// Fits only tables with string keys and int32_t data whose user data is a vector of Deletion,
// since the casts are unchecked.
void record_deletion(RT_HASH_table*, const void* key, const void* data, void* user_data) {
  auto* deletions = static_cast<std::vector<Deletion>*>(user_data);
  deletions->push_back({static_cast<const char*>(key), *static_cast<const int32_t*>(data), user_data});
}

TEST_F(RtHashTest, TheDeleteCallbackSeesEveryRemovedEntry) {
  // The table keeps the address of this vector and writes to it until it is deleted, so the vector
  // must outlive the table.
  std::vector<Deletion> deletions;
  RT_HASH_table* table = RT_HASH_create_table(RT_HASH_KEY_STRING, RT_HASH_DATA_INTEGER, nullptr,
                                              record_deletion, &deletions, 2, 1);
  const char* keys[] = {"alpha", "beta", "gamma"};
  for (int32_t i = 0; i < 3; ++i) RT_HASH_add_key(table, keys[i], &i);

  RT_HASH_delete_key(table, "beta");
  ASSERT_EQ(deletions.size(), 1u);
  EXPECT_EQ(deletions[0].key, "beta");
  EXPECT_EQ(deletions[0].data, 1);
  EXPECT_EQ(deletions[0].user_data, &deletions);
  // The key is already gone, so the quiet form finds nothing to remove and must not call back
  // again.
  RT_HASH_delete_key_quietly(table, "beta");
  EXPECT_EQ(deletions.size(), 1u);

  // Deleting the table removes the two entries left and reports them through the same callback.
  RT_HASH_delete_table(table);
  ASSERT_EQ(deletions.size(), 3u);
  // The order depends on the slots the keys fall into, so the names are sorted before they are
  // compared.
  std::vector<std::string> rest = {deletions[1].key, deletions[2].key};
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"alpha", "gamma"}));
  EXPECT_EQ(RT_HASH__first_table(), nullptr);
}

// A null table is refused with one code by the functions that use a table and with another by the
// one that deletes it.
TEST_F(RtHashTest, TablesThatAreNotTablesAreRefused) {
  const int32_t key = 1;
  int32_t data = 0;
  EXPECT_TRUE(catcher.raises([&] { RT_HASH_add_key(nullptr, &key, &key); }, RT_HASH_CORRUPT_TABLE));
  EXPECT_TRUE(catcher.raises([&] { RT_HASH_find_key(nullptr, &key, &data); }, RT_HASH_CORRUPT_TABLE));
  EXPECT_TRUE(catcher.raises([&] { RT_HASH_delete_table(nullptr); }, RT_HASH_CANNOT_DELETE));

  RT_HASH_table* table =
      RT_HASH_create_table(RT_HASH_KEY_INTEGER, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 4, 1);
  // A second live table keeps the list from being empty, so refusing the deleted table means
  // searching past a real one.
  RT_HASH_table* other =
      RT_HASH_create_table(RT_HASH_KEY_INTEGER, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 4, 1);
  // A get_next position outside the slots is not followed.
  table->last_slot = table->n_slots;
  int32_t end = 0;
  EXPECT_TRUE(
      catcher.raises([&] { RT_HASH_get_next(table, &data, &data, &end); }, RT_HASH_CORRUPT_TABLE));
  // -1 is the position before the first slot, as in a table not yet walked.
  table->last_slot = -1;
  RT_HASH_delete_table(table);
  // A table already deleted is no longer on the list: nothing is freed twice.
  EXPECT_TRUE(catcher.raises([&] { RT_HASH_delete_table(table); }, RT_HASH_CANNOT_DELETE));
  EXPECT_EQ(RT_HASH__first_table(), other);
  RT_HASH_delete_table(other);
}

}  // namespace
