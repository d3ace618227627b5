// Byte counts of the binary transfer family (internal to the transfer routines).
#pragma once

#include <climits>
#include <cstdint>

#include "services/cfi/cfi.h"
#include "services/cfi/cfi_channel.h"

// n items of size bytes, or n rounded up to a multiple of size when rounding.
constexpr int64_t FM__bytes_of(int32_t count, int32_t size, bool rounding) {
  return rounding ? (static_cast<int64_t>(count) + size - 1) / size * size
                  : static_cast<int64_t>(count) * size;
}

inline bool FM__fits(int64_t bytes) { return bytes >= INT32_MIN && bytes <= INT32_MAX; }

inline int32_t FM__read_bytes(int32_t channel, int64_t bytes, void* buffer) {
  return FM__fits(bytes) ? fmRead(channel, static_cast<int32_t>(bytes), buffer) : CFI_BAD_PARAMETER;
}

inline int32_t FM__write_bytes(int32_t channel, int64_t bytes, const void* buffer) {
  return FM__fits(bytes) ? fmWrite(channel, static_cast<int32_t>(bytes), buffer) : CFI_BAD_PARAMETER;
}
