// Keys of every type: stored, found, replaced and refused, with the texts of the
// refusals; equality of points; string keys at and over their limit.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/hash/rt_hash_fixture.h"

namespace {

// Two different keys of one type, as bytes, and the text of the first in a refusal.
struct KeyCase {
  int32_t key_type;
  // Keys are held as raw bytes because the table takes them by untyped pointer and their sizes
  // differ from type to type.
  std::vector<unsigned char> first;
  std::vector<unsigned char> second;
  std::string first_text;
};

// For an array argument T is the array type itself, so sizeof covers all elements: three floats
// give 12 bytes, not the size of a pointer.
template <typename T>
std::vector<unsigned char> bytes_of(const T& value) {
  std::vector<unsigned char> out(sizeof value);
  std::memcpy(out.data(), &value, sizeof value);
  return out;
}

// The terminator belongs to the key, since the table is given no length: "abc" becomes four bytes.
std::vector<unsigned char> string_key(const char* text) {
  return std::vector<unsigned char>(text, text + std::strlen(text) + 1);
}

// Only its address is used, as a pointer key.
int some_object;

std::vector<KeyCase> key_cases() {
  // The two keys of each array type differ in the last element only, so a comparison that stopped
  // early would take them for the same key.
  const float floats_a[3] = {1.5f, -2.0f, 0.25f};
  const float floats_b[3] = {1.5f, -2.0f, 0.5f};
  const double point_a[3] = {1.0, 2.5, -3.0};
  const double point_b[3] = {1.0, 2.5, 3.0};
  const uint32_t tags_a[4] = {1, 2, 3, 4294967295u};
  const uint32_t tags_b[4] = {1, 2, 3, 4};
  // The second pointer key is null, which has to work as a key like any other address.
  void* pointer_a = &some_object;
  void* pointer_b = nullptr;
  char address[32];
  // The address is known only at run time, so its expected text is made here: "0x" and 16
  // hexadecimal digits, with leading zeros.
  std::snprintf(address, sizeof address, "0x%016llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer_a)));
  // The texts fix the number formats as well: floats have six decimals, doubles are as short as
  // they can be, and tags are unsigned, so 4294967295 must not appear as -1.
  return {
      {RT_HASH_KEY_STRING, string_key("abc"), string_key("abd"), "abc"},
      {RT_HASH_KEY_INTEGER, bytes_of(int32_t{-7}), bytes_of(int32_t{7}), "-7"},
      {RT_HASH_KEY_3FLOATS, bytes_of(floats_a), bytes_of(floats_b), "(1.500000,-2.000000,0.250000)"},
      {RT_HASH_KEY_3DVEC, bytes_of(point_a), bytes_of(point_b), "(1,2.5,-3)"},
      {RT_HASH_KEY_POINTER, bytes_of(pointer_a), bytes_of(pointer_b), address},
      {RT_HASH_KEY_TAG, bytes_of(uint32_t{4294967295u}), bytes_of(uint32_t{1}), "4294967295"},
      {RT_HASH_KEY_4TAGS, bytes_of(tags_a), bytes_of(tags_b), "(1,2,3,4294967295)"},
  };
}

TEST_F(RtHashTest, EveryKeyTypeStoresFindsReplacesAndRemoves) {
  for (const KeyCase& c : key_cases()) {
    SCOPED_TRACE(c.key_type);
    RT_HASH_table* table =
        RT_HASH_create_table(c.key_type, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 8, 2);
    const int32_t one = 1;
    const int32_t two = 2;
    RT_HASH_add_key(table, c.first.data(), &one);
    RT_HASH_add_key(table, c.second.data(), &two);
    int32_t data = 0;
    ASSERT_TRUE(RT_HASH_find_key(table, c.first.data(), &data));
    EXPECT_EQ(data, 1);
    ASSERT_TRUE(RT_HASH_find_key(table, c.second.data(), &data));
    EXPECT_EQ(data, 2);

    // The two values are swapped, once by a change and once by a quiet add. A quiet add of a key
    // already present replaces its data, so the number of keys stays 2.
    RT_HASH_change_data(table, c.first.data(), &two);
    RT_HASH_add_key_quietly(table, c.second.data(), &one);
    RT_HASH_find_key(table, c.first.data(), &data);
    EXPECT_EQ(data, 2);
    RT_HASH_find_key(table, c.second.data(), &data);
    EXPECT_EQ(data, 1);
    EXPECT_EQ(RT_HASH_ask_number_of_keys(table), 2);

    RT_HASH_delete_key(table, c.first.data());
    EXPECT_FALSE(RT_HASH_is_key_present(table, c.first.data()));
    EXPECT_TRUE(RT_HASH_is_key_present(table, c.second.data()));
    // The key is already gone: a quiet delete of a missing key does nothing and raises nothing.
    RT_HASH_delete_key_quietly(table, c.first.data());
    EXPECT_EQ(RT_HASH_ask_number_of_keys(table), 1);
    RT_HASH_delete_table(table);
  }
}

TEST_F(RtHashTest, RefusedKeysAreNamedInTheMessage) {
  for (const KeyCase& c : key_cases()) {
    SCOPED_TRACE(c.key_type);
    RT_HASH_table* table =
        RT_HASH_create_table(c.key_type, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 4, 1);
    const int32_t data = 3;
    RT_HASH_add_key(table, c.first.data(), &data);
    EXPECT_TRUE(catcher.raises([&] { RT_HASH_add_key(table, c.first.data(), &data); },
                               RT_HASH_EXISTING_KEY,
                               "Asked to add key for existing key " + c.first_text));
    // Removes the key so that the next two calls meet a missing one.
    RT_HASH_delete_key(table, c.first.data());
    EXPECT_TRUE(catcher.raises([&] { RT_HASH_change_data(table, c.first.data(), &data); },
                               RT_HASH_MISSING_KEY,
                               "Asked to change data for missing key " + c.first_text));
    EXPECT_TRUE(catcher.raises([&] { RT_HASH_delete_key(table, c.first.data()); }, RT_HASH_MISSING_KEY,
                               "Asked to delete key for missing key " + c.first_text));
    // The refused calls must leave the table as it was, here empty.
    EXPECT_EQ(RT_HASH_ask_number_of_keys(table), 0);
    RT_HASH_delete_table(table);
  }
}

TEST_F(RtHashTest, PointsAreEqualWithinTheTolerance) {
  for (int32_t key_type : {RT_HASH_KEY_3DVEC, RT_HASH_KEY_3FLOATS}) {
    SCOPED_TRACE(key_type);
    // One slot, so that near keys meet in one chain.
    RT_HASH_table* table =
        RT_HASH_create_table(key_type, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 1, 1);
    const int32_t data = 1;
    if (key_type == RT_HASH_KEY_3DVEC) {
      const double key[3] = {1.0, 2.0, 3.0};
      // The two distances enclose the tolerance: 1e-11 still counts as the same point, 1e-9 does
      // not.
      const double near[3] = {1.0, 2.0 + 1e-11, 3.0};
      const double far[3] = {1.0, 2.0 + 1e-9, 3.0};
      RT_HASH_add_key(table, key, &data);
      EXPECT_TRUE(RT_HASH_is_key_present(table, near));
      EXPECT_FALSE(RT_HASH_is_key_present(table, far));
    } else {
      const float key[3] = {1.0f, 2.0f, 3.0f};
      // Differs by about 1e-4 in one component, which is enough to make it another key.
      const float other[3] = {1.0f, 2.0001f, 3.0f};
      RT_HASH_add_key(table, key, &data);
      EXPECT_TRUE(RT_HASH_is_key_present(table, key));
      EXPECT_FALSE(RT_HASH_is_key_present(table, other));
    }
    RT_HASH_delete_table(table);
  }
}

// Equal when the first components agree, whatever the others.
int compare_first_component(const void* a, const void* b) {
  // Copies the first component out of the untyped key bytes, which need not be aligned for a
  // double.
  double x;
  double y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x < y ? -1 : (x > y ? 1 : 0);
}

TEST_F(RtHashTest, AComparatorDecidesTheEqualityOfPoints) {
  // With one slot both keys fall into the same chain, whatever their hashes, and the comparator
  // alone decides.
  RT_HASH_table* table = RT_HASH_create_table(RT_HASH_KEY_3DVEC, RT_HASH_DATA_INTEGER,
                                              compare_first_component, nullptr, nullptr, 1, 1);
  const double key[3] = {1.0, 2.0, 3.0};
  const double same_first[3] = {1.0, 20.0, 30.0};
  const int32_t data = 1;
  RT_HASH_add_key(table, key, &data);
  // The second and third components are far apart, so the built-in comparison by tolerance would
  // not find this key.
  EXPECT_TRUE(RT_HASH_is_key_present(table, same_first));
  RT_HASH_delete_table(table);
}

// Hashes and slots worked out by hand from the formulas: a change of either
// would move every stored key.
TEST_F(RtHashTest, HashesAndSlotsFollowTheFormulas) {
  const float floats[3] = {1.5f, -2.0f, 0.25f};
  const float wide_floats[3] = {-1.0f, 3.0e10f, 1e-3f};
  const double point[3] = {1.0, 2.5, -3.0};
  const double far_point[3] = {0.0, -0.0, 1e300};
  const uint32_t tags[4] = {1, 2, 3, 4294967295u};
  const uint32_t other_tags[4] = {123456789, 1, 99, 7};
  // Never followed: it only supplies a bit pattern whose upper and lower halves differ, which
  // shows that the hash keeps the lower one.
  const auto pointer = reinterpret_cast<void*>(uintptr_t{0x123456789abcdef0});
  struct Case {
    int32_t key_type;
    std::vector<unsigned char> key;
    // The hash does not depend on the table's length, so one value serves all three tables. A
    // negative integer is taken as unsigned: -7 gives 4294967296 - 7 = 4294967289.
    uint32_t hash;
    // The slot scales with the length of the table: hash 1 falls at about 0.618 of it, which gives
    // slot 4 of 7, 39 of 64 and 618 of 1000, rounded down.
    int32_t slots[3];  // in tables of 7, 64 and 1000 slots
  } cases[] = {
      {RT_HASH_KEY_STRING, string_key("abc"), 16653, {0, 7, 120}},
      {RT_HASH_KEY_STRING, string_key("hello world"), 1735683414, {3, 30, 474}},  // blank: 0
      {RT_HASH_KEY_STRING, string_key("/?><.,;:][}{"), 2852202730u, {5, 51, 802}},
      {RT_HASH_KEY_STRING, string_key("VELT_keys_99"), 1469998591, {4, 37, 579}},
      {RT_HASH_KEY_3FLOATS, bytes_of(floats), 124780544, {2, 20, 320}},
      {RT_HASH_KEY_3FLOATS, bytes_of(wide_floats), 148392933, {1, 17, 276}},
      {RT_HASH_KEY_3DVEC, bytes_of(point), 132055040, {0, 6, 99}},
      {RT_HASH_KEY_3DVEC, bytes_of(far_point), 4040027224u, {4, 45, 705}},
      {RT_HASH_KEY_4TAGS, bytes_of(tags), 2446304532u, {3, 31, 486}},
      {RT_HASH_KEY_4TAGS, bytes_of(other_tags), 2452766485u, {0, 4, 74}},
      {RT_HASH_KEY_TAG, bytes_of(uint32_t{123456789}), 123456789, {5, 47, 737}},
      {RT_HASH_KEY_INTEGER, bytes_of(int32_t{-7}), 4294967289u, {6, 61, 956}},
      {RT_HASH_KEY_INTEGER, bytes_of(int32_t{1}), 1, {4, 39, 618}},
      {RT_HASH_KEY_POINTER, bytes_of(pointer), 0x9abcdef0u, {2, 18, 285}},  // low 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key type " << c.key_type << ", hash " << c.hash);
    const int32_t slot_counts[3] = {7, 64, 1000};
    for (int i = 0; i < 3; ++i) {
      // The slot depends on the number of slots, so each length needs a table of its own. No key
      // is added, as the hash and the slot are computed from the key alone.
      RT_HASH_table* table = RT_HASH_create_table(c.key_type, RT_HASH_DATA_INTEGER, nullptr, nullptr,
                                                  nullptr, slot_counts[i], 1);
      EXPECT_EQ(RT_HASH__hash_key(table, c.key.data()), c.hash);
      EXPECT_EQ(RT_HASH__slot_of_key(table, c.key.data()), c.slots[i]) << slot_counts[i];
      RT_HASH_delete_table(table);
    }
  }
}

TEST_F(RtHashTest, StringKeysHoldAtMost255Characters) {
  RT_HASH_table* table =
      RT_HASH_create_table(RT_HASH_KEY_STRING, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 4, 1);
  // 255 characters is the longest key allowed, not counting the terminator, and 256 is the first
  // length refused.
  const std::string longest(255, 'k');
  const std::string too_long(256, 'k');
  const int32_t data = 9;
  RT_HASH_add_key(table, longest.c_str(), &data);
  // Has to hold the longest key together with its terminator.
  char key[RT_HASH_STRING_KEY_ROOM];
  int32_t out = 0;
  // Starts at 1, so that the 0 expected below must come from the call.
  int32_t end = 1;
  RT_HASH_get_next(table, key, &out, &end);
  ASSERT_EQ(end, 0);
  // The key comes back whole, so the longest one is stored without being cut.
  EXPECT_EQ(std::string(key), longest);

  // Quiet calls and a mere look-up are refused as well: "quietly" covers existing and missing
  // keys, not a key that is too long. std::function gives the four lambdas, each of its own type,
  // one common type for the list.
  for (auto attempt :
       std::vector<std::function<void()>>{[&] { RT_HASH_add_key(table, too_long.c_str(), &data); },
                                          [&] {
                                            RT_HASH_add_key_quietly(table, too_long.c_str(), &data);
                                          },
                                          [&] { RT_HASH_is_key_present(table, too_long.c_str()); },
                                          [&] { RT_HASH_delete_key_quietly(table, too_long.c_str()); }}) {
    const RaiseCatcher::Raise r = catcher.run(attempt);
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.failure_code, RT_HASH_KEY_TOO_LONG);
  }
  // Only the longest key is in the table: no refused call stored a shortened key or removed the
  // one present.
  EXPECT_EQ(RT_HASH_ask_number_of_keys(table), 1);
  RT_HASH_delete_table(table);
}

}  // namespace
