// Name services: fixed resolver calls for validating, splitting, merging and
// extending names, the type of an existing file, and following symbolic links.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

int32_t udValid(const CMSG* spec, int32_t type, int32_t kind) {
  static constexpr int32_t operations[] = {0, UD_OP_EMPTY_OK, UD_OP_WILDCARDS};
  CMSG discarded;
  const int32_t ops = (kind >= 0 && kind <= 2) ? operations[kind] : 0;
  return udSetSpec(spec, type, ops, &discarded, nullptr);
}

int32_t udSplit(const CMSG* spec, int32_t type, CMSG* dir, CMSG* name) {
  return udSetSpec(spec, type, UD_OP_SPLIT | UD_OP_ADD_EXT, dir, name);
}

int32_t udMerge(const CMSG* dir, int32_t type, CMSG* name, CMSG* out) {
  return udSetSpec(dir, type, UD_OP_MERGE | UD_OP_ADD_EXT, out, name);
}

int32_t udExten(const CMSG* spec, int32_t type, CMSG* out) {
  return udSetSpec(spec, type, UD_OP_ADD_EXT, out, nullptr);
}

int32_t udNoexten(const CMSG* spec, int32_t type, CMSG* out) {
  return udSetSpec(spec, type, UD_OP_STRIP_EXT, out, nullptr);
}

int32_t udGlobl(CMSG* name, int32_t type, CMSG* out) {
  return udMerge(UD__default(UD_DEF_UTILITY), type, name, out);
}

int32_t udExpand(const CMSG* spec, int32_t type, CMSG* out) {
  return udSetSpec(spec, type, UD_OP_ABSOLUTE | UD_OP_ADD_EXT, out, nullptr);
}

int32_t udSimple(const CMSG* spec, int32_t type, CMSG* out) {
  CMSG dir;
  return udSetSpec(spec, type, UD_OP_SPLIT | UD_OP_STRIP_EXT, &dir, out);
}

int32_t udGetType(const CMSG* spec, int32_t type) {
  CMSG path;
  const int32_t result = udSetSpec(spec, type, UD_OP_RECOGNISE | UD_OP_TERMINATE | UD_OP_ADD_EXT, &path, nullptr);
  if (result < 0) return result;
  const int32_t plain = ((type % 1000) + 1000) % 1000;
  if (plain >= UD_TYPE_NO_FOLD) return result;
  posix::stat status;
  const int32_t found = UD__stat_resolved(&path, &status);
  if (found < 0) return found;
  return (status.mode & UD_MODE_DIRECTORY) ? UD_TYPE_DIRECTORY : result;
}

// Follows the links of the name from its own directory, never changing the process's
// current directory, and stops after UD_LINK_MAX links (a cycle ends there too).
int32_t udResolveLink(const CMSG* spec, int32_t type, CMSG* out) {
  CMSG path;
  udCpySpc(&path, spec);
  path.text[path.length] = '\0';
  for (int32_t links = 0; links <= UD_LINK_MAX; ++links) {
    CMSG dir;
    CMSG name;
    int32_t status = udSetSpec(&path, type, UD_OP_SPLIT | UD_OP_ADD_EXT | UD_OP_TERMINATE, &dir, &name);
    if (status < 0) return status;
    CMSG joined;
    status = udSetSpec(&dir, UD_TYPE_NO_FOLD, UD_OP_MERGE | UD_OP_TERMINATE, &joined, &name);
    if (status < 0) return status;

    char target[L_SPEC + 1];
    const ssize_t n = posix::readlink(joined.text, target, sizeof target);
    if (n > L_SPEC) return CFI_INVALID_NAME;
    if (n < 0) {
      if (errno != EINVAL && errno != ENOENT) return udSysErr(-1);
      // Not a link: the final name in the absolute form of its directory.
      CMSG absolute;
      if (dir.length > 0 && dir.text[0] == '/') {
        absolute = dir;
      } else {
        if (getcwd(absolute.text, sizeof absolute.text) == nullptr) return udSysErr(-1);
        absolute.length = static_cast<int32_t>(std::strlen(absolute.text));
        if (dir.length > 0) {
          status = udSetSpec(&absolute, UD_TYPE_NO_FOLD, UD_OP_MERGE, &absolute, &dir);
          if (status < 0) return status;
        }
      }
      return udMerge(&absolute, type, &name, out);
    }
    target[n] = '\0';
    // A relative target is relative to the link's own directory.
    CMSG next;
    if (!UD__set_text(&next, target)) return CFI_INVALID_NAME;
    if (target[0] != '/' && dir.length > 0) {
      status = udSetSpec(&dir, UD_TYPE_NO_FOLD, UD_OP_MERGE | UD_OP_TERMINATE, &next, &next);
      if (status < 0) return status;
    }
    path = next;
  }
  return CFI_LEVEL_TOO_DEEP;
}
