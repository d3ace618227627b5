// Address helpers of the machine description.
#include "core/mach/mach_address.h"

#include "core/mach/mach.h"

namespace {

// Hashes addresses and tests their alignment and whether they lie on the stack, by arithmetic on
// their integer values.
constexpr uint32_t golden_multiplier = 0x9E3779B7u;

uintptr_t address_bits(const void* address) { return reinterpret_cast<uintptr_t>(address); }

}  // namespace

uint32_t MACH_hash_address_unbounded(const void* address) {
  // The shift drops three low bits, which are 0 in 8-byte aligned addresses and would not tell
  // them apart.
  return static_cast<uint32_t>(address_bits(address) >> 3) * golden_multiplier;
}

uint32_t MACH_hash_address(const void* address, uint32_t n) {
  return MACH_hash_address_unbounded(address) % n;
}

bool MACH_test_alignment(const void* address, uint64_t alignment) {
  return (address_bits(address) & (alignment - 1)) == 0;
}

// Compares halved positions so that no sum or difference can wrap.
bool MACH_is_address_on_stack(const void* address) {
  volatile char local = 0;
  const uintptr_t here = address_bits(const_cast<const char*>(&local)) >> 1;
  const uintptr_t asked = address_bits(address) >> 1;
  const uintptr_t base = MACH__stack_base >> 1;
  if (MACH_stack_grows_up) return base < asked && asked < here;
  // Until MACH_init_module has run base is 0, so no address passes.
  return here < asked && asked < base;
}
