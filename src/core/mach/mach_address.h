// Address helpers of the machine description: hashing, alignment and stack tests.
#pragma once

#include <cstdint>

uint32_t MACH_hash_address(const void* address, uint32_t n);
uint32_t MACH_hash_address_unbounded(const void* address);
// True when address is a multiple of alignment, a power of two.
bool MACH_test_alignment(const void* address, uint64_t alignment);
bool MACH_is_address_on_stack(const void* address);
