// File attributes: rename, the header of one file, protection words and modes,
// dates, owners and directory creation.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

namespace {

// Turns a specification into a path, then reads or changes that file's attributes through calls
// such as stat, chmod and rename. A negative status from resolving the name is passed straight
// back; a successful one may be a type rather than 0, so callers test only the sign. The two
// protection converters share one table, so the words udGetProt reports and udModProt applies
// agree on their bits. Nothing is kept between calls.
constexpr int32_t NAME_OPERATIONS = UD_OP_TERMINATE | UD_OP_ADD_EXT;
constexpr int32_t HEADER_OPERATIONS = UD_OP_RECOGNISE | UD_OP_TERMINATE | UD_OP_ADD_EXT;

struct ProtectionBit {
  mode_t mode;
  uint16_t protection;
};

// Mode bits and protection bits; a write bit corresponds to a pair (write and delete).
constexpr ProtectionBit protection_bits[] = {
    {01, 0x4000},   {02, 0xA000},   {04, 0x1000},   {010, 0x0400},   {020, 0x0A00},   {040, 0x0100},
    {0100, 0x0040}, {0200, 0x00A0}, {0400, 0x0010}, {01000, 0x0004}, {02000, 0x000A}, {04000, 0x0001},
};

// Resolves an existing file's name and reads its full mode and owners.
int32_t stat_existing(const CMSG* spec, int32_t type, CMSG* path, struct stat* info) {
  bool found = false;
  const int32_t status = UD__resolve_existing(spec, type, NAME_OPERATIONS, path, &found);
  if (status < 0) return status;
  return UD__retry([&] { return stat(path->text, info); }) == 0 ? status : udSysErr(-1);
}

bool rename_no_replace(const char* from, const char* to) {
  if (UD__rename(from, to, RENAME_NOREPLACE) == 0) return true;
  // These two errors are taken to mean that the flag is not supported; any other, an existing
  // target included, is final and leaves errno as the call set it.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: refuse an existing target by hand.
  if (access(to, F_OK) == 0) {
    errno = EEXIST;
    return false;
  }
  return UD__rename(from, to, 0) == 0;
}

int32_t rename_once(const CMSG* old_spec, int32_t type, const CMSG* new_spec) {
  CMSG from;
  bool found = false;
  int32_t status = UD__resolve_existing(old_spec, type, NAME_OPERATIONS, &from, &found);
  if (status < 0) return status;
  CMSG old_dir;
  CMSG old_name;
  status = udSetSpec(&from, UD_TYPE_NO_FOLD, UD_OP_SPLIT, &old_dir, &old_name);
  if (status < 0) return status;
  CMSG new_dir;
  CMSG new_name;
  status = udSetSpec(new_spec, type, UD_OP_SPLIT, &new_dir, &new_name);
  if (status < 0) return status;
  CMSG to;
  // A new name without a directory stays beside the old file: /data/a renamed to b goes to /data,
  // not to the current directory. One with a directory is made absolute without regard to the old
  // name.
  status =
      new_dir.length == 0
          ? udSetSpec(&old_dir, type, UD_OP_MERGE | UD_OP_ADD_EXT | UD_OP_TERMINATE, &to, &new_name)
          : udSetSpec(new_spec, type, UD_OP_ABSOLUTE | UD_OP_ADD_EXT | UD_OP_TERMINATE, &to, nullptr);
  if (status < 0) return status;
  return rename_no_replace(from.text, to.text) ? 0 : udSysErr(-1);
}

}  // namespace

// A name not found with the type's extension is renamed as given.
int32_t udRename(const CMSG* old_spec, int32_t type, const CMSG* new_spec) {
  const int32_t status = rename_once(old_spec, type, new_spec);
  const bool retry = status == CFI_FILE_NOT_FOUND || status == CFI_INVALID_NAME;
  if (retry && UD__plain_type(type) != type) return rename_once(old_spec, UD__plain_type(type), new_spec);
  return status;
}

int32_t udGetHdr(const CMSG* spec, int32_t type, int32_t mask, udHdr* header) {
  CMSG path;
  const int32_t status = udSetSpec(spec, type, HEADER_OPERATIONS, &path, nullptr);
  if (status < 0) return status;
  // Stored before the file is looked up, so the type is filled in even when the lookup then fails.
  header->type = status;
  posix::stat info;
  const int32_t found = UD__stat_resolved(&path, &info);
  if (found < 0) return found;
  udSetHdr(&info, mask, header);
  return UD__entry_name(&path, header);
}

