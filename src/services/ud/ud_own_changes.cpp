// The system calls through which this process adds names to a directory or removes them:
// each tells the kept directory listing what it changed.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/posix/posix.h"
#include "services/ud/ud_internal.h"

namespace {

template <typename Call>
int watched(const char* first, const char* second, Call call) {
  const UD__change_watch watch = UD__watch_names(first, second);
  const int result = call();
  const int saved = errno;
  UD__note_names(watch);
  errno = saved;
  return result;
}

}  // namespace

int UD__open(const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) == 0) return posix::open(path, flags, mode);
  return watched(path, nullptr, [&] { return posix::open(path, flags, mode); });
}

int UD__unlink(const char* path) {
  return watched(path, nullptr, [&] { return ::unlink(path); });
}

int UD__rmdir(const char* path) {
  return watched(path, nullptr, [&] { return ::rmdir(path); });
}

int UD__mkdir(const char* path, mode_t mode) {
  return watched(path, nullptr, [&] { return ::mkdir(path, mode); });
}

int UD__rename(const char* from, const char* to, unsigned flags) {
  return watched(from, to, [&] { return renameat2(AT_FDCWD, from, AT_FDCWD, to, flags); });
}
