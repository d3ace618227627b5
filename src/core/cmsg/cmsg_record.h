#pragma once
// The counted string of the whole system. It lives in core because core modules
// (the error-report hooks, the floating-point report) take counted strings while
// core must not include services; the converters are in services/cmsg/cmsg.h.

#include <cstdint>

// The longest text of a counted string, also the longest full file specification.
inline constexpr int32_t L_SPEC = 132;

// length: number of characters, 0 to L_SPEC. text: the characters, not terminated;
// one byte more than L_SPEC so routines that add a terminating zero after a text of
// L_SPEC characters stay inside the record. Bytes after the length are unspecified.
struct CMSG {
  int32_t length;
  char text[L_SPEC + 1];
};

// Number of characters of `message` that may be read: its length bounded to
// 0..L_SPEC, so a corrupt length never reads outside the record.
constexpr int32_t CMSG_bounded_length(const CMSG& message) {
  if (message.length < 0) return 0;
  return message.length < L_SPEC ? message.length : L_SPEC;
}
