// Whether a symbolic link may be followed to a file that is appended to: the rule by
// which the kernel protects shared directories from links planted by other users,
// applied whatever the machine's own setting.
#include <sys/stat.h>
#include <unistd.h>

#include "services/ud/ud_internal.h"

namespace {

// A directory where another user may put a name: sticky (as /tmp) or writable by
// anyone.
bool is_shared_directory(const char* path) {
  char directory[L_SPEC + 1];
  if (!UD__directory_of(path, directory)) return true;
  struct stat status {};
  if (UD__retry([&] { return stat(directory, &status); }) != 0) return true;
  return (status.st_mode & (S_ISVTX | S_IWOTH)) != 0;
}

}  // namespace

bool UD__may_follow_link(const char* path) {
  struct stat link {};
  if (UD__retry([&] { return lstat(path, &link); }) != 0 || !S_ISLNK(link.st_mode)) return true;
  if (link.st_uid == geteuid() || link.st_uid == 0) return true;
  return !is_shared_directory(path);
}
