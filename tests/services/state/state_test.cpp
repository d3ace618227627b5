// The run-wide shared state that vant_init sets, and its two small routines.
#include <gtest/gtest.h>

#include <string>

#include "services/state/state.h"
#include "support/raise_catcher.h"

namespace {

// The state is global and outlives a test, so vant_init runs before each one. ToleranceTable, for
// example, changes the scale and the tolerances.
class RunState : public ::testing::Test {
 protected:
  void SetUp() override { vant_init(); }
};

TEST_F(RunState, InitSetsParametersTablesAndFlags) {
  EXPECT_EQ(sys_parameter(SYS_PARAMETER_UNIT_BASE), 1);
  EXPECT_EQ(sys_parameter(SYS_PARAMETER_BLOCK_WORDS), 512);
  for (int32_t k : {2, 3, 4, 6, 64}) EXPECT_EQ(sys_parameter(k), 0) << k;
  EXPECT_EQ(listing_mode, LISTING_MODE_FULL);
  EXPECT_EQ(definitions_loaded, 0);
  EXPECT_EQ(list_device, 0);
  // Slots count from 1, and the last one equals FM_SLOT_COUNT.
  for (int32_t slot = 1; slot <= FM_SLOT_COUNT; ++slot) EXPECT_EQ(fm_slot(slot), FM_SLOT_CLOSED);
}

TEST_F(RunState, UnitTableMarksTheWorkFileNumbers) {
  const int32_t base = sys_parameter(SYS_PARAMETER_UNIT_BASE);
  for (int32_t file = 1; file <= FM_FILE_COUNT; ++file) {
    // With a unit base of 1, offsets 15, 36 and 41 give files 16, 37 and 42, which all fall in
    // this set.
    const bool work = file == 16 || file == 21 || file == 22 || (file >= 37 && file <= 46);
    EXPECT_EQ(fm_unit(file), work ? FM_UNIT_WORK_FILE : FM_UNIT_OS_FILE) << file;
  }
  // The compiler's and the linker's work files sit at the unit base plus 15, 36 and 41.
  for (int32_t offset : {15, 36, 41}) EXPECT_EQ(fm_unit(base + offset), FM_UNIT_WORK_FILE);
  EXPECT_EQ(fm_unit(8), FM_UNIT_OS_FILE);
}

TEST_F(RunState, ToleranceTable) {
  EXPECT_DOUBLE_EQ(sys_tolerances[0], 1e-10);
  EXPECT_DOUBLE_EQ(sys_tolerances[1], 1e-10);
  EXPECT_DOUBLE_EQ(sys_tolerances[2], 1e-20);
  EXPECT_DOUBLE_EQ(sys_tolerances[7], 1e-12);
  for (int32_t i = 3; i <= 6; ++i) EXPECT_EQ(sys_tolerances[i], 0.0) << i;

  // With flag 0 and scale 2.0 the second entry is 1e-4 times 2, and the third is its square: 2e-4
  // squared is 4e-8. The values after vant_init keep the same relation, 1e-10 and 1e-20.
  sys_precision_flag = 0;
  sys_scale = 2.0;
  sys_set_tolerances();
  EXPECT_DOUBLE_EQ(sys_tolerances[0], 1e-4);
  EXPECT_DOUBLE_EQ(sys_tolerances[1], 2e-4);
  EXPECT_DOUBLE_EQ(sys_tolerances[2], 4e-8);
  EXPECT_DOUBLE_EQ(sys_tolerances[7], 4.0);
}

TEST_F(RunState, TolEqual) {
  struct Case {
    double a, b;
    int32_t index, expected;
  };
  // The index picks the tolerance. Under index 0 (1e-10) a difference of 1e-11 is equal in either
  // order and 1e-9 is not. Index 3 has tolerance 0.0, where only identical values are equal.
  for (const Case& c :
       {Case{1.0, 1.0 + 1e-11, 0, 1}, Case{1.0, 1.0 + 1e-9, 0, 0}, Case{1.0 + 1e-11, 1.0, 0, 1},
        Case{-3.0, -3.0, 3, 1}, Case{0.0, 1e-30, 3, 0}, Case{5.0, 5.0 + 1e-13, 7, 1}}) {
    // Neither result is -1, so an output left unset fails the check.
    int32_t out = -1;
    tol_equal(&c.a, &c.b, &c.index, &out);
    EXPECT_EQ(out, c.expected) << c.a << " " << c.b << " " << c.index;
  }
  RaiseCatcher catcher;
  const double a = 1.0;
  // The last valid index is 7.
  const int32_t bad = 8;
  int32_t out = -1;
  EXPECT_TRUE(catcher.raises([&] { tol_equal(&a, &a, &bad, &out); }, 65));
}

TEST_F(RunState, LeadingWordLength) {
  const std::string name = "SUB1" + std::string(30, ' ');
  const std::string solid(140, 'X');
  struct Case {
    std::string text;
    int32_t field_length, expected;
  };
  // The length stops at the first blank, so a leading blank gives 0. It is also bounded by the
  // field length, 10 for the third case, and by 131 for a longer field such as the one of 140.
  for (const Case& c :
       {Case{name, 34, 4}, Case{solid, 140, 131}, Case{solid, 10, 10}, Case{" lead", 5, 0}}) {
    int32_t out = -1;
    leading_word_length(c.text.data(), &out, c.field_length);
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

}  // namespace
