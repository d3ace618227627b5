// Whether a symbolic link may be followed to a file that is appended to: the rule by
// which the kernel protects shared directories from links planted by other users,
// applied whatever the machine's own setting.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "services/ud/ud_internal.h"

namespace {

// A directory where another user may put a name: sticky (as /tmp) or writable by
// anyone.
bool is_shared_directory(const char* path) {
  const char* slash = std::strrchr(path, '/');
  CMSG directory;
  if (slash == nullptr) {
    std::strcpy(directory.text, ".");
  } else {
    const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
    if (length > static_cast<size_t>(L_SPEC)) return true;
    std::memcpy(directory.text, path, length);
    directory.text[length] = '\0';
  }
  struct stat status {};
  if (UD__retry([&] { return stat(directory.text, &status); }) != 0) return true;
  return (status.st_mode & (S_ISVTX | S_IWOTH)) != 0;
}

}  // namespace

bool UD__may_follow_link(const char* path) {
  struct stat link {};
  if (UD__retry([&] { return lstat(path, &link); }) != 0 || !S_ISLNK(link.st_mode)) return true;
  if (link.st_uid == geteuid() || link.st_uid == 0) return true;
  return !is_shared_directory(path);
}
