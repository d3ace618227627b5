// The file header record: what the OS layer reports about a file (at open, in listings,
// for attribute queries), and the counted texts and dates it is made of. The numbered
// file routines above pass it on unchanged.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// A counted text of fixed room: length, then the characters (not terminated).
template <int32_t Room>
struct CFI_text {
  int32_t length;
  char text[Room];
};

// ---- File header record --------------------------------------------------------

// Bits of the valid mask.
inline constexpr int32_t CFI_VALID_OWNER = 0x01;
inline constexpr int32_t CFI_VALID_PROTECTION = 0x02;
inline constexpr int32_t CFI_VALID_SHORT = 0x04;
inline constexpr int32_t CFI_VALID_SIZE = 0x08;
inline constexpr int32_t CFI_VALID_DATES = 0x10;
inline constexpr int32_t CFI_VALID_TEXT1 = 0x20;
inline constexpr int32_t CFI_VALID_TEXT2 = 0x40;
inline constexpr int32_t CFI_VALID_REPRESENTATION = 0x80;

// A date as day number (1970-01-01 is day 3) and time of day in tenths of a minute.
struct CFI_day_time {
  int32_t day;
  int32_t time;
};

// Order of the three dates.
inline constexpr int32_t CFI_DATE_CREATION = 0;
inline constexpr int32_t CFI_DATE_MODIFICATION = 1;
inline constexpr int32_t CFI_DATE_ACCESS = 2;

// Room of the two free texts: the longest text.
inline constexpr int32_t CFI_HEADER_TEXT_ROOM = L_SPEC;

struct udHdr {
  CFI_text<32> name;  // entry name, at most 30 characters
  int32_t type;       // file type, 100 for a directory
  int32_t valid_mask;
  int32_t record_length;
  int32_t size;  // bytes
  int32_t short_field;
  CFI_text<16> owner;
  CFI_text<16> protection;  // octal digits of the permission bits
  CFI_day_time dates[3];
  int32_t representation;
  CFI_text<CFI_HEADER_TEXT_ROOM> text1;
  CFI_text<CFI_HEADER_TEXT_ROOM> text2;
};
