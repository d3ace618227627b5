// The decoder registry: built-in texts, ranges in registration order,
// overlapping ranges and growth of the array.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "core/error/error.h"
#include "core/mem/sm.h"
#include "support/raise_catcher.h"

namespace {

// Checks how an error number finds its text: the module's own numbers first, then the registered
// ranges in the order they were added. Registrations outlive a test, so the fixture empties the
// registry before and after each one. This table feeds the lookups and holds a repeated number and
// an entry behind the end marker, whose text is null. The last test starts with the storage
// manager reset and therefore works without the fixture.
const ERROR_decode_entry kTable[] = {
    {1001, "first"}, {1003, "third"}, {1001, "duplicate"}, {0, nullptr}, {1004, "after end"}};

// Stands for a range that owns a number but has no text for it, so the search must go on to the
// next range.
const char* never_decodes(int32_t, const ERROR_decode_entry*) { return nullptr; }
const char* decode_anything(int32_t, const ERROR_decode_entry*) { return "anything"; }

class Decoders : public ::testing::Test {
 protected:
  // The registry's array comes from the storage manager, whose start-up registers
  // its own texts: start it first so every test begins with an empty registry.
  void SetUp() override {
    SM_init_module();
    ERROR__reset_decoders();
  }
  void TearDown() override { ERROR__reset_decoders(); }
};

TEST_F(Decoders, OwnNumbersUseOnlyTheBuiltInTable) {
  // This range covers 1 to 100 and would answer for all the numbers below if the module's own
  // numbers were not handled first. Even 3, which has no built-in text, gives null and not
  // "anything".
  ERROR_register_decoder_fn(1, 100, decode_anything, nullptr);
  struct {
    int32_t number;
    const char* text;
  } cases[] = {
      {SIGINT, "Interrupt"},
      {SIGILL, "Internal error: illegal instruction"},
      {SIGFPE, "Floating point error"},
      {SIGSEGV, "Internal error: memory access violation"},
      {SIGABRT, "Internal error: abort signal"},
      {65, "Internal error"},
      {66, "User abort"},
      {3, nullptr},
  };
  for (const auto& c : cases) {
    const char* text = ERROR_decode(c.number);
    EXPECT_STREQ(text, c.text) << c.number;
    EXPECT_EQ(ERROR_ask_base(c.number), 0);
  }
  EXPECT_STREQ(ERROR_decode(67), "anything");  // outside the own numbers the range answers
  EXPECT_EQ(ERROR_ask_base(67), 1);
}

TEST_F(Decoders, NumbersOutsideEveryRangeHaveNoText) {
  ERROR_register_decoder_fn(1000, 10, ERROR_decode_in_table, kTable);
  // The end of a range is exclusive: base 1000 with 10 numbers covers 1000 to 1009, so 999 and
  // 1010 are the nearest misses.
  for (int32_t number : {0, -11, 999, 1010, 880001}) {
    EXPECT_EQ(ERROR_decode(number), nullptr) << number;
    EXPECT_EQ(ERROR_ask_base(number), 0) << number;
  }
}

TEST_F(Decoders, TableLookupTakesTheFirstMatchBeforeTheEndEntry) {
  EXPECT_STREQ(ERROR_decode_in_table(1001, kTable), "first");
  EXPECT_STREQ(ERROR_decode_in_table(1003, kTable), "third");
  EXPECT_EQ(ERROR_decode_in_table(1004, kTable), nullptr);
  EXPECT_EQ(ERROR_decode_in_table(1002, kTable), nullptr);
}

TEST_F(Decoders, OverlappingRangesAreAskedInRegistrationOrder) {
  // The ranges cover 1000 to 1009, 1000 to 5999 and 1002 to 1004. Number 1001 passes the first and
  // is found in the table; 1002 is not in the table and reaches the third; 1005 has no range left
  // after the table.
  ERROR_register_decoder_fn(1000, 10, never_decodes, nullptr);
  ERROR_register_decoder_fn(1000, 5000, ERROR_decode_in_table, kTable);
  ERROR_register_decoder_fn(1002, 3, decode_anything, nullptr);
  EXPECT_STREQ(ERROR_decode(1001), "first");
  EXPECT_STREQ(ERROR_decode(1002), "anything");
  EXPECT_EQ(ERROR_decode(1005), nullptr);
  // 1003 lies in all three ranges, and the earlier base wins over 1002.
  EXPECT_EQ(ERROR_ask_base(1003), 1000);
}

TEST_F(Decoders, LargeBlockIsNotedAndRegisteredWhole) {
  RaiseCatcher catcher;
  ERROR_register_decoder_fn(2000000, 6000, decode_anything, nullptr);
  // Has to stop the test on failure, since the next line reads the first note.
  ASSERT_EQ(catcher.notes().size(), 1u);
  EXPECT_EQ(catcher.notes()[0], "Module has registered 6000 error numbers, starting at 2000000");
  EXPECT_STREQ(ERROR_decode(2005999), "anything");
  EXPECT_EQ(ERROR_decode(2006000), nullptr);
}

TEST_F(Decoders, RangeAtTheTopOfTheNumbersDoesNotOverflow) {
  // Base plus count would exceed INT32_MAX. If the end of the range wrapped round to a negative
  // number, INT32_MAX would no longer be found in it.
  ERROR_register_decoder_fn(INT32_MAX - 1, 5000, decode_anything, nullptr);
  EXPECT_STREQ(ERROR_decode(INT32_MAX), "anything");
  EXPECT_EQ(ERROR_decode(INT32_MIN), nullptr);
}

TEST_F(Decoders, ArrayGrowsByDoublingAndKeepsOrder) {
  int32_t count = 0, capacity = 0;
  // Twenty registrations fill the array exactly, and the next one doubles it to 40. Null decoders
  // will do here because no text is asked for.
  for (int32_t i = 0; i < 20; ++i) ERROR_register_decoder_fn(100000 + i * 10, 10, nullptr, nullptr);
  ERROR__ask_decoder_ranges(&count, &capacity);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(capacity, 20);
  ERROR_register_decoder_fn(100200, 10, nullptr, nullptr);
  const ERROR_decoder_range* ranges = ERROR__ask_decoder_ranges(&count, &capacity);
  EXPECT_EQ(count, 21);
  EXPECT_EQ(capacity, 40);
  // The old entries must be carried over in order, since that order decides which of two
  // overlapping ranges is asked first.
  for (int32_t i = 0; i < 21; ++i) EXPECT_EQ(ranges[i].base, 100000 + i * 10);
  EXPECT_EQ(ERROR_ask_base(100205), 100200);
}

// Uses no fixture, because the fixture's SetUp would start the storage manager before the
// registration that is meant to start it.
TEST(DecodersBeforeStorageManager, FirstRegistrationKeepsTheStorageManagersTexts) {
  // The first registration starts the storage manager, which registers its own
  // texts on the way: both ranges must survive, in that order.
  SM__reset_module();
  ERROR_register_decoder_fn(3000000, 10, decode_anything, nullptr);
  int32_t count = 0, capacity = 0;
  const ERROR_decoder_range* ranges = ERROR__ask_decoder_ranges(&count, &capacity);
  // Stops here on failure, as the checks below read both entries.
  ASSERT_EQ(count, 2);
  EXPECT_EQ(capacity, ERROR_DECODER_INITIAL_CAPACITY);
  EXPECT_EQ(ranges[0].base, SM_ERROR_BASE);
  EXPECT_EQ(ranges[1].base, 3000000);
  EXPECT_STREQ(ERROR_decode(SM_INVALID_ADDRESS), "Invalid address found in Storage Manager");
  EXPECT_STREQ(ERROR_decode(3000001), "anything");
  // Puts both modules back so that the two ranges do not stay registered for later tests.
  SM__reset_module();
  ERROR__reset_module();
}

}  // namespace
