// OS file layer: the file-name resolver and file-type table, the OS channels (open,
// read, write, position, close, print, replace, scratch), existence and deletion,
// directory listings, rename and file attributes.
//
// Every routine returns a file-layer status (services/ud/ud_status.h): 0 or more is
// success, negative is a status. File specifications are counted strings (CMSG) of
// at most L_SPEC characters; the resolver may add a zero byte after the text, which
// the record's L_SPEC + 1 bytes of text room allow.
#pragma once

#include <sys/types.h>

#include <compare>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/cmsg/cmsg_record.h"
#include "core/posix/posix.h"
#include "services/ud/ud_header.h"
#include "services/ud/ud_status.h"

// ---- File-type table ------------------------------------------------------------

inline constexpr int32_t UD_TYPE_COUNT = 129;    // types 0..128
inline constexpr int32_t UD_TYPE_NO_FOLD = 500;  // type + 500: the same type, no case folding
inline constexpr int32_t UD_TYPE_DIRECTORY = 100;

inline constexpr uint8_t UD_CLASS_BINARY = 0;
inline constexpr uint8_t UD_CLASS_TEXT = 1;
inline constexpr uint8_t UD_CLASS_DIRECTORY = 2;

// One row: 4-character name, a zero byte, 3-character extension (upper case, blanks
// when none), a zero byte, the class.
struct udFmtRow {
  char name[5];
  char extension[4];
  uint8_t file_class;
};
extern const udFmtRow fmtTbl[UD_TYPE_COUNT];

// ---- Resolver -------------------------------------------------------------------

// Operation bits of udSetSpec.
inline constexpr int32_t UD_OP_ABSOLUTE = 0x001;  // complete from the root or a default directory
inline constexpr int32_t UD_OP_ADD_EXT = 0x002;
inline constexpr int32_t UD_OP_STRIP_EXT = 0x004;
inline constexpr int32_t UD_OP_SPLIT = 0x008;  // directory to output, name to second
inline constexpr int32_t UD_OP_MERGE = 0x010;  // second continues the input
inline constexpr int32_t UD_OP_EMPTY_OK = 0x020;
inline constexpr int32_t UD_OP_WILDCARDS = 0x040;  // in the final name
inline constexpr int32_t UD_OP_TERMINATE = 0x080;  // zero byte; prefix names made absolute
inline constexpr int32_t UD_OP_RECOGNISE = 0x100;  // result: the type of the extension
inline constexpr int32_t UD_OP_NO_FOLD = 0x200;

inline constexpr int32_t UD_NAME_MAX = 30;  // one name component

using udSetSpecFn = int32_t (*)(const CMSG* input, int32_t type, int32_t operations, CMSG* output,
                                CMSG* second);

// Resolves input under the file type and operations into output. Result: -5 for an
// invalid name, else 0, 1 when the final name has wildcards, or (UD_OP_RECOGNISE) the
// type whose extension the result carries. Input and output may be the same record.
int32_t udSetSpec(const CMSG* input, int32_t type, int32_t operations, CMSG* output, CMSG* second);
// Installs a routine that receives every later udSetSpec call; returns it.
udSetSpecFn udReplaceSetSpec(udSetSpecFn routine);

// Default directories: 1 current, 2 first library, 3 second library, 4 utility,
// 5 printer name.
inline constexpr int32_t UD_DEF_CURRENT = 1;
inline constexpr int32_t UD_DEF_LIBRARY1 = 2;
inline constexpr int32_t UD_DEF_LIBRARY2 = 3;
inline constexpr int32_t UD_DEF_UTILITY = 4;
inline constexpr int32_t UD_DEF_PRINTER = 5;
inline constexpr const char* UD_UTILITY_DEFAULT = "/usr/qob/bin";

// Sets up the default directories and frees every OS channel slot.
int32_t udInit();
int32_t udSetDef(int32_t n, const CMSG* spec);
int32_t udGetDef(int32_t n, CMSG* out);
// The default record n (1..5), for the layer's own use; null for another n.
const CMSG* UD__default(int32_t n);
// Stores ch in prefix slot 0 or 1 when it is printable punctuation other than "/".
void udSetPrefix(char ch, int32_t slot);
int32_t udCpySpc(CMSG* out, const CMSG* in);

// Name services: one resolver call each.
int32_t udValid(const CMSG* spec, int32_t type, int32_t kind);  // kind 0 plain, 1 empty ok, 2 wildcards
int32_t udSplit(const CMSG* spec, int32_t type, CMSG* dir, CMSG* name);
int32_t udMerge(const CMSG* dir, int32_t type, CMSG* name, CMSG* out);
int32_t udExten(const CMSG* spec, int32_t type, CMSG* out);
int32_t udNoexten(const CMSG* spec, int32_t type, CMSG* out);
int32_t udGlobl(CMSG* name, int32_t type, CMSG* out);
int32_t udExpand(const CMSG* spec, int32_t type, CMSG* out);
int32_t udSimple(const CMSG* spec, int32_t type, CMSG* out);
// Type of an existing file: 100 for a directory, else the type of its extension or 0.
int32_t udGetType(const CMSG* spec, int32_t type);
// Follows symbolic links (at most UD_LINK_MAX) to the full name of the final file.
inline constexpr int32_t UD_LINK_MAX = 40;
int32_t udResolveLink(const CMSG* spec, int32_t type, CMSG* out);

