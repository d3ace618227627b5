// Address helpers of the machine description and the stack-debug settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/mach/mach.h"
#include "core/mach/mach_address.h"
#include "core/mem/stkdbg.h"

namespace {

// The numbers are only computed with as addresses and never read through.
const void* at(uintptr_t address) { return reinterpret_cast<const void*>(address); }

TEST(MachAddress, HashUsesTheThirtyTwoBitProduct) {
  // The address is shifted right by 3 and multiplied by 0x9E3779B7, keeping 32 bits: 0x1000 >> 3 =
  // 0x200, and 0x9E3779B7 x 0x200 leaves 0x6EF36E00.
  EXPECT_EQ(MACH_hash_address_unbounded(at(0x1000)), 0x6EF36E00u);
  EXPECT_EQ(MACH_hash_address(at(0x1000), 7), 0u);
  EXPECT_EQ(MACH_hash_address_unbounded(at(0x8)), 0x9E3779B7u);
  // The bounded form is the remainder of the same hash.
  EXPECT_EQ(MACH_hash_address(at(0x8), 1000), 0x9E3779B7u % 1000);
  // Bits above the 35th of the address do not reach the 32-bit product's factor.
  EXPECT_EQ(MACH_hash_address_unbounded(at(uintptr_t{1} << 35 | 0x8)), 0x9E3779B7u);
}

TEST(MachAddress, Alignment) {
  EXPECT_FALSE(MACH_test_alignment(at(0x1004), 8));
  EXPECT_TRUE(MACH_test_alignment(at(0x1008), 8));
  EXPECT_TRUE(MACH_test_alignment(at(0x1004), 4));
  // Every address is a multiple of 1, even an odd one.
  EXPECT_TRUE(MACH_test_alignment(at(0x1003), 1));
}

TEST(MachAddress, StackTest) {
  MACH_init_module();
  int local = 0;
  EXPECT_TRUE(MACH_is_address_on_stack(&local));
  // Static data and heap memory stand for the two other places an address may come from.
  static int in_data = 0;
  EXPECT_FALSE(MACH_is_address_on_stack(&in_data));
  void* heap = std::malloc(16);
  EXPECT_FALSE(MACH_is_address_on_stack(heap));
  std::free(heap);
}

TEST(StackDebug, StartsOnceFromTheCheckingLevel) {
  // The start-up runs only once per reset, so the test resets before it and again at its end, to
  // neither inherit nor leave settings.
  STKDBG__reset_module();
  STKDBG_init_module();  // checking level 0 in the tests
  EXPECT_EQ(STKDBG__global_state.shredding, 0);
  EXPECT_EQ(STKDBG__global_state.settings[0], 512);
  EXPECT_EQ(STKDBG__global_state.settings[1], 0);
  EXPECT_EQ(STKDBG__global_state.settings[2], 20);
  // Both values now differ from what a start-up sets, 0 and 20, so a second one that did its work
  // again would show.
  STKDBG_set_shredding_state(true);
  STKDBG__global_state.settings[2] = 99;
  STKDBG_init_module();
  EXPECT_EQ(STKDBG__global_state.shredding, 1) << "a second start changes nothing";
  EXPECT_EQ(STKDBG__global_state.settings[2], 99);
  STKDBG_set_shredding_state(false);
  EXPECT_EQ(STKDBG__global_state.shredding, 0);
  STKDBG__reset_module();
}

}  // namespace
