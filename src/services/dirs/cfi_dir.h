// Part-file headers and directory services of the numbered file routines.
//
// Part-file header: the fixed header at the start of part, checkpoint and UDF files
// ("KORA" magic, release, the writer's representation, a short field, two counted
// texts, a date). Selected fields are read or written on an open binary channel, or
// for a file given by name.
//
// Directory services: listings entry by entry (with sub-listings), existence, delete,
// purge, rename, directory creation, reservation, file attributes (with part-header
// fields for PART files) and the default directories.
//
// By-reference family: every argument by pointer, the status last (0 or more success,
// negative a file-layer status, cfi.h). Specifications are counted strings of at most
// L_SPEC characters; file types are taken modulo 1000 where stated.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "services/cfi/cfi.h"

// Types and default-directory indexes are taken modulo this.
inline constexpr int32_t CFI_TYPE_MODULUS = 1000;
inline constexpr int32_t CFI_TYPE_PART = 2;

// ---- Part-file header ---------------------------------------------------------------

// Field flags of udModPrtHdr.
inline constexpr int32_t CFI_PART_REPRESENTATION = 0x01;
inline constexpr int32_t CFI_PART_SHORT = 0x02;
inline constexpr int32_t CFI_PART_TEXT1 = 0x04;
inline constexpr int32_t CFI_PART_TEXT2 = 0x08;
inline constexpr int32_t CFI_PART_DATE = 0x10;
inline constexpr int32_t CFI_PART_ALL = 0x1F;

inline constexpr int32_t CFI_PART_READ = 0;
inline constexpr int32_t CFI_PART_WRITE = 1;

inline constexpr int32_t CFI_NOT_A_PART_FILE = -150;  // "Not a part file"
inline constexpr int32_t CFI_PRE_V9_FILE = -183;      // "Part file is a pre-V9 file"

// Reads (direction 0) or writes (1) the fields selected by flags on the open binary
// channel; the channel's position is the same afterwards. Reading sets the fields'
// valid bits in header->valid_mask.
int32_t udModPrtHdr(const int32_t* channel, int32_t flags, int32_t direction, udHdr* header);
// The release number of the header on the open binary channel.
int32_t udGetRelNo(const int32_t* channel, int32_t* release);

// Named access: text 2, representation index (read only), short field, text 1.
void fm1556_(const CMSG* spec, const int32_t* type, const int32_t* direction, CMSG* text,
             int32_t* status);
void fm1557_(const CMSG* spec, const int32_t* type, const int32_t* direction, int32_t* representation,
             int32_t* status);
void fm1558_(const CMSG* spec, const int32_t* type, const int32_t* direction, int32_t* value,
             int32_t* status);
void fm1559_(const CMSG* spec, const int32_t* type, const int32_t* direction, CMSG* text,
             int32_t* status);
// The release number of a named file.
void fm2400_(const CMSG* spec, const int32_t* type, int32_t* release, int32_t* status);

// Statuses of one part-header access to a named file: its open, the field transfer
// and the close (the last two 0 when the open failed).
struct CFI_part_access {
  int32_t open;
  int32_t transfer;
  int32_t close;
};
// Opens spec as a binary stream (read, or update for writing; no data-format
// conversion), transfers the fields of flags with udModPrtHdr and closes keeping the
// file. Shared by the named header routines, the listing and the attribute routines.
CFI_part_access CFI__part_fields(const CMSG* spec, int32_t type, int32_t flags, int32_t direction,
                                 udHdr* header);

// ---- Directory listings ---------------------------------------------------------------

// Opens a listing of dirspec with the options (OS layer's listing bits) and a pattern
// of at most 30 characters; status = the listing's channel.
void fm1060_(const CMSG* dirspec, const int32_t* options, const int32_t* unused, const CMSG* pattern,
             int32_t* status);
// Opens a sub-listing of the directory entry `entry` of a listing; status = channel.
void fm1061_(const int32_t* channel, const CMSG* entry, int32_t* status);
// Next entry into header: status 0, or the end code 1 or 2 (kept for later calls).
void fm1160_(const int32_t* channel, udHdr* header, int32_t* status);
// Full specification of an entry name of the listing.
void fm1161_(const int32_t* channel, const CMSG* entry, CMSG* spec, int32_t* status);

// ---- File management --------------------------------------------------------------------

// Existence: 0 exists, 1 does not, -42 when its directory does not exist.
void fm1500_(const CMSG* spec, const int32_t* type, int32_t* status);
// Deletes a file (made writable first when read-only) or an empty directory.
void fm1510_(const CMSG* spec, const int32_t* type, int32_t* status);
// Purges old versions: nothing to do here, status 0.
void fm1511_(const CMSG* spec, const int32_t* type, int32_t* status);
// Renames to new_name (a name component of at most 30 characters, or a specification);
// an existing target is never replaced.
void fm1520_(const CMSG* spec, const int32_t* type, const CMSG* new_name, int32_t* status);
void fm1530_(const CMSG* spec, const int32_t* unused, int32_t* status);
// Reservations do not exist here: -123.
void fm1540_(const CMSG* spec, const int32_t* type, const int32_t* mode, int32_t* status);
void fm1541_(const CMSG* spec, const int32_t* type, int32_t* status);
// Attributes selected by mask (valid-mask bits, cfi.h); PART files add their
// part-header fields.
void fm1550_(const CMSG* spec, const int32_t* type, const int32_t* mask, udHdr* header, int32_t* status);
void fm1551_(const CMSG* spec, const int32_t* type, const int32_t* mask, const udHdr* header,
             int32_t* status);

// Entry of the file-management routines: the debug hook, then a specification longer
// than L_SPEC refused with too_long. True when the routine goes on.
bool CFI__enter_file_routine(int32_t routine, const CMSG* spec, int32_t too_long, int32_t* status);

// ---- Default directories ------------------------------------------------------------------

// index modulo 1000: 1 current, 2 first library, 3 second library; else -121.
void fm1600_(const int32_t* index, CMSG* spec, int32_t* status);
// Index 1 also changes the process's working directory; 2 and 3 must name an
// accessible directory.
void fm1610_(const int32_t* index, const CMSG* spec, int32_t* status);
