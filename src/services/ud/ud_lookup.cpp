// Finding existing files: an exact name first, else the last component matched
// without regard to case in its directory (names differing only in case, as a
// case-insensitive file system would take them).
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "services/env/env.h"
#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

namespace {

bool equal_no_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (UD__to_lower(*a) != UD__to_lower(*b)) return false;
  }
  return *a == *b;
}

bool exists(const char* path) {
  struct stat status;
  return UD__retry([&] { return lstat(path, &status); }) == 0;
}

// Replaces the last component of path by the first name of its directory, in sorted
// order, that equals it without regard to case. False when there is none.
bool match_without_case(CMSG* path) {
  char* slash = std::strrchr(path->text, '/');
  char* name = slash ? slash + 1 : path->text;
  if (*name == '\0') return false;
  char dir[L_SPEC + 1] = ".";
  if (slash == path->text) {
    std::strcpy(dir, "/");
  } else if (slash) {
    const size_t n = static_cast<size_t>(slash - path->text);
    std::memcpy(dir, path->text, n);
    dir[n] = '\0';
  }
  posix::DIR* listing = posix::opendir(dir);
  if (listing == nullptr) return false;
  char best[L_SPEC + 1] = "";
  const size_t length = std::strlen(name);
  while (const char* entry = posix::readdir(listing)) {
    if (std::strlen(entry) == length && equal_no_case(entry, name) &&
        (best[0] == '\0' || std::strcmp(entry, best) < 0)) {
      std::memcpy(best, entry, length + 1);
    }
  }
  posix::closedir(listing);
  if (best[0] == '\0') return false;
  std::memcpy(name, best, length);
  return true;
}

}  // namespace

int32_t UD__resolve_existing(const CMSG* spec, int32_t type, int32_t operations, CMSG* out,
                             bool* found) {
  const int32_t status = udSetSpec(spec, type, operations | UD_OP_TERMINATE, out, nullptr);
  *found = false;
  if (status < 0) return status;
  if (exists(out->text)) {
    *found = true;
  } else if (errno == ENOENT) {
    const int saved = errno;
    *found = match_without_case(out);
    if (!*found) errno = saved;
  }
  return status;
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
