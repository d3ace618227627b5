// Finding existing files: an exact name first, then the last component in lower case
// (the case in which files are named here), else the last component matched without
// regard to case in its directory (names differing only in case, as a case-insensitive
// file system would take them).
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "services/env/env.h"
#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

namespace {

bool exists(const char* path) {
  struct stat status;
  return UD__retry([&] { return lstat(path, &status); }) == 0;
}

// The name with its last component in lower case, when that differs from the name and
// exists: path becomes it. Costs one status call, where a search of the directory
// would read all of it.
bool match_lower_case(CMSG* path) {
  char lowered[L_SPEC + 1];
  std::strcpy(lowered, path->text);
  char* slash = std::strrchr(lowered, '/');
  bool differs = false;
  for (char* c = slash ? slash + 1 : lowered; *c != '\0'; ++c) {
    differs = differs || UD__to_lower(*c) != *c;
    *c = UD__to_lower(*c);
  }
  if (!differs || !exists(lowered)) return false;
  std::strcpy(path->text, lowered);
  return true;
}

}  // namespace

bool UD__find_existing(CMSG* path) {
  if (exists(path->text)) return true;
  if (errno != ENOENT) return false;
  const int saved = errno;
  const bool found = match_lower_case(path) || UD__match_without_case(path);
  if (!found) errno = saved;
  return found;
}

int32_t UD__resolve_existing(const CMSG* spec, int32_t type, int32_t operations, CMSG* out, bool* found) {
  const int32_t status = udSetSpec(spec, type, operations | UD_OP_TERMINATE, out, nullptr);
  *found = status >= 0 && UD__find_existing(out);
  return status;
}

// The status of the exact name is read first: when it is there, the name needs no
// separate test of existence. Only a missing name is looked for without regard to case.
int32_t UD__stat_resolved(CMSG* path, posix::stat* info) {
  if (UD__retry([&] { return posix::filestat(path->text, info); }) == 0) return 0;
  if (errno != ENOENT || !UD__find_existing(path)) return udSysErr(-1);
  return UD__retry([&] { return posix::filestat(path->text, info); }) == 0 ? 0 : udSysErr(-1);
}

int32_t UD__plain_type(int32_t type) { return type >= UD_TYPE_NO_FOLD ? UD_TYPE_NO_FOLD : 0; }

const char* UD__temp_directory() {
  for (const char* variable : {"KORA_TMP_DIR", "TMP", "TMPDIR"}) {
    const char* value = ENV_translate_variable(variable);
    if (value != nullptr && value[0] != '\0' && std::strlen(value) <= static_cast<size_t>(L_SPEC)) {
      return value;
    }
  }
  return "/tmp";
}

int32_t UD__entry_name(const CMSG* path, udHdr* header) {
  CMSG dir;
  CMSG name;
  const int32_t status = udSetSpec(path, UD_TYPE_NO_FOLD, UD_OP_SPLIT, &dir, &name);
  if (status < 0) return status;
  std::memcpy(header->name.text, name.text, static_cast<size_t>(name.length));
  header->name.length = name.length;
  return status;
}
