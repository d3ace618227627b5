// Preloaded into a program under test: the reads of one file fail with EIO from a given
// one on, as a failing disk would. VELT_READ_FAULT_FILE names the file (the last component
// of its path), VELT_READ_FAULT_AT the first read that fails, counted from 1. The program
// reads its text files with read() on their descriptors, which this library stands in for.
#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using read_fn = ssize_t (*)(int, void*, size_t);

long reads_of_file = 0;

bool is_the_file(int fd, const char* name) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const char* last = std::strrchr(path, '/');
  return std::strcmp(last != nullptr ? last + 1 : path, name) == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static const read_fn next = reinterpret_cast<read_fn>(dlsym(RTLD_NEXT, "read"));
  const char* name = std::getenv("VELT_READ_FAULT_FILE");
  const char* at = std::getenv("VELT_READ_FAULT_AT");
  if (name != nullptr && at != nullptr && is_the_file(fd, name) && ++reads_of_file >= std::atol(at)) {
    errno = EIO;
    return -1;
  }
  return next(fd, buffer, size);
}
