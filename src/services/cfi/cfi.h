// Numbered file routines: the settings record that the whole file layer shares.
//
// cfiCom is the file layer's one settings record. The file header record (udHdr) and the
// status codes live with the OS layer below, which reports them too; this header brings
// them to every user of the numbered file routines.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "services/ud/ud_header.h"
#include "services/ud/ud_status.h"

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

// What the OS layer below keeps in and takes from the record: the letter-case bits and
// the prefix characters that every name it resolves or lists is read with, and the last
// system error that had no status of its own.
inline int16_t CFI__letter_case() { return static_cast<int16_t>(cfiCom.flags & CFI_FLAG_CASE_BITS); }
inline void CFI__drop_letter_case() { cfiCom.flags &= static_cast<int16_t>(~CFI_FLAG_CASE_BITS); }
inline char CFI__prefix(int32_t slot) { return cfiCom.prefix[slot]; }
inline void CFI__set_prefix(int32_t slot, char ch) { cfiCom.prefix[slot] = ch; }
inline int32_t CFI__saved_system_error() { return cfiCom.saved_system_error; }
inline void CFI__save_system_error(int32_t error) { cfiCom.saved_system_error = error; }
