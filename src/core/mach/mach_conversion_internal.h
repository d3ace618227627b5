// Shared by the converters of the machine module: the current conversion and
// the byte reversal that a change of byte order needs.
#pragma once

#include <cstddef>

#include "core/mach/mach.h"

const MACH_representation& MACH__conversion_source();
const MACH_representation& MACH__conversion_target();

inline bool MACH__byte_orders_differ() {
  return MACH__conversion_source().byte_order != MACH__conversion_target().byte_order;
}

void MACH__reverse_bytes(void* item, std::size_t size);

// Converts one float (size 4) or double (size 8) between the current
// conversion's formats.
void MACH__convert_real(unsigned char* item, std::size_t size);