// Wildcards: "*" any run, "?" any one character, letters equal without regard to case.
int32_t udMatch(const CMSG* pattern, const CMSG* name);
int32_t udMatchRange(const char* pattern, const char* pattern_end, const char* name,
                     const char* name_end);

// A new unique file name of at most 30 characters.
int32_t udUnique(CMSG* out);
uint32_t udUniqueSeed();
// Tests: fix the seed and the counter of unique names.
void UD__set_unique_state(uint32_t seed, int32_t counter);

// ---- OS channels ------------------------------------------------------------------

inline constexpr int32_t UD_CHANNEL_COUNT = 20;

inline constexpr int32_t UD_ORG_BINARY = 1;
inline constexpr int32_t UD_ORG_TEXT = 2;
inline constexpr int32_t UD_ORG_BLOCKS = 3;
inline constexpr int32_t UD_ORG_RECORDS = 4;
inline constexpr int32_t UD_ORG_LISTING = 5;

inline constexpr int32_t UD_ACC_READ = 1;
inline constexpr int32_t UD_ACC_NEW = 2;
inline constexpr int32_t UD_ACC_REPLACE = 3;
inline constexpr int32_t UD_ACC_APPEND = 4;
inline constexpr int32_t UD_ACC_UPDATE = 5;
inline constexpr int32_t UD_ACC_PRINT = 6;
inline constexpr int32_t UD_ACC_SCRATCH = 7;

// udOpen's mode: organisation * 16 + access, plus this bit to leave the header alone.
inline constexpr int32_t UD_MODE_NO_HEADER = 0x100;

inline constexpr int32_t UD_BLOCK_SIZE = 512;
inline constexpr int32_t UD_RECORD_MAX = 9999;  // length-prefixed records
// Bytes of a text line passed over beyond what the reader takes before the input
// counts as not text (a device, or a file without line ends).
inline constexpr int64_t UD_LINE_SKIP_MAX = 1 << 20;

// A listing's pattern: at most one node per listing.
struct udPattern {
  udPattern* next;
  CMSG pattern;
};

struct udFcb {
  int32_t organisation;   // UD_ORG_*, 0 in the free marker
  int32_t access;         // UD_ACC_*, or a listing's option bits
  int32_t record_length;  // records: 0 length-prefixed, else fixed
  int32_t fd;             // -1 when none
  FILE* stream;
  posix::DIR* dir;
  udPattern* first_pattern;
  udPattern* last_pattern;
  CMSG spec;           // resolved specification, zero-terminated
  CMSG* temp_spec;     // replacement or print file
  bool write_through;  // text: each line reaches the file as it is written
  // Descriptor channels on regular files: bytes written but not yet handed to the
  // system, which go to the file at the descriptor's offset (see udWrite). Null when
  // the channel writes at once.
  char* write_behind;
  int32_t held;  // bytes in write_behind
  // The file the terminate signal removes, while there is one: a replacement's side
  // file or a print file.
  const char* volatile terminate_removes;
  mode_t final_mode;  // replacements: the mode the side file takes when kept
  // Text channels: bytes read from the file ahead of the lines taken (UD__read_line),
  // null until the first read; whether the last read found the end of the file (which
  // stays the end until the channel is moved); whether the stream holds lines not yet
  // flushed.
  char* read_ahead;
  int32_t ahead_taken;
  int32_t ahead_held;
  bool read_ended;
  bool stream_written;
};

extern udFcb CFI_null_udfcb;
extern udFcb* udFcbTbl[UD_CHANNEL_COUNT];

int32_t udAlcChn();
// Inside the terminate signal: removes the files of open channels that are not yet what
// they are to be (replacements' side files and print files; async-signal-safe), so that
// an ended run leaves none behind.
void UD_remove_temporaries_signal_safe();
void udFcbInit(udFcb* block, int32_t organisation, int32_t access);
// The open block of channel, or null when the channel is out of range or free.
udFcb* UD__channel(int32_t channel);

int32_t udOpen(const CMSG* spec, int32_t mode, int32_t type, udHdr* header, CMSG* fullspec);
int32_t udClose(int32_t channel, int32_t disposition);  // 0 keep, other discard
int32_t udRead(int32_t channel, int32_t n, void* buffer);
int32_t udWrite(int32_t channel, int32_t n, const void* buffer);  // text: n = -1 page break
int32_t udSeek(int32_t channel, int32_t position);
// Descriptor channels: places the channel at a byte offset (udSeek goes to the block
// boundary below it). 0, or a status.
int32_t udSeekByte(int32_t channel, int32_t offset);
// Text channels: from now on each line written reaches the file's end at once, in one
// write, so a failed write (a full file system) is told by the line that meets it and
// writers sharing the file keep each other's lines whole.
int32_t udWriteThrough(int32_t channel);
// Why the last print of a print file's close failed, as a line for the user ("Printing
// failed: ..."), and the file that was kept in its stead; false (nothing filled) when the
// last print did not fail.
bool udAskPrintFailure(CMSG* reason, CMSG* kept);
int32_t udNote(int32_t channel);