// The protection text must be one to three octal digits: it becomes the file mode.
int32_t udModHdr(const CMSG* spec, int32_t type, int32_t mask, const udHdr* header) {
  if (mask & CFI_VALID_REPRESENTATION) return CFI_INVALID_REQUEST;
  CMSG path;
  bool found = false;
  const int32_t status = UD__resolve_existing(spec, type, NAME_OPERATIONS, &path, &found);
  if (status < 0) return status;
  // Refused only after the name is resolved, so a name that cannot be resolved reports its own
  // status first.
  if (mask & CFI_VALID_OWNER) return CFI_INVALID_REQUEST;
  if (!(mask & CFI_VALID_PROTECTION)) return status;
  const int32_t length = header->protection.length;
  if (length < 1 || length > 3) return CFI_BAD_PARAMETER;
  // Digits build up in base 8: "644" gives 6, then 52, then 420, which is 0644, while a lone "7"
  // grants rights to others only. Each digit is checked before chmod runs, so bad text changes
  // nothing.
  mode_t mode = 0;
  for (int32_t i = 0; i < length; ++i) {
    const char digit = header->protection.text[i];
    if (digit < '0' || digit > '7') return CFI_BAD_PARAMETER;
    mode = mode * 8 + static_cast<mode_t>(digit - '0');
  }
  // The mode is replaced, not merged: set-id and sticky bits the file had are dropped.
  return chmod(path.text, mode & 0777) == 0 ? 0 : udSysErr(-1);
}

int32_t udCreDir(const CMSG* spec) {
  CMSG path;
  const int32_t status = udSetSpec(spec, 0, UD_OP_TERMINATE, &path, nullptr);
  if (status < 0) return status;
  return UD__mkdir(path.text, 0777) == 0 ? 0 : udSysErr(-1);
}

int32_t udGetOSDate(const CMSG* spec, int32_t type, int32_t which, time_t* time) {
  CMSG path;
  const int32_t status = udSetSpec(spec, type, NAME_OPERATIONS, &path, nullptr);
  if (status < 0) return status;
  posix::stat info;
  const int32_t found = UD__stat_resolved(&path, &info);
  if (found < 0) return found;
  switch (which) {
    case UD_DATE_CREATION: *time = static_cast<time_t>(info.creation_time); break;
    case UD_DATE_MODIFICATION: *time = static_cast<time_t>(info.modification_time); break;
    case UD_DATE_ACCESS: *time = static_cast<time_t>(info.access_time); break;
    // Another selector leaves *time as the caller had it, and the result is still 0.
    default: break;
  }
  return 0;
}

int32_t udGetOwner(const CMSG* spec, int32_t type, int32_t pair[2]) {
  CMSG path;
  struct stat info;
  const int32_t status = stat_existing(spec, type, &path, &info);
  if (status < 0) return status;
  // The group comes first, then the user.
  pair[0] = static_cast<int32_t>(info.st_gid);
  pair[1] = static_cast<int32_t>(info.st_uid);
  return 0;
}

int32_t udModOwner(const CMSG* spec, int32_t type) {
  CMSG path;
  bool found = false;
  const int32_t status = UD__resolve_existing(spec, type, NAME_OPERATIONS, &path, &found);
  return status < 0 ? status : CFI_INVALID_REQUEST;
}

// Mode 0644 gives 0x0010 and 0x00A0 for the owner, 0x0100 for the group and 0x1000 for others,
// together 0x11B0. File type bits match no table entry and drop out.
uint16_t UD__mode_to_prot(mode_t mode) {
  uint16_t word = 0;
  for (const ProtectionBit& bit : protection_bits) {
    if (mode & bit.mode) word |= bit.protection;
  }
  return word;
}

// Either bit of a write and delete pair is enough to give the write mode bit: 0x0080 alone becomes
// 0200, which converts back to 0x00A0. A round trip can therefore widen a word.
mode_t udProtToMode(uint16_t word) {
  mode_t mode = 0;
  for (const ProtectionBit& bit : protection_bits) {
    if (word & bit.protection) mode |= bit.mode;
  }
  return mode;
}

int32_t udGetProt(const CMSG* spec, int32_t type, uint16_t* word) {
  CMSG path;
  struct stat info;
  const int32_t status = stat_existing(spec, type, &path, &info);
  if (status < 0) return status;
  *word = UD__mode_to_prot(info.st_mode);
  return 0;
}

int32_t udModProt(const CMSG* spec, int32_t type, uint16_t set, uint16_t clear) {
  CMSG path;
  struct stat info;
  const int32_t status = stat_existing(spec, type, &path, &info);
  if (status < 0) return status;
  // Clearing comes last, so a right named in both words ends up removed. From 0644, setting 0x0400
  // and clearing 0x1000 gives 0654, then 0650. The mask strips the file type bits that stat
  // reports along with the mode.
  const mode_t mode = ((info.st_mode & 07777) | udProtToMode(set)) & ~udProtToMode(clear);
  return chmod(path.text, mode) == 0 ? 0 : udSysErr(-1);
}

int32_t udReserve(const CMSG* /*spec*/, int32_t /*type*/) { return CFI_INVALID_REQUEST; }

int32_t udUnreserve(const CMSG* /*spec*/, int32_t /*type*/) { return CFI_INVALID_REQUEST; }

int32_t udCopy() { return 2; }
