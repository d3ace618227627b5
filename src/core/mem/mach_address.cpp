/*
 * Tests pointer alignment with a bit mask; the other functions return constants.
 */
#include "core/mem/mach_address.h"

uint32_t MACH_hash_address(const void*, uint32_t) { return 0; }
uint32_t MACH_hash_address_unbounded(const void*) { return 0; }
bool MACH_test_alignment(const void* address, uint64_t alignment) {
  // The mask needs a power of two: alignment 8 gives 7, so address 20 leaves 4 and fails.
  return (reinterpret_cast<uintptr_t>(address) & (alignment - 1)) == 0;
}
bool MACH_is_address_on_stack(const void*) { return false; }
