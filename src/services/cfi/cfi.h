// Numbered file routines: the records and codes that the whole file layer shares.
//
// cfiCom is the file layer's one settings record; udHdr is what the OS layer reports
// about a file (at open, in listings, for attribute queries). Status codes: 0 or more
// is success, a negative value is one of the file layer's statuses (status s is error
// number 1020000 - s).
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// A counted text of fixed room: length, then the characters (not terminated).
template <int32_t Room>
struct CFI_text {
  int32_t length;
  char text[Room];
};

// ---- Settings record ---------------------------------------------------------

// Bits of the flag word.
inline constexpr int16_t CFI_FLAG_INITIALISED = 0x004;
inline constexpr int16_t CFI_FLAG_OSEDIT = 0x010;
inline constexpr int16_t CFI_FLAG_ITEM19 = 0x020;
inline constexpr int16_t CFI_FLAG_UPPER = 0x040;   // fold names to upper case
inline constexpr int16_t CFI_FLAG_LOWER = 0x080;   // fold names to lower case
inline constexpr int16_t CFI_FLAG_HINAME = 0x100;  // upper case, final name only
inline constexpr int16_t CFI_FLAG_LONAME = 0x200;  // lower case, final name only
inline constexpr int16_t CFI_FLAG_CASE_BITS =
    CFI_FLAG_UPPER | CFI_FLAG_LOWER | CFI_FLAG_HINAME | CFI_FLAG_LONAME;

// Slots of the name-prefix characters: first and second library directory, unused.
inline constexpr int32_t CFI_PREFIX_COUNT = 3;

struct CFI_common {
  int16_t init_mode;
  int16_t debug_routine;
  int16_t debug_sub_number;
  int16_t flags;
  int16_t purge_keep;
  int16_t setting13;
  CFI_text<16> names[4];
  CMSG stored_spec;
  char prefix[CFI_PREFIX_COUNT];
  int32_t saved_system_error;  // last errno that had no status of its own; 0 when none
};

// The prefix characters work before the file layer's start-up sets them again.
inline CFI_common cfiCom{0, 0, 0, 0, 0, 0, {}, {}, {'$', '!', '>'}, 0};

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
  CFI_text<132> text1;
  CFI_text<132> text2;
};

// ---- Status codes ---------------------------------------------------------------

inline constexpr int32_t CFI_ERROR_BASE = 1020000;
inline constexpr int32_t CFI_FILE_NOT_FOUND = -1;
inline constexpr int32_t CFI_FILE_EXISTS = -4;
inline constexpr int32_t CFI_INVALID_NAME = -5;
inline constexpr int32_t CFI_CANNOT_SET_CWD = -7;
inline constexpr int32_t CFI_NO_READ_ACCESS = -9;
inline constexpr int32_t CFI_NO_WRITE_ACCESS = -10;
inline constexpr int32_t CFI_NOT_OPEN = -14;
inline constexpr int32_t CFI_NOT_A_DIRECTORY = -21;
inline constexpr int32_t CFI_TOO_MANY_FILES = -22;
inline constexpr int32_t CFI_END_OF_FILE = -23;
inline constexpr int32_t CFI_BAD_FORMAT = -38;
inline constexpr int32_t CFI_DIRECTORY_NOT_FOUND = -42;
inline constexpr int32_t CFI_LEVEL_TOO_DEEP = -44;
inline constexpr int32_t CFI_SYSTEM_ERROR = -59;
inline constexpr int32_t CFI_DISK_FULL = -120;
inline constexpr int32_t CFI_BAD_PARAMETER = -121;
inline constexpr int32_t CFI_OUT_OF_MEMORY = -122;
inline constexpr int32_t CFI_INVALID_REQUEST = -123;
inline constexpr int32_t CFI_PARAMETER_TOO_BIG = -143;
inline constexpr int32_t CFI_NOT_TEXT = -149;
inline constexpr int32_t CFI_UNEXPECTED_END = -157;
inline constexpr int32_t CFI_FILESPEC_TOO_LONG = -172;
inline constexpr int32_t CFI_INVALID_OPEN_MODE = -174;
inline constexpr int32_t CFI_OPERATION_FAILED = -181;
