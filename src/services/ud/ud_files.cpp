// Existence checks and deletion of files and empty directories.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

namespace {

constexpr int32_t NAME_OPERATIONS = UD_OP_TERMINATE | UD_OP_ADD_EXT;

// True when path has a directory part that does not exist.
bool directory_missing(const CMSG* path) {
  const char* slash = std::strrchr(path->text, '/');
  if (slash == nullptr || slash == path->text) return false;
  char dir[L_SPEC + 1];
  if (!UD__directory_of(path->text, dir)) return false;
  return UD__retry([&] { return access(dir, F_OK); }) != 0;
}

int32_t delete_once(const CMSG* spec, int32_t type) {
  CMSG path;
  bool found = false;
  const int32_t status = UD__resolve_existing(spec, type, NAME_OPERATIONS, &path, &found);
  if (status < 0) return status;
  struct stat info;
  if (UD__retry([&] { return lstat(path.text, &info); }) != 0) return udSysErr(-1);
  if (S_ISDIR(info.st_mode)) {
    if (UD__rmdir(path.text) == 0) return 0;
    if (errno == ENOTEMPTY || errno == EEXIST) errno = ENOTEMPTY;
    else if (errno != EACCES && errno != EPERM) errno = EINVAL;
    return udSysErr(-1);
  }
  // Permission to remove comes from the directory, so the file's own mode is left alone.
  return UD__unlink(path.text) == 0 ? 0 : udSysErr(-1);
}

}  // namespace

int32_t udCheck(const CMSG* spec, int32_t type) {
  CMSG path;
  bool found = false;
  const int32_t status = UD__resolve_existing(spec, type, NAME_OPERATIONS, &path, &found);
  if (status != 0) return status;
  // A name found is a file when it can be reached: a link to nothing is not one.
  if (found && UD__retry([&] { return access(path.text, F_OK); }) == 0) return 0;
  const int32_t missing = udSysErr(-1);
  if (missing == CFI_FILE_NOT_FOUND && directory_missing(&path)) return CFI_DIRECTORY_NOT_FOUND;
  return missing;
}

// A name that is not found with the type's extension is tried as given; other
// failures are reported as they are.
int32_t udDelete(const CMSG* spec, int32_t type) {
  const int32_t status = delete_once(spec, type);
  const bool retry = status == CFI_FILE_NOT_FOUND || status == CFI_INVALID_NAME;
  if (retry && UD__plain_type(type) != type) return delete_once(spec, UD__plain_type(type));
  return status;
}

int32_t udPurge(const CMSG* /*spec*/, int32_t /*type*/) { return 0; }
