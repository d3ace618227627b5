// Creating tables from formats, their slots and keys, and freeing them.
#include <vector>

#include "services/vfm/vfm_fixture.h"

namespace {

TEST_F(VfmTest, FormatsGiveFieldsWithWordsAndOffsets) {
  struct Field {
    // Words and offsets count 32-bit words. Word 0 of a record is its length, so the first field
    // is at 1. Zero words means a variable length, and offset 0 means no fixed place because a
    // variable field comes before.
    int32_t code, words, offset;
  };
  struct Case {
    const char* format;
    std::vector<Field> fields;
  };
  // In "5A3V2J12", 5 characters round up to 2 words at 1, 3V takes 3 words at 3, 2J starts at 6,
  // and the trailing 12 adds no field. "80C" needs a count word and 80 / 4 = 20 words, 21 in all.
  // A repeat count of 0 on C acts like none, and small letters are accepted.
  const Case cases[] = {
      {"2IRC", {{VFM_TYPE_I, 2, 1}, {VFM_TYPE_R, 2, 3}, {VFM_TYPE_C, 0, 5}}},
      {"80C", {{VFM_TYPE_C, 21, 1}}},
      {"c0vA", {{VFM_TYPE_C, 0, 1}, {VFM_TYPE_V, 0, 0}, {VFM_TYPE_A, 1, 0}}},
      {"5A3V2J12", {{VFM_TYPE_A, 2, 1}, {VFM_TYPE_V, 3, 3}, {VFM_TYPE_J, 2, 6}}},
      {"eUlR", {{VFM_TYPE_E, 1, 1}, {VFM_TYPE_U, 1, 2}, {VFM_TYPE_L, 1, 3}, {VFM_TYPE_R, 2, 4}}},
      {"I1023", {{VFM_TYPE_I, 1, 1}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    int32_t table = create_table(c.format);
    ASSERT_GE(table, 0);
    const vfmTable* record = VFM__table(&table);
    ASSERT_EQ(record->field_count, static_cast<int32_t>(c.fields.size()));
    for (size_t f = 0; f < c.fields.size(); ++f) {
      EXPECT_EQ(record->fields[f].code, c.fields[f].code) << f;
      EXPECT_EQ(record->fields[f].words, c.fields[f].words) << f;
      EXPECT_EQ(record->fields[f].offset, c.fields[f].offset) << f;
    }
    int32_t status = 1;
    vfmDelete(&table, &status);
    EXPECT_EQ(status, 0);
  }
}

TEST_F(VfmTest, BadFormatsLeaveNoTable) {
  struct Case {
    const char* format;
    int32_t status;
  };
  // Blanks, unknown letters and signs are bad parameters, while too many fields or too large a
  // count is too big. The long row of nines fits no 32-bit number, so it must be caught before it
  // wraps to a small count.
  const Case cases[] = {
      {"I C", CFI_BAD_PARAMETER},       {"IX", CFI_BAD_PARAMETER},
      {"2I-R", CFI_BAD_PARAMETER},      {"IIIIIIIIIIIIIIIII", CFI_PARAMETER_TOO_BIG},
      {"1024I", CFI_PARAMETER_TOO_BIG}, {"99999999999999999999A", CFI_PARAMETER_TOO_BIG},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(create_table(c.format), c.status) << c.format;
  }
  // Looks at every slot, since a slot taken before the format was refused would otherwise stay
  // occupied.
  for (int32_t n = 0; n < VFM_TABLE_COUNT; ++n) EXPECT_EQ(VFM__table(&n), nullptr) << n;
  EXPECT_EQ(create_table("16I"), 0) << "sixteen fields are allowed";
}

TEST_F(VfmTest, AnExistingKeyIsReplacedOrReopened) {
  const int32_t old_table = create_table("I", 7);
  ASSERT_GE(old_table, 0);
  int32_t status = 0;
  const int32_t value = 5;
  vfmPutRec(&old_table, &status, {&value});
  vfmPutRec(&old_table, &status, {&value});

  // Reopening keeps the records and rewinds.
  EXPECT_EQ(create_table("C", 7, VFM_MODE_REOPEN), old_table);
  int32_t read = 0;
  vfmGetRec(&old_table, &status, {&read});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read, 5);

  // Creating again replaces the table in the same slot.
  EXPECT_EQ(create_table("2I", 7), old_table);
  int32_t pair[2];
  vfmGetRec(&old_table, &status, {pair});
  EXPECT_EQ(status, CFI_END_OF_FILE);
  // "2I" is one field of two words, not two fields.
  EXPECT_EQ(VFM__table(&old_table)->field_count, 1);

  EXPECT_EQ(create_table("I", 8, VFM_MODE_REOPEN), CFI_FILE_NOT_FOUND);
  // A failed replacement leaves no table under the key.
  EXPECT_EQ(create_table("Q", 7), CFI_BAD_PARAMETER);
  EXPECT_EQ(create_table("I", 7, VFM_MODE_REOPEN), CFI_FILE_NOT_FOUND);
}

TEST_F(VfmTest, ThirtyTwoTablesAtMost) {
  // Slots are handed out from 0 upwards, so in an empty module the table number equals the id.
  for (int32_t id = 0; id < VFM_TABLE_COUNT; ++id) ASSERT_EQ(create_table("I", id), id);
  EXPECT_EQ(create_table("I", 99), CFI_TOO_MANY_FILES);
  int32_t status = 1;
  const int32_t five = 5;
  vfmDelete(&five, &status);
  EXPECT_EQ(create_table("I", 99), 5) << "the freed slot is taken again";
}

TEST_F(VfmTest, BadTableNumbersAreRefusedEverywhere) {
  const int32_t table = create_table("I");
  // Below the range, just past it, and inside the range but with no table in the slot.
  for (int32_t number : {-1, VFM_TABLE_COUNT, table + 1}) {
    SCOPED_TRACE(number);
    int32_t status = 0;
    int32_t word = 0;
    int32_t pair[2] = {0, 0};
    const int32_t keys[2] = {1, 1};
    const int32_t field = 1;
    vfmPutRec(&number, &status, {&word});
    EXPECT_EQ(status, CFI_NOT_OPEN);
    for (auto call : {vfmRewind, vfmToEnd, vfmIndex, vfmDelete}) {
      // Reset before each call; otherwise the CFI_NOT_OPEN of the call before would satisfy the
      // check.
      status = 0;
      call(&number, &status);
      EXPECT_EQ(status, CFI_NOT_OPEN);
    }
    status = 0;
    vfmGetRec(&number, &status, {&word});
    EXPECT_EQ(status, CFI_NOT_OPEN);
    status = 0;
    vfmRewrite(&number, &status, {&word});
    EXPECT_EQ(status, CFI_NOT_OPEN);
    status = 0;
    vfmTell(&number, pair, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
    status = 0;
    vfmSeek(&number, pair, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
    status = 0;
    vfmSort(&number, keys, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
    status = 0;
    // The find has no separate status: errors come back in the argument that otherwise says
    // whether a record was found.
    vfmFind(&number, &field, &word, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
  }
}

TEST_F(VfmTest, KeptTablesSurviveDeleteAndFreeAllButNotDeleteKey) {
  const int32_t kept = create_table("I", 1, VFM_MODE_KEEP);
  const int32_t ordinary = create_table("I", 2);
  int32_t status = 1;
  // Reports success although the table stays: for a kept table, deletion by number is accepted
  // without effect.
  vfmDelete(&kept, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(VFM__table(&kept), nullptr);
  vfmFreeAll();
  EXPECT_NE(VFM__table(&kept), nullptr);
  EXPECT_EQ(VFM__table(&ordinary), nullptr);

  const int32_t key[3] = {1, 0, 0};
  // Deletion by key ignores the keep mode. The second call finds no such key, so success is not
  // reported twice.
  vfmDeleteKey(key, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(VFM__table(&kept), nullptr);
  vfmDeleteKey(key, &status);
  EXPECT_EQ(status, CFI_FILE_NOT_FOUND);

  const int32_t again = create_table("I", 3, VFM_MODE_KEEP);
  // Takes kept tables too, which the fixture's tear-down needs to leave no table behind.
  vfmDeleteAll();
  EXPECT_EQ(VFM__table(&again), nullptr);
}

}  // namespace