int32_t udCheck(const CMSG* spec, int32_t type);
// True when a and b, each found as a read under its type would find it, are one file:
// the same file when both exist, else the same full name.
bool udSameFile(const CMSG* a, int32_t type_a, const CMSG* b, int32_t type_b);
// A file as the file system knows it. The status-change time, which no one can set back,
// tells a file that took over a freed inode from the one that had it.
struct udFileId {
  uint64_t device;
  uint64_t inode;
  int64_t change_seconds;
  int64_t change_nanoseconds;
  auto operator<=>(const udFileId&) const = default;
};
// The file a read of spec under its type would find; false when there is none.
bool udFileIdentity(const CMSG* spec, int32_t type, udFileId* id);
int32_t udDelete(const CMSG* spec, int32_t type);
int32_t udPurge(const CMSG* spec, int32_t type);

// value >= 0 is returned as it is; a negative value means errno tells the error.
int32_t udSysErr(int32_t value);
// A system error whatever errno it carries (a refused start): -59, the errno kept for
// udGetErr and noted in the system log.
int32_t udSetErr(int error);
int32_t udGetErr(CMSG* out);

// Login name: length 0 until fetched.
struct udLogin {
  int32_t length;
  char text[64];
};
extern udLogin udLogname;
int32_t udInit2();

void udSetHdr(const posix::stat* status, int32_t mask, udHdr* header);
void udTimeToDate(time_t time, CFI_day_time* pair);

// One option token: key and value point into the option text.
struct udToken {
  char* key;
  char* value;
  int32_t key_length;
  int32_t value_length;
};
int32_t udParse(CMSG* options, int32_t* position, udToken* token);

// Items: 11 -> 0, 14 -> 253, 21 -> 103 (int32 out); 12 the login name (CFI_text<16> out).
int32_t udQuery(int32_t item, void* out);
int32_t udSetup();
int32_t udTerm();
int32_t udDebug(int32_t* status);
// 1 when the process belongs to the group "KORA_" + the privilege's name, else 0.
int32_t udChkPriv(int32_t privilege);

// ---- Directory listings and attributes -----------------------------------------------

// Listing options.
inline constexpr int32_t UD_LIST_LATE_PATTERN =
    0x0400;  // test patterns after status; never on directories
inline constexpr int32_t UD_LIST_PATTERN_ARG = 0x0800;
inline constexpr int32_t UD_LIST_WILD_DIR = 0x1000;  // the directory argument ends in a pattern
inline constexpr int32_t UD_LIST_NAMES_ONLY = 0x2000;
inline constexpr int32_t UD_LIST_SUB = 0x8000;

// End codes of udDirGet.
inline constexpr int32_t UD_LIST_END = 2;
inline constexpr int32_t UD_LIST_SUB_END = 1;

int32_t udDirOpn(const CMSG* dirspec, int32_t options, const CMSG* pattern, CMSG* fullspec);
int32_t udDirOp2(int32_t channel, const CMSG* subdir, CMSG* fullspec);
int32_t udDirGet(int32_t channel, udHdr* header);
int32_t udDirSpc(int32_t channel, const CMSG* name, CMSG* out);
int32_t udDirCls(int32_t channel);
int32_t udDirStat(posix::DIR* dir, const CMSG* fullname, int32_t type, int32_t mask, udHdr* header);

int32_t udRename(const CMSG* old_spec, int32_t type, const CMSG* new_spec);
int32_t udGetHdr(const CMSG* spec, int32_t type, int32_t mask, udHdr* header);
int32_t udModHdr(const CMSG* spec, int32_t type, int32_t mask, const udHdr* header);
int32_t udCreDir(const CMSG* spec);

inline constexpr int32_t UD_DATE_CREATION = 1;
inline constexpr int32_t UD_DATE_MODIFICATION = 2;
inline constexpr int32_t UD_DATE_ACCESS = 3;
int32_t udGetOSDate(const CMSG* spec, int32_t type, int32_t which, time_t* time);
// pair[0] the group id, pair[1] the user id.
int32_t udGetOwner(const CMSG* spec, int32_t type, int32_t pair[2]);
int32_t udModOwner(const CMSG* spec, int32_t type);
int32_t udGetProt(const CMSG* spec, int32_t type, uint16_t* word);
int32_t udModProt(const CMSG* spec, int32_t type, uint16_t set, uint16_t clear);
mode_t udProtToMode(uint16_t word);
uint16_t UD__mode_to_prot(mode_t mode);
int32_t udReserve(const CMSG* spec, int32_t type);
int32_t udUnreserve(const CMSG* spec, int32_t type);
int32_t udCopy();

// Tests: forget the multi-byte decision, the replacement resolver and the unique-name
// state, and free every channel slot.
void UD__reset_module();
